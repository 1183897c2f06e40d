// The whole program with the demo bundles on a private X screen, driven as a
// finger would drive it (xdotool), with a shortened screensaver spell: the
// administrator code typed on the code page, the season page opened from the
// menu and another season chosen there, and the panel left so. The clock
// and the dark screen (or, with the screensaver setting off, the dark screen
// alone) come, and the wake-up taps uncover the main page: the menu and its
// page have closed as their return buttons close them, the demo's main page
// has saved the season, and the next visit asks for the code again.

#include "buspeer.h"
#include "demo/placeholder.h"
#include "panelrun.h"
#include "testmain.h"

#include <QtTest>

#include <memory>

namespace {

const QString kProgram = QStringLiteral(KELVARA_PROGRAM);
const QString kDemoRunDir = QStringLiteral(KELVARA_DEMO_RUN_DIR);
// Long enough that a slow machine goes through the code and the menu within
// one spell: every tap starts it again. Under the emulator, where the
// longest gap between two taps (the start, a page drawn) takes a few times
// longer, twice as long: the test waits mostly for the spell itself, three
// times, so a spell scaled as other waits are would be minutes of nothing.
const int kSpellMs = 20000;

int spellMs()
{
    return underEmulation() ? 2 * kSpellMs : kSpellMs;
}

// Plain corners of the menu's season button (at 69, 441) and of the season
// page's second (winter) button (at 155, 449).
const QPoint kSeasonButton(80, 452);
const QPoint kWinterButton(170, 460);

QRgb imageColour(const char *name)
{
    return placeholderColor(QString::fromLatin1(name)).rgb();
}

// From the main page through the code page to the administrator menu,
// whose season button shows the image.
void openAdminMenu(const char *seasonImage)
{
    QVERIFY(tapAt(kDemoSettingsButton));
    QTRY_COMPARE_WITH_TIMEOUT(screenColour(kDemoFirstCodeDot).rgb(), imageColour("private_dot_normal.png"),
                              30000);
    for (const char *key = kDemoAdminCode; *key; ++key)
        QVERIFY(tapAt(codeKeyCentre(*key)));
    QTRY_COMPARE_WITH_TIMEOUT(screenColour(kSeasonButton).rgb(), imageColour(seasonImage), 30000);
}

} // namespace

class IdleMenuProgramTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { mPanel.reset(); }
    void leftOpenTheMenuClosesSavesAndAsksForTheCodeAgain_data();
    void leftOpenTheMenuClosesSavesAndAsksForTheCodeAgain();

private:
    std::unique_ptr<PanelRun> mPanel;
};

void IdleMenuProgramTest::leftOpenTheMenuClosesSavesAndAsksForTheCodeAgain_data()
{
    QTest::addColumn<bool>("screensaver");
    QTest::newRow("screensaver on: the clock, the dark screen, two taps") << true;
    QTest::newRow("screensaver off: the dark screen, one tap") << false;
}

void IdleMenuProgramTest::leftOpenTheMenuClosesSavesAndAsksForTheCodeAgain()
{
    QFETCH(bool, screensaver);

    BusPeer peer;
    QVERIFY(peer.isValid());
    mPanel = std::make_unique<PanelRun>(kProgram, kDemoRunDir);
    QByteArray config = mPanel->demoConfig();
    QVERIFY(config.contains("<screensave>1</screensave>"));
    QVERIFY(config.contains("<season>0x01</season>"));
    if (!screensaver)
        config.replace("<screensave>1</screensave>", "<screensave>0</screensave>");
    QVERIFY(mPanel->start(config, peer.portName(), spellMs()));

    QTRY_VERIFY_WITH_TIMEOUT(mPanel->logged(QStringLiteral("creating object_1")), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(screenColour(kDemoBackground), kDemoMainPageColour, 30000);

    // The code, the menu, the season page, winter.
    openAdminMenu("private_summer_season_normal.png");
    QVERIFY(tapAt(kSeasonButton));
    QTRY_COMPARE_WITH_TIMEOUT(screenColour(kWinterButton).rgb(), imageColour("private_winter_normal.png"),
                              30000);
    QVERIFY(tapAt(kWinterButton));
    QTRY_COMPARE_WITH_TIMEOUT(screenColour(kWinterButton).rgb(), imageColour("private_winter_focus.png"),
                              30000);
    // Chosen, not yet saved: the pages save when they close.
    QVERIFY(mPanel->workFile(QStringLiteral("config.xml")).contains("<season>0x01</season>"));
    QVERIFY(!mPanel->logged(QStringLiteral("msg = destroy")));
    qInfo("season page open, winter chosen");

    // Left on a plain spot of the page.
    QVERIFY(pointerTo(kDemoBackground));
    QTRY_VERIFY_WITH_TIMEOUT(mPanel->logged(QStringLiteral("screensaveTimeout screensave...")), 120000);
    // The code page heard the menu's return, and the demo's main page saved.
    QTRY_VERIFY_WITH_TIMEOUT(mPanel->logged(QStringLiteral("msg = destroy")), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(
        mPanel->workFile(QStringLiteral("config.xml")).contains("<season>0x02</season>"), 30000);
    if (screensaver)
        QTRY_VERIFY_WITH_TIMEOUT(mPanel->logged(QStringLiteral("screensaveTimeout close bl...")), 120000);
    QTRY_COMPARE_WITH_TIMEOUT(mPanel->backlight(), QByteArray("0"), 30000);
    qInfo("dark");

    // The wake-up taps: the main page.
    if (screensaver) {
        QVERIFY(tap());
        QTRY_COMPARE_WITH_TIMEOUT(mPanel->backlight(), QByteArray("1"), 30000);
        QCOMPARE(mPanel->visibleWindows(), 2);
    }
    QVERIFY(tap());
    QTRY_COMPARE_WITH_TIMEOUT(mPanel->backlight(), QByteArray("1"), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(mPanel->visibleWindows(), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(screenColour(kDemoBackground), kDemoMainPageColour, 30000);
    QCOMPARE(mPanel->loggedCount(QStringLiteral("msg = destroy")), 1);
    qInfo("main page after the wake-up");

    // The next visit asks for the code, and the menu shows the saved season.
    openAdminMenu("private_seasonal_winter_normal.png");
}

KELVARA_GUI_TEST_MAIN(IdleMenuProgramTest)
#include "tst_idlemenuprogram.moc"
