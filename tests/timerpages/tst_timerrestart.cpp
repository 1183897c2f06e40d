// Timers made on the panel survive a restart. The whole program with the
// demo bundles on a private X screen, driven as a finger would drive it: a
// timer is added on the timer page, given the hall light, switched on, and
// the administrator pages are closed, which saves the settings. A new
// program on the same folder shows the timer's row, and on a wall clock
// stopped in the timer's minute (libfaketime) switches the hall light on
// through the relay board.

#include "boardsim.h"
#include "demo/placeholder.h"
#include "panelrun.h"
#include "testmain.h"

#include <QtTest>

namespace {

const QString kProgram = QStringLiteral(KELVARA_PROGRAM);
const QString kDemoRunDir = QStringLiteral(KELVARA_DEMO_RUN_DIR);
const QString kLibFaketime = QStringLiteral(KELVARA_LIBFAKETIME);
// Nothing covers the pages while the test taps.
const int kSpellMs = 600000;
// A Monday in the minute of a new timer (08:00, Monday to Friday).
const char kTimerMinute[] = "2024-02-12 08:00:20";
const uchar kLightBoard = 0x11;

// The demo main page's settings button, the administrator code, the
// administrator menu's timer button, the return button of every page.
const QPoint kSettingsButton(650, 59);
const char kAdminCode[] = "1234";
const QPoint kTimerButton(204, 361);
const QPoint kReturn(85, 85);
// The timer list: add button, the first row and its switch (the row at y
// 222, the switch at 520, 43 in it).
const QPoint kAddButton(636, 86);
const QPoint kFirstRow(300, 302);
const QPoint kFirstRowSwitch(592, 302);
// The device choice page: the first row's tick box and the confirm button;
// the time and days page's confirm button.
const QPoint kFirstTickBox(98, 268);
const QPoint kConfirmDevices(638, 86);
const QPoint kConfirmTime(516, 617);

// Plain corners of images that tell the pages apart: the first code dot,
// the menu's timer button, the titles of the timer list, the device choice
// and the time page, the first row's switch and its first day mark.
const QPoint kFirstCodeDot(262, 213);
const QPoint kTimerButtonCorner(72, 314);
const QPoint kTitleCorner(213, 69);
const QPoint kDeviceTitleCorner(263, 69);
const QPoint kFirstRowSwitchCorner(523, 268);
const QPoint kFirstRowDayCorner(70, 325);

QRgb colourOf(const char *image)
{
    return placeholderColor(QLatin1String(image)).rgb();
}

} // namespace

class TimerRestartTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { mPanel.stop(); }
    void timerAddedOnThePageIsSaved();
    void newProgramShowsTheTimerAndSwitchesItsLightInItsMinute();

private:
    // Taps and waits until the screen shows the image's colour there.
    void tapAndSee(const QPoint &tap, const QPoint &at, const char *image);
    // From the main page through the code page to the administrator menu,
    // whose timer button shows the image.
    void openAdminMenu(const char *timerImage);

    BoardSimulator mBoard{0x21};
    PanelRun mPanel{kProgram, kDemoRunDir};
};

void TimerRestartTest::tapAndSee(const QPoint &tap, const QPoint &at, const char *image)
{
    QVERIFY(tapAt(tap));
    QTRY_COMPARE_WITH_TIMEOUT(screenColour(at).rgb(), colourOf(image), 30000);
}

void TimerRestartTest::openAdminMenu(const char *timerImage)
{
    tapAndSee(kSettingsButton, kFirstCodeDot, "private_dot_normal.png");
    for (const char *key = kAdminCode; *key; ++key)
        QVERIFY(tapAt(codeKeyCentre(*key)));
    QTRY_COMPARE_WITH_TIMEOUT(screenColour(kTimerButtonCorner).rgb(), colourOf(timerImage), 30000);
}

void TimerRestartTest::initTestCase()
{
    QVERIFY(mBoard.isValid());
    mBoard.start(600000);
    QVERIFY(mPanel.start(mPanel.demoConfig(), mBoard.portName(), kSpellMs));
    QTRY_VERIFY_WITH_TIMEOUT(mPanel.logged(QStringLiteral("creating object_1")), 60000);
}

void TimerRestartTest::timerAddedOnThePageIsSaved()
{
    openAdminMenu("private_fixed_time_normal.png");
    tapAndSee(kTimerButton, kTitleCorner, "private_time_title.png");

    tapAndSee(kAddButton, kFirstRowSwitchCorner, "private_on.png");
    tapAndSee(kFirstRow, kDeviceTitleCorner, "private_choice_device_title.png");
    tapAndSee(kFirstTickBox, kFirstTickBox - QPoint(60, 60), "private_focus.png");
    tapAndSee(kConfirmDevices, kTitleCorner, "private_edit_time.png");
    tapAndSee(kConfirmTime, kTitleCorner, "private_time_title.png");
    tapAndSee(kFirstRowSwitch, kFirstRowSwitchCorner, "private_off.png");

    // Back to the main page: closing the administrator pages saves.
    tapAndSee(kReturn, kTimerButtonCorner, "private_fixed_time_state_normal.png");
    QVERIFY(tapAt(kReturn));
    QTRY_VERIFY_WITH_TIMEOUT(mPanel.workFile(QStringLiteral("config.xml")).contains("<timer>"),
                             30000);
    const QByteArray saved = mPanel.workFile(QStringLiteral("config.xml"));
    QVERIFY2(saved.contains("<time>08:00</time>") && saved.contains("<repeat>1:2:3:4:5</repeat>")
                 && saved.contains("<onstart>true</onstart>")
                 && saved.contains("<itemid>0x0101</itemid>"),
             saved.constData());
}

void TimerRestartTest::newProgramShowsTheTimerAndSwitchesItsLightInItsMinute()
{
    mPanel.stop();
    QCOMPARE(mBoard.relays(kLightBoard) & 0x01, 0);
    mPanel.preload(kLibFaketime);
    mPanel.setVariable(QStringLiteral("FAKETIME"), QLatin1String(kTimerMinute));
    mPanel.setVariable(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    QVERIFY(mPanel.startAgain());

    // The timer fires in its minute: the hall light's relay goes on.
    QTRY_COMPARE_WITH_TIMEOUT(mBoard.relays(kLightBoard) & 0x01, 0x01, 120000);

    QTRY_COMPARE_WITH_TIMEOUT(mPanel.loggedCount(QStringLiteral("creating object_1")), 2, 60000);
    // The menu's timer button shows that a timer is on.
    openAdminMenu("private_fixed_time_state_normal.png");
    tapAndSee(kTimerButton, kFirstRowSwitchCorner, "private_off.png");
    QCOMPARE(screenColour(kFirstRowDayCorner).rgb(), colourOf("private_monday.png"));
}

KELVARA_GUI_TEST_MAIN(TimerRestartTest)
#include "tst_timerrestart.moc"
