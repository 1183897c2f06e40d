// The screensaver's code window with the real code entry page: made once,
// it compares with the codes the store holds at the moment of typing, so a
// code changed on the settings page counts at once and the old one stops
// counting. Nothing typed, and no meeting code, reaches the log.

#include "core/changeitemstate.h"
#include "core/readwriteconfig.h"
#include "fakeprograms.h"
#include "logcapture.h"
#include "tempworkdir.h"
#include "testmain.h"
#include "ui/eventpress.h"
#include "ui/screensavectrl.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QResource>
#include <QtTest>

#include <memory>

namespace {

const char kDemoImages[] = KELVARA_DEMO_IMAGES;
// Every code the tests use: 2580 and 9630 are stored at the start, 1357 is the meeting code, 1470
// the changed administrator code and 1358 the wrong one. A code added to a test belongs here too,
// or the log check won't look for it.
const QStringList kCodes = {"2580", "9630", "1470", "1357", "1358"};

} // namespace

class CodeWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void meetingCodeAndStoredCodesCloseTheWindow_data();
    void meetingCodeAndStoredCodesCloseTheWindow();
    void codeChangedInTheStoreCountsAtOnce();
    void typedCodesNeverReachTheLog();

private:
    QQuickView *codeWindow() const;
    QObject *clockPage() const;
    // Taps the keys at their cells of the code window's keypad.
    void tap(const QString &keys);
    void openWithMeetingCode(const QString &code);
    bool dotsCleared() const;

    // The pages' controllers poll Wi-Fi; no real program of the machine runs.
    FakePrograms mFakes;
    // Declared before mFilter and so destroyed after it: the filter is given the path of a file in
    // this directory.
    TempWorkDir mDir;
    std::unique_ptr<LogCapture> mLog;
    std::unique_ptr<eventpress> mFilter;
    QUrl mClockUrl;
};

void CodeWindowTest::initTestCase()
{
    // Created before anything else and not cleared between tests, so the final check also covers
    // the lines written during setup.
    mLog = std::make_unique<LogCapture>();
    QVERIFY(mDir.writeFile("config.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<config><properties><screensave>1</screensave><defpwd>2580</defpwd><system>9630</system>
</properties></config>
)"));
    QVERIFY(mDir.writeFile("power", "1"));
    // The store gets its file name here, after the file has been written; the later calls pass
    // none and use the same instance.
    ReadWriteConfig::GetInstance("config.xml");
    QVERIFY(QResource::registerResource(QString::fromLatin1(kDemoImages)));
    ChangeItemState::registerQmlType();

    mClockUrl = QUrl::fromLocalFile(QFINDTESTDATA("../screensaver/clockstub.qml"));
    ScreenSaveOptions options;
    options.clockPage = mClockUrl;
    options.backlightPath = mDir.filePath("power");
    // An hour, 3600000 ms, so that the idle timeout doesn't step in while the tests run.
    options.timeoutMs = 3600 * 1000;
    mFilter = std::make_unique<eventpress>(options);
    qApp->installEventFilter(mFilter.get());
    // The window must exist, page loaded, as soon as the filter is made, before any code is asked
    // for.
    QVERIFY(codeWindow());
    QVERIFY(codeWindow()->rootObject());
    QCOMPARE(codeWindow()->rootObject()->objectName(), QStringLiteral("InputPasswordPage"));
}

void CodeWindowTest::cleanupTestCase()
{
    qApp->removeEventFilter(mFilter.get());
    mFilter.reset();
}

// Finds the window by the page it shows. Hidden windows are top-level windows too, so this also
// works while the code window is closed.
QQuickView *CodeWindowTest::codeWindow() const
{
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
        auto *view = qobject_cast<QQuickView *>(w);
        if (view && view->source() == QUrl(QStringLiteral("qrc:/InputPasswordPage.qml")))
            return view;
    }
    return nullptr;
}

QObject *CodeWindowTest::clockPage() const
{
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
        auto *view = qobject_cast<QQuickView *>(w);
        if (view && view->source() == mClockUrl)
            return view->rootObject();
    }
    return nullptr;
}

