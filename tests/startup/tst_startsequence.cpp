// The window's start: main.qml loaded as the program loads it, with a
// recording ItemState and fixture bundles. The bring-up calls come in the
// exact order the panel core needs them, the splash gives way to the main
// page after 2000 ms, and a main page that is missing or broken is logged
// while the window stays.

#include "logcapture.h"
#include "qmltestrig.h"
#include "recordingitemstate.h"
#include "testmain.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QResource>
#include <QtTest>

#include <memory>

namespace {

const QString kHome = QStringLiteral(KELVARA_FIXTURE_HOME);
const QString kBrokenMain = QStringLiteral(KELVARA_FIXTURE_BROKEN_MAIN);
const QString kImages = QStringLiteral(KELVARA_DEMO_IMAGES);

} // namespace

// Each row goes through startWindow(), which mounts bundles and loads a fresh engine, and ends in
// cleanup(), which takes both down. The log capture and the recorded calls outlive a row and are
// therefore emptied between rows.
class StartSequenceTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void bringUpCallsInOrder_data();
    void bringUpCallsInOrder();
    void splashGivesWayToMainPageAfterTwoSeconds();
    void unusableMainPageIsLoggedAndWindowStays_data();
    void unusableMainPageIsLoggedAndWindowStays();

private:
    // Registers the bundles at the resource root and loads the window.
    QObject *startWindow(const QStringList &bundles);
    // The warning list is not emptied between rows, so the part from before this start is cut off
    // by its length at that time.
    QStringList newWarnings() const { return qmlWarnings().mid(mWarningsBefore); }

    std::unique_ptr<LogCapture> mLog;
    std::unique_ptr<QQmlApplicationEngine> mEngine;
    // Holds only bundles whose registration succeeded, so cleanup() also undoes a start that broke
    // off halfway.
    QStringList mRegistered;
    int mWarningsBefore = 0;
};

void StartSequenceTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
    // Has to come before the first engine loads main.qml, which then gets the recording type in
    // place of the real one.
    RecordingItemState::registerQmlType();
}

// Qt Test runs this after each data row, failed ones included. The engine goes first, while the
// resources its window was loaded from are still mounted.
void StartSequenceTest::cleanup()
{
    mEngine.reset();
    for (const QString &bundle : qAsConst(mRegistered))
        QResource::unregisterResource(bundle);
    mRegistered.clear();
    // The list is static and would otherwise carry this row's calls into the next exact
    // comparison.
    RecordingItemState::calls.clear();
    mLog->clear();
}

// Returns null when a bundle cannot be registered or when main.qml yields no root object, so
// callers check the result before using it. The bundles must be mounted before the load, as the
// bring-up reads their models during it.
QObject *StartSequenceTest::startWindow(const QStringList &bundles)
{
    for (const QString &bundle : bundles) {
        if (!QResource::registerResource(bundle))
            return nullptr;
        mRegistered << bundle;
    }
    mWarningsBefore = qmlWarnings().size();
    mEngine = std::make_unique<QQmlApplicationEngine>();
    // Connected before load(), so that warnings raised while main.qml is loading are caught as
    // well.
    watchQmlWarnings(mEngine.get());
    mEngine->load(QUrl(QStringLiteral("qrc:/main.qml")));
    return mEngine->rootObjects().value(0);
}

// All three rows share CreateDevicesClass(), CreateSceneClass() and ComManagerStart(), in this
// order. The Init calls depend on the bundles' models, and device, sensor and scene rows come
// ahead of the matching Create call.
void StartSequenceTest::bringUpCallsInOrder_data()
{
    QTest::addColumn<QStringList>("bundles");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("a home with a sensor, scenes and groups")
        << QStringList{kImages, kHome}
        << QStringList{
               "InitItemLocalState(2,0x0201,1,8)",
               "InitItemLocalState(3,0x0317,0,17)",
               "InitDeviceClass(lamp,7,hall,1,0x0201,g1,8,relay:0x05;index:0x01)",
               "InitDeviceClass(lamp,7,hall,1,0x0202,,8,relay:0x05;index:0x02)",
               // A device row without item rows still gives its sensor.
               "InitHumitureClass(9,0,0x31,1,2)",
               "InitDeviceClass(drape,12,bedroom,3,0x0311,,21,relay:0x06;index:0x01)",
               "CreateHumitureClass()",
               "CreateDevicesClass()",
               "InitSceneClass(dusk,0x0501,g1,2,0,7,on,100)",
               "InitSceneClass(dusk,0x0501,g1,2,0,255,off,0)",
               "CreateSceneClass()",
               "InitGroupClass(g1,evening,1,0x0501,3,4)",
               "InitGroupClass(g1,evening,1,0x0201,0,1)",
               "ComManagerStart()",
               "InitDevicesList(Hall,1,1,on,0x0201,1,8)",
               "InitDevicesList(Hall,1,1,half,0x0202,0,8)",
           };
    // No sensor row means no InitHumitureClass() and also no CreateHumitureClass().
    QTest::newRow("devices without a sensor")
        << QStringList{kImages, kBrokenMain}
        << QStringList{
               "InitDeviceClass(lamp,7,hall,1,0x0201,,8,relay:0x05;index:0x01)",
               "CreateDevicesClass()",
               "CreateSceneClass()",
               "ComManagerStart()",
           };
    // With no models at all, the three unconditional calls are still made.
    QTest::newRow("no bundles")
        << QStringList{}
        << QStringList{"CreateDevicesClass()", "CreateSceneClass()", "ComManagerStart()"};
}

