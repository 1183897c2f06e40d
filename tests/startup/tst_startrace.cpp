// Start-up of the whole program with every converter lookup that finds
// none held back for a while (slowconverterlookup.cpp, preloaded): a type
// that two of the program's threads register during start-up then gets
// its converter registered twice, which Qt logs as "Type conversion already
// registered". The start-up registers such types once, before any thread
// starts, so no start shows that line.

#include "buspeer.h"
#include "panelrun.h"
#include "testmain.h"

#include <QtTest>

namespace {

const QString kProgram = QStringLiteral(KELVARA_PROGRAM);
const QString kDemoRun = QStringLiteral(KELVARA_DEMO_RUN_DIR);
const QString kSlowLookup = QStringLiteral(KELVARA_SLOW_CONVERTER_LOOKUP);
const int kStarts = 3;
const int kSpellMs = 600000;

} // namespace

class StartRaceTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase() { mPanel.stop(); }
    void noTypeIsRegisteredTwiceAtStartUp();

private:
    BusPeer mPeer;
    PanelRun mPanel{kProgram, kDemoRun};
};

void StartRaceTest::noTypeIsRegisteredTwiceAtStartUp()
{
    QVERIFY(mPeer.isValid());
    mPanel.preload(kSlowLookup);
    for (int start = 1; start <= kStarts; ++start) {
        const int mainPages = start;
        QVERIFY(start == 1 ? mPanel.start(mPanel.demoConfig(), mPeer.portName(), kSpellMs)
                           : mPanel.startAgain());
        // The main page opens once every start-up thread is at work.
        QTRY_COMPARE_WITH_TIMEOUT(mPanel.loggedCount(QStringLiteral("creating object_1")),
                                  mainPages, 120000);
        mPanel.stop();
        const QString twice = mPanel.loggedLine(QStringLiteral("Type conversion already registered"));
        QVERIFY2(twice.isEmpty(), qPrintable(QStringLiteral("start %1: ").arg(start) + twice));
    }
}

KELVARA_TEST_MAIN(StartRaceTest)
#include "tst_startrace.moc"