void CodeWindowTest::tap(const QString &keys)
{
    // Cells row by row, six to a row. "del" only holds its place: tap() looks up single
    // characters, so it can't be pressed from here.
    static const QStringList layout = {"1", "2", "3", "4", "5", "del", "6", "7", "8", "9", "0", "#"};
    QQuickItem *keypad = codeWindow()->rootObject()->findChild<QQuickItem *>("keypad");
    QVERIFY(keypad);
    // Six columns with five gaps of 10 between them. Key "8" has index 8, so column 2 of row 1:
    // its x is 2 * (keyWidth + 10) + keyWidth / 2.
    const qreal keyWidth = (keypad->width() - 5 * 10) / 6;
    const qreal keyHeight = (keypad->height() - 20) / 2;
    for (const QChar key : keys) {
        const int index = layout.indexOf(QString(key));
        QVERIFY(index >= 0);
        const QPointF cell((index % 6) * (keyWidth + 10) + keyWidth / 2,
                           (index / 6) * keyHeight + keyHeight / 2);
        QTest::mouseClick(codeWindow(), Qt::LeftButton, Qt::NoModifier,
                          keypad->mapToScene(cell).toPoint());
    }
}

// The clock page must show its meeting before the card is tapped. The window is expected to be
// visible as soon as the call returns, without waiting.
void CodeWindowTest::openWithMeetingCode(const QString &code)
{
    QObject *clock = clockPage();
    QVERIFY(clock);
    clock->setProperty("meetingShown", true);
    QMetaObject::invokeMethod(clock, "tapMeetingCard", Q_ARG(QVariant, code));
    QVERIFY(codeWindow()->isVisible());
}

bool CodeWindowTest::dotsCleared() const
{
    QObject *page = codeWindow()->rootObject();
    for (int i = 1; i <= 4; ++i) {
        // The name must match the objectName in the page, spelling included. A dot that isn't
        // found counts as not cleared, so a renamed one can't pass unnoticed.
        QObject *dot = page->findChild<QObject *>(QStringLiteral("iamge%1").arg(i));
        if (!dot || dot->property("source").toUrl().toString().contains("private_dot_focus.png"))
            return false;
    }
    return page->property("password").toString().isEmpty();
}

void CodeWindowTest::meetingCodeAndStoredCodesCloseTheWindow_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("closes");
    QTest::newRow("meeting code") << "1357" << true;
    QTest::newRow("administrator code") << "2580" << true;
    QTest::newRow("system code") << "9630" << true;
    QTest::newRow("wrong code") << "1358" << false;
}

void CodeWindowTest::meetingCodeAndStoredCodesCloseTheWindow()
{
    QFETCH(QString, typed);
    QFETCH(bool, closes);
    // The store outlives each row and test, and another test changes this code, so it is set again
    // here.
    ReadWriteConfig::GetInstance()->setPassword("2580");
    openWithMeetingCode("1357");
    tap(typed);
    if (closes) {
        QTRY_VERIFY_WITH_TIMEOUT(!codeWindow()->isVisible(), 5000);
        QCOMPARE(mFilter->saveCtrl()->getsrcflag(), 0);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(dotsCleared(), 5000);
        // A wrong code must leave the window open; the extra 400 ms would reveal one that closes
        // only after the dots are cleared.
        QTest::qWait(400);
        QVERIFY(codeWindow()->isVisible());
        // Close it as its return button does, for the next row.
        QMetaObject::invokeMethod(codeWindow()->rootObject(), "doReturn");
        QVERIFY(!codeWindow()->isVisible());
    }
}

void CodeWindowTest::codeChangedInTheStoreCountsAtOnce()
{
    ReadWriteConfig::GetInstance()->setPassword("2580");
    openWithMeetingCode("1357");
    tap("2580");
    QTRY_VERIFY_WITH_TIMEOUT(!codeWindow()->isVisible(), 5000);

    // The settings page sets a new administrator code.
    ReadWriteConfig::GetInstance()->setPassword("1470");
    openWithMeetingCode("1357");
    // The same window, not made anew, must now refuse the code it accepted a moment ago.
    tap("2580");
    QTRY_VERIFY_WITH_TIMEOUT(dotsCleared(), 5000);
    QTest::qWait(400);
    QVERIFY(codeWindow()->isVisible());
    // Typed into the window still open from the refused try, which is why the test first waits for
    // the old digits to be cleared.
    tap("1470");
    QTRY_VERIFY_WITH_TIMEOUT(!codeWindow()->isVisible(), 5000);
}

// Qt Test runs the slots in the order they are declared, so this one has to stay last; run alone,
// it would see little more than the lines of the setup.
void CodeWindowTest::typedCodesNeverReachTheLog()
{
    // Every code above was typed or handed over by now.
    for (const QString &code : kCodes)
        QVERIFY2(!mLog->containsText(code), qPrintable(code));
    // Without any captured line the checks above would pass for nothing.
    QVERIFY(!mLog->lines().isEmpty());
}

KELVARA_GUI_TEST_MAIN(CodeWindowTest)
#include "tst_codewindow.moc"
