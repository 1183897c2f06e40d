// The screensaver as the application sees it: the input filter installed on
// the application, events sent through it to a receiver that counts what
// reaches it, the two windows made from small stand-in pages, and the
// backlight written to a temporary file.

#include "core/readwriteconfig.h"
#include "logcapture.h"
#include "tempworkdir.h"
#include "testmain.h"
#include "ui/eventpress.h"
#include "ui/screensavectrl.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

namespace {

// A spell that never runs out while a test looks: time-outs are then driven
// by the test itself.
constexpr int kEndlessSpellMs = 3600 * 1000;

// Counts what the input filter lets through.
class EventSink : public QObject
{
public:
    // Starts at 0 for each delivery, because deliver() makes a new sink every time.
    int received = 0;

protected:
    // Overrides the general entry point, not a handler for one kind of event, so mouse, key and
    // wheel events all count alike.
    bool event(QEvent *) override
    {
        ++received;
        return true;
    }
};

} // namespace

// start() builds a filter for one test; deliver() and timeout() then drive it, and the checks read
// the state, the windows, the backlight file and the log. The configuration object and the log
// capture live for the whole run, so start() sets the setting anew and init() empties the log.
class ScreensaverTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test pairs a slot with its _data twin by name and runs the test once for each row, with
    // init() and cleanup() around each one.
    void inputAndTimeoutsDriveTheStates_data();
    void inputAndTimeoutsDriveTheStates();
    void spellsRunOutOnTheirOwn_data();
    void spellsRunOutOnTheirOwn();
    void settingOffStartsTheSpellAtTheFirstCountedEvent();
    void onlyCountedEventsRestartTheSpell();
    void missingBacklightNodeIsLoggedAndTheStateChanges();
    void meetingCardHandsItsCodeToTheCodeWindow_data();
    void meetingCardHandsItsCodeToTheCodeWindow();
    void timeoutWhileTheCodeWindowIsOpenHidesIt_data();
    void timeoutWhileTheCodeWindowIsOpenHidesIt();
    void missingPagesLeaveEmptyWindowsAndTheStatesRun();
    void leavingThePanelTellsTheOtherWindows_data();
    void leavingThePanelTellsTheOtherWindows();

private:
    // An empty path or URL stands for the fixture's own file or page, so a test names only what it
    // wants different.
    void start(int setting, int timeoutMs = kEndlessSpellMs, const QString &backlight = QString(),
               const QUrl &clockPage = QUrl(), const QUrl &codePage = QUrl());
    // Usable only after start(): before it, and after cleanup(), mFilter is null.
    screensavectrl *ctrl() const { return mFilter->saveCtrl(); }
    // Calls the slot by name. The tests read the new state on the next line, so they rely on the
    // call running at once, as it does for an object of the calling thread.
    void timeout() { QMetaObject::invokeMethod(ctrl(), "screensaveTimeoutSlot"); }
    // Sends one event of the named kind through the application; true when
    // it reached its receiver.
    bool deliver(const QString &kind);
    QQuickView *window(const QUrl &source) const;
    QQuickView *clockWindow() const { return window(mClockUrl); }
    QQuickView *codeWindow() const { return window(mCodeUrl); }
    // Reads the default file afresh on each call, also when start() was given another backlight
    // path.
    QByteArray backlight() const { return mDir.readFile(QStringLiteral("power")); }

    // Declared before the filter and so destroyed after it: the filter is given a path inside this
    // directory.
    TempWorkDir mDir;
    std::unique_ptr<LogCapture> mLog;
    std::unique_ptr<eventpress> mFilter;
    // Not deleted here. A setting left by one test stays until the next start() or
    // setScreenSave().
    ReadWriteConfig *mConfig = nullptr;
    // The two URLs also identify the windows, since window() finds a view by its source, so they
    // must differ.
    QUrl mClockUrl;
    QUrl mCodeUrl;
};

void ScreensaverTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
    QVERIFY(mDir.writeFile("config.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<config><properties><screensave>1</screensave></properties></config>
)"));
    // Asked for only after the file has been written, so that there is a configuration to read.
    mConfig = ReadWriteConfig::GetInstance("config.xml");
    mClockUrl = QUrl::fromLocalFile(QFINDTESTDATA("clockstub.qml"));
    mCodeUrl = QUrl::fromLocalFile(QFINDTESTDATA("codestub.qml"));
    // QFINDTESTDATA gives an empty string for a file it can't find, and that makes an empty URL. A
    // failure here stops the whole run before the first test.
    QVERIFY(!mClockUrl.isEmpty() && !mCodeUrl.isEmpty());
}