void StartSequenceTest::bringUpCallsInOrder()
{
    QFETCH(QStringList, bundles);
    QFETCH(QStringList, calls);
    QObject *window = startWindow(bundles);
    QVERIFY(window);
    // Compared straight after loading, without running the event loop: the whole bring-up has to
    // happen inside load(). Comparing the complete lists means that an extra, missing or swapped
    // call fails.
    QCOMPARE(RecordingItemState::calls, calls);
}

void StartSequenceTest::splashGivesWayToMainPageAfterTwoSeconds()
{
    QObject *window = startWindow({kImages, kHome});
    QVERIFY(window);
    QObject *splashImage = window->findChild<QObject *>(QStringLiteral("splashImage"));
    QObject *splashText = window->findChild<QObject *>(QStringLiteral("splashText"));
    QVERIFY(splashImage && splashText);

    // Nothing has run the event loop yet, so the 2000 ms cannot have passed.
    QCOMPARE(window->property("width").toInt(), 720);
    QCOMPARE(window->property("height").toInt(), 720);
    QVERIFY(window->property("visible").toBool());
    QCOMPARE(splashImage->property("source").toUrl(), QUrl(QStringLiteral("qrc:/private_bg.png")));
    QCOMPARE(splashImage->property("status").toInt(), 1); // Image.Ready: the bundle's image
    QCOMPARE(splashText->property("text").toString(), QStringLiteral("中国智造，慧及全球"));
    QCOMPARE(splashText->property("font").value<QFont>().family(), QStringLiteral("FontAwesome"));
    QVERIFY(!window->findChild<QObject *>(QStringLiteral("fixtureMainPage")));

    // The 20000 ms are only an upper limit for slow machines; the wait ends as soon as the page
    // appears.
    QTRY_VERIFY_WITH_TIMEOUT(window->findChild<QObject *>(QStringLiteral("fixtureMainPage")), 20000);
    QObject *page = window->findChild<QObject *>(QStringLiteral("fixtureMainPage"));
    auto *item = qobject_cast<QQuickItem *>(page);
    QVERIFY(item);
    // Being found as a child object does not prove that the page is shown. An item has a window
    // only when it is part of that window's visual tree.
    QCOMPARE(item->window(), qobject_cast<QQuickWindow *>(window));
    // The splash items are not destroyed but emptied, which is why the pointers from above can
    // still be read.
    QCOMPARE(splashImage->property("source").toUrl(), QUrl());
    QCOMPARE(splashText->property("text").toString(), QString());
    QVERIFY(mLog->contains(QStringLiteral("loading level:Spagemain.qml")));
    QVERIFY(mLog->contains(QStringLiteral("creating object_1")));
    // With both bundles present, the complete start must not raise a single QML warning.
    QCOMPARE(newWarnings(), QStringList());
}

// An empty allowedWarning means that no warning is accepted in that row.
void StartSequenceTest::unusableMainPageIsLoggedAndWindowStays_data()
{
    QTest::addColumn<QStringList>("bundles");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QString>("allowedWarning");

    // Without the images bundle the splash picture cannot be opened either, hence the one accepted
    // warning.
    QTest::newRow("no bundles")
        << QStringList{}
        << QStringLiteral("Error loading component: qrc:/Spagemain.qml:-1 No such file or directory")
        << QStringLiteral("Cannot open: qrc:/private_bg.png");
    QTest::newRow("main page that does not compile")
        << QStringList{kImages, kBrokenMain}
        << QStringLiteral("Error loading component: qrc:/Spagemain.qml:5 Cannot assign to non-existent property \"noSuchProperty\"")
        << QString();
}

void StartSequenceTest::unusableMainPageIsLoggedAndWindowStays()
{
    QFETCH(QStringList, bundles);
    QFETCH(QString, logged);
    QFETCH(QString, allowedWarning);

    QObject *window = startWindow(bundles);
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(mLog->contains(logged), 20000);
    QVERIFY(!mLog->contains(QStringLiteral("creating object_1")));
    // Later events reach a window that is still there and shown.
    QTest::qWait(100);
    QCOMPARE(mEngine->rootObjects().size(), 1);
    QVERIFY(window->property("visible").toBool());
    // The splash picture is cleared although no page takes its place.
    QCOMPARE(window->findChild<QObject *>(QStringLiteral("splashImage"))->property("source").toUrl(),
             QUrl());
    // The isEmpty() test is needed because every string contains the empty string, so contains()
    // alone would accept any warning in the second row. The allowed warning may also be absent.
    for (const QString &warning : newWarnings())
        QVERIFY2(!allowedWarning.isEmpty() && warning.contains(allowedWarning), qPrintable(warning));
}

KELVARA_GUI_TEST_MAIN(StartSequenceTest)
#include "tst_startsequence.moc"
