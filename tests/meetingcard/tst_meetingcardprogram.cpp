// The whole program with the demo bundles on a private X screen, driven as a
// finger would drive it (xdotool): a meeting booked on the main page is shown
// as the card of the screensaver's clock once the panel has been idle for a
// (shortened) spell; a tap wakes the panel with the card still up, a second
// tap on the card opens the code window, and the meeting's code typed on its
// keypad brings back the main page.

#include "buspeer.h"
#include "demo/placeholder.h"
#include "panelrun.h"
#include "testmain.h"

#include <QtTest>

namespace {

const QString kProgram = QStringLiteral(KELVARA_PROGRAM);
const QString kDemoRunDir = QStringLiteral(KELVARA_DEMO_RUN_DIR);
// The clock stage lasts a whole spell; the wake-up tap must land in it, on
// a busy machine too.
const int kSpellMs = 20000;

// The demo's meeting tile (column 3, row 3) and the code its meetings take.
const QPoint kMeetingTile(624, 592);
const char kMeetingCode[] = "2580";
// Inside the meeting card (78..640, 38..600 on the clock window), and on the
// main page between two tiles.
const QPoint kCardTap(360, 460);
// A plain corner of the card's title image (at 78, 199).
const QPoint kCardTitle(86, 207);

} // namespace

class MeetingCardProgramTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { mPanel.stop(); }
    void meetingBookedOnTheMainPageIsShownAndItsCodeLeadsBack();

private:
    BusPeer mPeer;
    PanelRun mPanel{kProgram, kDemoRunDir};
};

void MeetingCardProgramTest::initTestCase()
{
    QVERIFY(mPeer.isValid());
    const QByteArray config = mPanel.demoConfig();
    QVERIFY(config.contains("<screensave>1</screensave>"));
    QVERIFY(mPanel.start(config, mPeer.portName(), kSpellMs));
}

void MeetingCardProgramTest::meetingBookedOnTheMainPageIsShownAndItsCodeLeadsBack()
{
    const QRgb cardTitle = placeholderColor(QStringLiteral("private_screen_protection_meeting_title.png")).rgb();
    const QRgb codeDot = placeholderColor(QStringLiteral("private_dot_normal.png")).rgb();

    QTRY_VERIFY_WITH_TIMEOUT(mPanel.logged(QStringLiteral("creating object_1")), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(screenColour(kDemoBackground), kDemoMainPageColour, 30000);
    QCOMPARE(mPanel.visibleWindows(), 1);

    // Book on the main page; the booking is logged without its code.
    QVERIFY(tapAt(kMeetingTile));
    QTRY_VERIFY_WITH_TIMEOUT(mPanel.logged(QStringLiteral("m_theme = Demo meeting")), 30000);
    const QString booking = mPanel.loggedLine(QStringLiteral("m_theme = Demo meeting"));
    QVERIFY2(booking.contains(QStringLiteral("m_linkMan = Reception")), qPrintable(booking));
    QVERIFY2(!booking.contains(QLatin1String(kMeetingCode)), qPrintable(booking));
    qInfo("meeting booked");

    // The pointer rests on the card's place from now on, so that each tap
    // below is a press and a release, with no move.
    QVERIFY(pointerTo(kCardTap));
    QCOMPARE(mPanel.visibleWindows(), 1);

    // Idle: the clock window comes up with the meeting's card in the clock's place.
    QTRY_VERIFY_WITH_TIMEOUT(mPanel.logged(QStringLiteral("screensaveTimeout screensave...")), 120000);
    QTRY_COMPARE_WITH_TIMEOUT(mPanel.visibleWindows(), 2, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(screenColour(kCardTitle).rgb(), cardTitle, 30000);
    qInfo("meeting card shown");

    // First tap: the panel wakes, and the card stays over the main page.
    QVERIFY(tap());
    QTRY_VERIFY_WITH_TIMEOUT(mPanel.logged(QStringLiteral("rValue 1 = ")), 30000);
    QVERIFY2(!mPanel.logged(QStringLiteral("screensaveTimeout close bl...")),
             "the backlight went off before the wake-up tap");
    QCOMPARE(mPanel.visibleWindows(), 2);
    QCOMPARE(screenColour(kCardTitle).rgb(), cardTitle);

    // Second tap: on the card, which opens the code window with its code.
    QVERIFY(tap());
    QTRY_COMPARE_WITH_TIMEOUT(screenColour(kDemoFirstCodeDot).rgb(), codeDot, 30000);
    QCOMPARE(mPanel.visibleWindows(), 2);
    QVERIFY(screenColour(kCardTitle).rgb() != cardTitle);
    qInfo("code window open");

    // The meeting's code on the keypad: back to the main page.
    for (const char key : QByteArray(kMeetingCode)) {
        const QPoint at = codeKeyCentre(key);
        QVERIFY(!at.isNull());
        QVERIFY(tapAt(at));
    }
    QTRY_COMPARE_WITH_TIMEOUT(mPanel.visibleWindows(), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(screenColour(kDemoBackground), kDemoMainPageColour, 30000);
}

KELVARA_GUI_TEST_MAIN(MeetingCardProgramTest)
#include "tst_meetingcardprogram.moc"