void ScreensaverTest::init()
{
    // "-" tells a node that was never written from one written "0" or "1".
    QVERIFY(mDir.writeFile("power", "-"));
    // Without this a line logged by an earlier row could satisfy a check on the log.
    mLog->clear();
}

void ScreensaverTest::cleanup()
{
    // The pointer is null when a test failed before it reached start(). Cleanup runs after a
    // failed check too, so the next row doesn't start with the old filter still on the
    // application.
    if (mFilter)
        qApp->removeEventFilter(mFilter.get());
    mFilter.reset();
}

void ScreensaverTest::start(int setting, int timeoutMs, const QString &backlight,
                            const QUrl &clockPage, const QUrl &codePage)
{
    // The setting must be in place before the filter is made: with 1 the spell runs from the
    // start, with 0 remainingTime() stays -1 until the first counted event.
    mConfig->setScreenSave(setting);
    ScreenSaveOptions options;
    options.clockPage = clockPage.isEmpty() ? mClockUrl : clockPage;
    options.codePage = codePage.isEmpty() ? mCodeUrl : codePage;
    options.backlightPath = backlight.isEmpty() ? mDir.filePath("power") : backlight;
    options.timeoutMs = timeoutMs;
    mFilter = std::make_unique<eventpress>(options);
    // A filter on the application sees events sent to other objects before they do, which is how
    // it can hold one back from the sink.
    qApp->installEventFilter(mFilter.get());
}

