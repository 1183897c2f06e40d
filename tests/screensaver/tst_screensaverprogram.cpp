// The whole program with the demo bundles on a private X screen, driven as a
// finger would drive it (xdotool), with a shortened screensaver spell, its
// backlight node a plain file and its serial port a pseudo-terminal whose
// peer records what the panel sends.

#include "buspeer.h"
#include "panelrun.h"
#include "testmain.h"

#include <QtTest>

namespace {

const QString kProgram = QStringLiteral(KELVARA_PROGRAM);
const QString kDemoRunDir = QStringLiteral(KELVARA_DEMO_RUN_DIR);
// Long enough that a slow machine (a sanitized build on a loaded CI runner
// took more than 8 s) draws the main page, and taps twice, within one spell.
const int kSpellMs = 20000;

// The first tile ("Hall light", a light of the demo home).
const QPoint kLightTile(96, 184);

} // namespace

class ScreensaverProgramTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { mPanel.stop(); }
    void idleDarkensTheClockAndTwoTapsBringBackTheMainPage();

private:
    BusPeer mPeer;
    PanelRun mPanel{kProgram, kDemoRunDir};
};

void ScreensaverProgramTest::initTestCase()
{
    QVERIFY(mPeer.isValid());
    const QByteArray config = mPanel.demoConfig();
    QVERIFY(config.contains("<screensave>1</screensave>"));
    QVERIFY(mPanel.start(config, mPeer.portName(), kSpellMs));
}

void ScreensaverProgramTest::idleDarkensTheClockAndTwoTapsBringBackTheMainPage()
{
    // The main page is up; the pointer rests on the light's tile from now on,
    // so that each tap below is a press and a release, with no move.
    QTRY_VERIFY_WITH_TIMEOUT(mPanel.logged(QStringLiteral("creating object_1")), 60000);
    qInfo("main page up");
    QTRY_COMPARE_WITH_TIMEOUT(screenColour(kDemoBackground), kDemoMainPageColour, 30000);
    QVERIFY(pointerTo(kLightTile));
    QCOMPARE(mPanel.visibleWindows(), 1);
    QCOMPARE(mPanel.backlight(), QByteArray("1"));

    // Idle: the clock window covers the main page, then the backlight goes off.
    QTRY_VERIFY_WITH_TIMEOUT(mPanel.logged(QStringLiteral("screensaveTimeout screensave...")), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(mPanel.backlight(), QByteArray("0"), 60000);
    qInfo("backlight off");
    QTRY_VERIFY_WITH_TIMEOUT(mPanel.logged(QStringLiteral("screensaveTimeout close bl...")), 30000);
    QCOMPARE(mPanel.visibleWindows(), 2);
    QVERIFY(screenColour(kDemoBackground) != kDemoMainPageColour);
    const int framesBefore = mPeer.frames().size();

    // First tap: light, and the clock stays.
    QVERIFY(tap());
    QTRY_COMPARE_WITH_TIMEOUT(mPanel.backlight(), QByteArray("1"), 30000);
    qInfo("backlight on after the first tap");
    QCOMPARE(mPanel.visibleWindows(), 2);
    QVERIFY(screenColour(kDemoBackground) != kDemoMainPageColour);

    // Second tap: the main page.
    QVERIFY(tap());
    QTRY_COMPARE_WITH_TIMEOUT(mPanel.visibleWindows(), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(screenColour(kDemoBackground), kDemoMainPageColour, 30000);
    QCOMPARE(mPanel.backlight(), QByteArray("1"));
    qInfo("main page after the second tap");

    // Neither tap reached the tile under it; the next one does and switches
    // the light on the bus.
    QCOMPARE(mPeer.frames().size(), framesBefore);
    QVERIFY(tap());
    QTRY_VERIFY_WITH_TIMEOUT(mPeer.frames().size() > framesBefore, 30000);
}

KELVARA_GUI_TEST_MAIN(ScreensaverProgramTest)
#include "tst_screensaverprogram.moc"