bool ScreensaverTest::deliver(const QString &kind)
{
    EventSink sink;
    const QPointF at(100, 100);
    std::unique_ptr<QEvent> event;
    if (kind == "press")
        event.reset(new QMouseEvent(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton,
                                    Qt::NoModifier));
    else if (kind == "release")
        event.reset(new QMouseEvent(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton,
                                    Qt::NoModifier));
    else if (kind == "move")
        event.reset(
            new QMouseEvent(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier));
    else if (kind == "key")
        event.reset(new QKeyEvent(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5"));
    else if (kind == "keyrelease")
        event.reset(new QKeyEvent(QEvent::KeyRelease, Qt::Key_5, Qt::NoModifier, "5"));
    else if (kind == "wheel")
        event.reset(new QWheelEvent(at, at, QPoint(), QPoint(0, 120), Qt::NoButton,
                                    Qt::NoModifier, Qt::NoScrollPhase, false));
    else if (kind == "doubleclick")
        event.reset(new QMouseEvent(QEvent::MouseButtonDblClick, at, Qt::LeftButton,
                                    Qt::LeftButton, Qt::NoModifier));
    // An unknown kind gives false, the same answer as a swallowed event; the warning tells the two
    // apart.
    if (!event) {
        qWarning("unknown event kind %s", qPrintable(kind));
        return false;
    }
    // sendEvent() works at once and leaves the event with the caller, so the state is settled on
    // return and the unique_ptr frees the event.
    QCoreApplication::sendEvent(&sink, event.get());
    // Exactly one: an event that is swallowed leaves 0, and one that arrives twice fails as well.
    return sink.received == 1;
}

// The caller doesn't own the result, and gets null when no view has this source.
QQuickView *ScreensaverTest::window(const QUrl &source) const
{
    // The list holds hidden windows too, which matters because both windows are hidden right after
    // start().
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
        auto *view = qobject_cast<QQuickView *>(w);
        if (view && view->source() == source)
            return view;
    }
    return nullptr;
}

// The states are 0 for the panel in use, 1 for the clock and 2 for the dark screen. The first five
// columns set the scene and the rest are the outcome. With the setting on, one time-out leads to 1
// and two lead to 2; with it off, one leads straight to 2.
void ScreensaverTest::inputAndTimeoutsDriveTheStates_data()
{
    QTest::addColumn<int>("setting");
    QTest::addColumn<int>("timeouts");        // time-outs that lead to the starting state
    QTest::addColumn<bool>("meeting");        // the clock page shows a meeting card
    QTest::addColumn<int>("settingAtInput");  // the setting when the input comes
    QTest::addColumn<QString>("input");       // an event kind, or "timeout"
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("passedOn");
    QTest::addColumn<bool>("clockShown");
    QTest::addColumn<bool>("timerRunning");
    QTest::addColumn<QByteArray>("backlightNode");

    // Setting on: normal -> clock -> dark; input in the clock or the dark is swallowed.
    QTest::newRow("on, normal: press passes and restarts") << 1 << 0 << false << 1 << "press" << 0 << true << false << true << QByteArray("-");
    QTest::newRow("on, normal: move passes") << 1 << 0 << false << 1 << "move" << 0 << true << false << true << QByteArray("-");
    QTest::newRow("on, normal: key passes") << 1 << 0 << false << 1 << "key" << 0 << true << false << true << QByteArray("-");
    // The test doesn't look at passedOn in a time-out row, since no event is sent.
    QTest::newRow("on, normal: time-out shows the clock") << 1 << 0 << false << 1 << "timeout" << 1 << true << true << true << QByteArray("-");
    QTest::newRow("on, clock: press uncovers the main page") << 1 << 1 << false << 1 << "press" << 0 << false << false << true << QByteArray("-");
    QTest::newRow("on, clock: move uncovers the main page") << 1 << 1 << false << 1 << "move" << 0 << false << false << true << QByteArray("-");
    QTest::newRow("on, clock: key uncovers the main page") << 1 << 1 << false << 1 << "key" << 0 << false << false << true << QByteArray("-");
    // A tap on the dark screen ends with a release that arrives in the clock state. If it counted,
    // one tap would go from 2 through 1 to 0 and skip the clock.
    QTest::newRow("on, clock: release is not input") << 1 << 1 << false << 1 << "release" << 1 << true << true << true << QByteArray("-");
    QTest::newRow("on, clock: key release is not input") << 1 << 1 << false << 1 << "keyrelease" << 1 << true << true << true << QByteArray("-");
    QTest::newRow("on, clock: wheel is not input") << 1 << 1 << false << 1 << "wheel" << 1 << true << true << true << QByteArray("-");
    QTest::newRow("on, clock: double click is not input") << 1 << 1 << false << 1 << "doubleclick" << 1 << true << true << true << QByteArray("-");
    // The clock window stays up behind the dark screen, and the timer stops because no further
    // step follows.
    QTest::newRow("on, clock: time-out darkens") << 1 << 1 << false << 1 << "timeout" << 2 << true << true << false << QByteArray("0");
    QTest::newRow("on, dark: press lights the clock") << 1 << 2 << false << 1 << "press" << 1 << false << true << true << QByteArray("1");
    QTest::newRow("on, dark: key lights the clock") << 1 << 2 << false << 1 << "key" << 1 << false << true << true << QByteArray("1");
    QTest::newRow("on, dark: release is not input") << 1 << 2 << false << 1 << "release" << 2 << true << true << false << QByteArray("0");
    QTest::newRow("on, dark: time-out does nothing") << 1 << 2 << false << 1 << "timeout" << 2 << true << true << false << QByteArray("0");
    // The state goes back to 0 although the clock window is still visible, so that the card can be
    // tapped next.
    QTest::newRow("on, clock with meeting card: press keeps the card") << 1 << 1 << true << 1 << "press" << 0 << false << true << true << QByteArray("-");
    // The setting counts as it is when the input comes: state 1 was reached with 1, but the press
    // is treated by the rule for 0 and passes.
    QTest::newRow("on, clock, setting turned off: press passes") << 1 << 1 << false << 0 << "press" << 0 << true << false << true << QByteArray("-");

    // Setting off: normal -> dark behind the clock; the waking input is delivered.
    QTest::newRow("off, normal: press passes and starts the spell") << 0 << 0 << false << 0 << "press" << 0 << true << false << true << QByteArray("-");
    QTest::newRow("off, normal: release starts nothing") << 0 << 0 << false << 0 << "release" << 0 << true << false << false << QByteArray("-");
    // One time-out goes from 0 to 2 without stopping at 1, yet the clock window is shown.
    QTest::newRow("off, normal: time-out darkens behind the clock") << 0 << 0 << false << 0 << "timeout" << 2 << true << true << false << QByteArray("0");
    QTest::newRow("off, dark: press wakes and passes") << 0 << 1 << false << 0 << "press" << 0 << true << false << true << QByteArray("1");
    QTest::newRow("off, dark: move wakes and passes") << 0 << 1 << false << 0 << "move" << 0 << true << false << true << QByteArray("1");
    QTest::newRow("off, dark: key wakes and passes") << 0 << 1 << false << 0 << "key" << 0 << true << false << true << QByteArray("1");
    QTest::newRow("off, dark: release is not input") << 0 << 1 << false << 0 << "release" << 2 << true << true << false << QByteArray("0");
    QTest::newRow("off, dark: time-out does nothing") << 0 << 1 << false << 0 << "timeout" << 2 << true << true << false << QByteArray("0");
    QTest::newRow("off, dark with meeting card: press keeps the card") << 0 << 1 << true << 0 << "press" << 0 << true << true << true << QByteArray("1");
    // Reached as with the setting off, left as with it on: the press is swallowed and leads to 1,
    // not 0.
    QTest::newRow("off, dark, setting turned on: press lights the clock") << 0 << 1 << false << 1 << "press" << 1 << false << true << true << QByteArray("1");
}

void ScreensaverTest::inputAndTimeoutsDriveTheStates()
{
    QFETCH(int, setting);
    QFETCH(int, timeouts);
    QFETCH(bool, meeting);
    QFETCH(int, settingAtInput);
    QFETCH(QString, input);
    QFETCH(int, state);
    QFETCH(bool, passedOn);
    QFETCH(bool, clockShown);
    QFETCH(bool, timerRunning);
    QFETCH(QByteArray, backlightNode);

    start(setting);
    QVERIFY(clockWindow() && codeWindow());
    QVERIFY(!clockWindow()->isVisible());
    QVERIFY(!codeWindow()->isVisible());
    clockWindow()->rootObject()->setProperty("meetingShown", meeting);
    // Each call moves the state one step before the loop goes on, so the starting state is reached
    // without waiting.
    for (int i = 0; i < timeouts; ++i)
        timeout();
    // Changed only now, so that the time-outs above still ran under the first setting.
    mConfig->setScreenSave(settingAtInput);

    if (input == "timeout") {
        timeout();
    } else {
        QCOMPARE(deliver(input), passedOn);
    }

    QCOMPARE(ctrl()->getsrcflag(), state);
    QCOMPARE(clockWindow()->isVisible(), clockShown);
    QVERIFY(!codeWindow()->isVisible());
    // remainingTime() is -1 for a stopped timer. The hour-long spell can't run out during the
    // test, so 0 or more means that it is running.
    QCOMPARE(ctrl()->remainingTime() >= 0, timerRunning);
    QCOMPARE(backlight(), backlightNode);
    // The clock page is told when the screen is dark, so that it stops drawing.
    QCOMPARE(clockWindow()->rootObject()->property("backlightOn").toBool(),
             backlightNode != "0");
}

void ScreensaverTest::spellsRunOutOnTheirOwn_data()
{
    QTest::addColumn<int>("setting");
    QTest::addColumn<QStringList>("expectedLines");

    QTest::newRow("on: clock, then dark")
        << 1
        << QStringList{"screensaveTimeout screensave...", "screensaveTimeout close bl...",
                       "setpannelbacklight set 0..."};
    // The line about the backlight closing belongs to the step from clock to dark, which this row
    // doesn't take.
    QTest::newRow("off: dark at once") << 0
                                       << QStringList{"screensaveTimeout screensave...",
                                                      "setpannelbacklight set 0..."};
}

void ScreensaverTest::spellsRunOutOnTheirOwn()
{
    QFETCH(int, setting);
    QFETCH(QStringList, expectedLines);

    // A real spell of 100 ms: here the timer itself, not the test, brings the time-outs.
    start(setting, 100);
    // With the setting off the timer stands still until a counted event, so one press has to start
    // it.
    if (setting != 1)
        QVERIFY(deliver("press"));
    if (setting == 1) {
        QTRY_COMPARE_WITH_TIMEOUT(ctrl()->getsrcflag(), 1, 10000);
        QVERIFY(clockWindow()->isVisible());
    }
    QTRY_COMPARE_WITH_TIMEOUT(ctrl()->getsrcflag(), 2, 10000);
    QVERIFY(clockWindow()->isVisible());
    QCOMPARE(backlight(), QByteArray("0"));
    // The timer has stopped, so no later time-out can add lines while the log is read.
    QCOMPARE(ctrl()->remainingTime(), -1);

    // Keeps the expected lines in the order they were logged, repeats included, and drops all
    // others; a wrong order or a line logged twice fails the comparison.
    QStringList seen;
    for (const QString &line : mLog->lines())
        if (expectedLines.contains(line))
            seen << line;
    QCOMPARE(seen, expectedLines);
}

void ScreensaverTest::settingOffStartsTheSpellAtTheFirstCountedEvent()
{
    start(0, 100);
    QCOMPARE(ctrl()->remainingTime(), -1);
    QVERIFY(deliver("release"));
    QVERIFY(deliver("wheel"));
    QVERIFY(deliver("keyrelease"));
    // Still -1 after three uncounted events: no time-out is pending, so the state can't change by
    // itself.
    QCOMPARE(ctrl()->remainingTime(), -1);
    QCOMPARE(ctrl()->getsrcflag(), 0);

    QVERIFY(deliver("move"));
    QVERIFY(ctrl()->remainingTime() >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(ctrl()->getsrcflag(), 2, 10000);
    QCOMPARE(backlight(), QByteArray("0"));
}

void ScreensaverTest::onlyCountedEventsRestartTheSpell()
{
    start(1);
    // Let the spell run down by a second, then see what winds it up again.
    const int wound = ctrl()->timeoutMs() - 1000;
    // For a spell of 3600000 ms the mark is 3599000. Less than that left means more than a second
    // has passed without a restart; that much or more means a restart has just happened.
    QTRY_VERIFY_WITH_TIMEOUT(ctrl()->remainingTime() < wound, 10000);
    // These need no new wait between them, because none of them may wind the spell up.
    for (const char *kind : {"release", "keyrelease", "wheel", "doubleclick"}) {
        QVERIFY(deliver(kind));
        QVERIFY2(ctrl()->remainingTime() < wound, kind);
    }
    for (const char *kind : {"press", "move", "key"}) {
        // The kind before has wound the spell up, so it must run down again first; otherwise the
        // check below would pass even if this kind did nothing.
        QTRY_VERIFY_WITH_TIMEOUT(ctrl()->remainingTime() < wound, 10000);
        QVERIFY(deliver(kind));
        QVERIFY2(ctrl()->remainingTime() >= wound, kind);
    }
}

void ScreensaverTest::missingBacklightNodeIsLoggedAndTheStateChanges()
{
    // The directory is absent as well, so opening the file for writing fails and can't create it.
    const QString absent = mDir.filePath("no-driver/power");
    start(1, kEndlessSpellMs, absent);
    timeout();
    timeout();
    // The failed write doesn't hold the state back: the two time-outs still lead from 0 through 1
    // to 2.
    QCOMPARE(ctrl()->getsrcflag(), 2);
    QVERIFY(mLog->contains("setpannelbacklight open fail..."));
    QVERIFY(!mLog->contains("setpannelbacklight set 0..."));
    QVERIFY(!QFile::exists(absent));

    // Cleared so that the next failure line can only come from the attempt to light the screen.
    mLog->clear();
    QVERIFY(!deliver("press"));
    QCOMPARE(ctrl()->getsrcflag(), 1);
    QVERIFY(mLog->contains("setpannelbacklight open fail..."));
    QVERIFY(!QFile::exists(absent));
}

void ScreensaverTest::meetingCardHandsItsCodeToTheCodeWindow_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("closeWith"); // "" when no code window opens
    QTest::addColumn<bool>("clockAfterClose");

    QTest::newRow("right code hides both windows") << "7391" << "hide" << false;
    QTest::newRow("return brings the meeting card back") << "7391" << "destroy" << true;
    // The lengths 3 and 5 lie on both sides of the one accepted length, 4.
    QTest::newRow("three-character code only uncovers the main page") << "739" << "" << false;
    QTest::newRow("five-character code only uncovers the main page") << "73915" << "" << false;
    QTest::newRow("empty code only uncovers the main page") << "" << "" << false;
}

void ScreensaverTest::meetingCardHandsItsCodeToTheCodeWindow()
{
    QFETCH(QString, code);
    QFETCH(QString, closeWith);
    QFETCH(bool, clockAfterClose);

    start(1);
    QObject *clock = clockWindow()->rootObject();
    QObject *codePage = codeWindow()->rootObject();
    clock->setProperty("meetingShown", true);
    timeout();
    QVERIFY(!deliver("press"));
    QCOMPARE(ctrl()->getsrcflag(), 0);
    // The press has ended the clock state, but the window stays for the card.
    QVERIFY(clockWindow()->isVisible());

    // Functions of a QML page take their arguments as QVariant, so the string is wrapped.
    QMetaObject::invokeMethod(clock, "tapMeetingCard", Q_ARG(QVariant, code));
    QVERIFY(!clockWindow()->isVisible());
    // A code that isn't four characters long hides the clock window and goes no further: nothing
    // was handed over, and there is no code window to close.
    if (closeWith.isEmpty()) {
        QVERIFY(!codeWindow()->isVisible());
        QCOMPARE(codePage->property("handedOver").toInt(), 0);
        return;
    }
    QVERIFY(codeWindow()->isVisible());
    QCOMPARE(codePage->property("heldCode").toString(), code);
    // The count shows that the page was given the code once, not again when the window was shown.
    QCOMPARE(codePage->property("handedOver").toInt(), 1);

    QMetaObject::invokeMethod(codePage, "close", Q_ARG(QVariant, closeWith));
    QVERIFY(!codeWindow()->isVisible());
    QCOMPARE(clockWindow()->isVisible(), clockAfterClose);
    QCOMPARE(ctrl()->getsrcflag(), 0);
    // Closing the code window leaves the spell running, so the panel can still go idle from here.
    QVERIFY(ctrl()->remainingTime() >= 0);
    // The meeting code is handed over, never logged.
    QVERIFY(!mLog->containsText(code));
}

void ScreensaverTest::timeoutWhileTheCodeWindowIsOpenHidesIt_data()
{
    QTest::addColumn<int>("setting");
    QTest::addColumn<int>("state");
    QTest::addColumn<QByteArray>("backlightNode");

    QTest::newRow("on: the clock follows") << 1 << 1 << QByteArray("-");
    QTest::newRow("off: the dark screen follows") << 0 << 2 << QByteArray("0");
}

void ScreensaverTest::timeoutWhileTheCodeWindowIsOpenHidesIt()
{
    QFETCH(int, setting);
    QFETCH(int, state);
    QFETCH(QByteArray, backlightNode);

    start(setting);
    QObject *clock = clockWindow()->rootObject();
    clock->setProperty("meetingShown", true);
    QVERIFY(deliver("press")); // starts the spell with the setting off
    // The function is called on the page directly, so the clock window needn't be visible. The
    // code 0042 passes as four characters only while it is kept as text; as a number it would have
    // two digits.
    QMetaObject::invokeMethod(clock, "tapMeetingCard", Q_ARG(QVariant, QStringLiteral("0042")));
    QVERIFY(codeWindow()->isVisible());

    timeout();
    QCOMPARE(ctrl()->getsrcflag(), state);
    QVERIFY(!codeWindow()->isVisible());
    // The clock window was hidden when the code was handed over, so it is this time-out that shows
    // it again, with either setting.
    QVERIFY(clockWindow()->isVisible());
    QCOMPARE(backlight(), backlightNode);

    // The hidden code window no longer counts as shown: the next time-out
    // darkens (setting on) without touching it again.
    timeout();
    // With the setting on this is the step from 1 to 2; with it off the screen was dark already
    // and stays so.
    QCOMPARE(ctrl()->getsrcflag(), 2);
    QVERIFY(!codeWindow()->isVisible());
}

void ScreensaverTest::missingPagesLeaveEmptyWindowsAndTheStatesRun()
{
    const QUrl absentClock = QUrl::fromLocalFile(mDir.filePath("NoClockPage.qml"));
    const QUrl absentCode = QUrl::fromLocalFile(mDir.filePath("NoCodePage.qml"));
    start(1, kEndlessSpellMs, QString(), absentClock, absentCode);
    // A view keeps its source even when the page fails to load, so it can still be found by the
    // absent URL.
    QQuickView *clock = window(absentClock);
    QVERIFY(clock);
    QVERIFY(!clock->rootObject());

    timeout();
    QCOMPARE(ctrl()->getsrcflag(), 1);
    QVERIFY(clock->isVisible());
    // With no root object there is no page to report a meeting card, and the press uncovers the
    // main page as it does without a card.
    QVERIFY(!deliver("press"));
    QCOMPARE(ctrl()->getsrcflag(), 0);
    QVERIFY(!clock->isVisible());
    QVERIFY(mLog->contains("rValue 2 = "));
    // Two more time-outs run the whole way from 0 to 2 again, so the empty windows haven't upset
    // the states.
    timeout();
    timeout();
    QCOMPARE(ctrl()->getsrcflag(), 2);
    QCOMPARE(backlight(), QByteArray("0"));
}

void ScreensaverTest::leavingThePanelTellsTheOtherWindows_data()
{
    QTest::addColumn<int>("setting");
    QTest::newRow("on: when the clock comes") << 1;
    QTest::newRow("off: when the screen goes dark") << 0;
}

void ScreensaverTest::leavingThePanelTellsTheOtherWindows()
{
    QFETCH(int, setting);

    // A QML window (as the main window is) that only listens, a view whose
    // root closes three pages one per call, and a view without the function,
    // which is passed over.
    QQmlEngine engine;
    // A component from a local file is loaded by the time the constructor returns, so create() can
    // follow directly.
    QQmlComponent component(&engine, QUrl::fromLocalFile(QFINDTESTDATA("mainstub.qml")));
    // Declared after the engine and so destroyed before it, as an object made by that engine must
    // be.
    std::unique_ptr<QObject> mainWindow(component.create());
    QVERIFY2(mainWindow, qPrintable(component.errorString()));
    QQuickView pageView(QUrl::fromLocalFile(QFINDTESTDATA("pagestub.qml")));
    QObject *pages = pageView.rootObject();
    QVERIFY(pages);
    // It has the same source as the clock window, so clockWindow() could return either of the two;
    // this test doesn't use it.
    QQuickView plainView(mClockUrl);
    QVERIFY(plainView.rootObject());
    const auto told = [&] { return mainWindow->property("idleCalls").toInt(); };
    const auto asked = [&] { return pages->property("idleCalls").toInt(); };

    start(setting);
    QVERIFY(deliver("press")); // starts the spell with the setting off
    QCOMPARE(told(), 0);
    QCOMPARE(asked(), 0);

    // Asked until it has nothing more to close, and every page it closed was
    // gone by the next call.
    timeout();
    // The other windows are told on leaving state 0, whichever state follows.
    QCOMPARE(ctrl()->getsrcflag(), setting == 1 ? 1 : 2);
    QCOMPARE(told(), 1);
    // Three calls close one page each, and the fourth finds nothing left and ends the asking.
    QCOMPARE(asked(), 4);
    // A closed page that was still there at the next call would be counted here, so closing has to
    // take full effect between calls.
    QCOMPARE(pages->property("seenAgain").toInt(), 0);
    QCOMPARE(pages->findChildren<QQuickItem *>().size(), 0);

    // Going dark after the clock, waking and the time-outs of the dark
    // screen tell nobody again: the panel has been left once.
    timeout();
    QCOMPARE(ctrl()->getsrcflag(), 2);
    // The result isn't checked because it depends on the setting: with it on the press is
    // swallowed and leads to the clock, with it off it passes and leads to 0.
    deliver("press");
    // Only the way through the clock needs a second press to get back to 0.
    if (setting == 1)
        QVERIFY(!deliver("press"));
    QCOMPARE(ctrl()->getsrcflag(), 0);
    QCOMPARE(told(), 1);
    QCOMPARE(asked(), 4);

    // Left again.
    timeout();
    QCOMPARE(told(), 2);
    // One call more than before, 4 + 1: the pages are gone, so the first call already finds
    // nothing to close.
    QCOMPARE(asked(), 5);
    // Qt logs this text when a function is called by name on an object that lacks it, so the plain
    // view must have been passed over without a call.
    QVERIFY(!mLog->containsText("No such method"));
}

KELVARA_GUI_TEST_MAIN(ScreensaverTest)
#include "tst_screensaver.moc"
