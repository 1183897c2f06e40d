/*
 * Runs one Qt Quick Test file in a prepared process and turns any unexpected QML engine warning
 * into a failing exit code. kelvaraQuickTestMain hands a QmlTestSetup to Qt Quick Test, which
 * calls applicationAvailable first, to prepare folder, fakes, bundles and settings, and
 * qmlEngineAvailable once there is an engine to publish the KelvaraRig object in. Two process-wide
 * statics join the parts: the warning lists, filled by the engine's signal and read after the run,
 * and the pointer through which KelvaraRig reaches the fakes that QmlTestSetup owns.
 */
#include "qmltestrig.h"

#include "core/changeitemstate.h"
#include "core/clockandtimer.h"
#include "core/readwriteconfig.h"
#include "demo/placeholder.h"
#include "fakeprograms.h"
#include "logcapture.h"
#include "qrdecode.h"
#include "tempworkdir.h"
#include "testmain.h"
#include "ui/showimage.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QRegularExpression>
#include <QResource>
#include <QTest>
#include <QtQuickTest>

#include <cstdio>

namespace {

// Both lists are guarded by lock. expected holds plain substrings; seen holds the full text of the
// warnings that contained none of them.
struct WarningCount
{
    QMutex lock;
    QStringList seen;
    QStringList expected;
};

// Never freed: it outlives every engine that reports into it.
WarningCount &warnings()
{
    static WarningCount *const w = new WarningCount;
    return *w;
}

} // namespace

void watchQmlWarnings(QQmlEngine *engine)
{
    // The connection has no receiver object, so the lambda runs directly in the emitting thread.
    QObject::connect(engine, &QQmlEngine::warnings, [](const QList<QQmlError> &errors) {
        WarningCount &w = warnings();
        QMutexLocker locker(&w.lock);
        for (const QQmlError &error : errors) {
            const QString text = error.toString();
            bool expected = false;
            // Expectations are never removed: one covers the warnings that arrive after it for the
            // rest of the process, not those already in seen.
            for (const QString &part : qAsConst(w.expected))
                expected = expected || text.contains(part);
            if (!expected)
                w.seen << text;
        }
    });
}

void expectQmlWarning(const QString &text)
{
    WarningCount &w = warnings();
    QMutexLocker locker(&w.lock);
    w.expected << text;
}

QStringList qmlWarnings()
{
    WarningCount &w = warnings();
    QMutexLocker locker(&w.lock);
    // The copy is made before the locker lets go, so the caller may read it without the lock.
    return w.seen;
}

KelvaraRig::KelvaraRig(const QString &workDir, QObject *parent)
    : QObject(parent)
    , mWorkDir(workDir)
{
}

// Defined here because the header only forward-declares LogCapture, and unique_ptr needs the
// complete type to delete it.
KelvaraRig::~KelvaraRig() = default;

QColor KelvaraRig::placeholderColor(const QString &name) const
{
    // Without the leading :: this would call the member itself and recurse without end.
    return ::placeholderColor(name);
}

QString KelvaraRig::readWorkFile(const QString &name) const
{
    QFile file(mWorkDir + QLatin1Char('/') + name);
    // A file that can't be opened and an empty file both give "".
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void KelvaraRig::expectWarning(const QString &text)
{
    expectQmlWarning(text);
}

namespace {

// The one fake folder of the run (one FakePrograms per process).
FakePrograms *&runFakes()
{
    // Returned by reference so that QmlTestSetup can set and clear it; it is null outside that
    // object's use, hence the check in each caller.
    static FakePrograms *fakes = nullptr;
    return fakes;
}

} // namespace

void KelvaraRig::installFakeProgram(const QString &name)
{
    if (runFakes())
        runFakes()->install({name});
}

QVariantList KelvaraRig::fakeProgramCalls(const QString &name) const
{
    QVariantList out;
    if (runFakes()) {
        // Each start stays one element, itself a list: in QML, calls[0][1] is the first argument
        // of the first start.
        for (const QStringList &argv : runFakes()->argvs(name))
            out << QVariant(argv);
    }
    return out;
}

void KelvaraRig::runTimerScan()
{
    ClockAndTimer::GetInstance()->doTimerWork();
}

QVariantList KelvaraRig::timerActions(int index) const
{
    QVariantList out;
    const t_timer timer = ReadWriteConfig::GetInstance()->getControlTimer(index);
    for (const t_timerdevice &action : timer.devices) {
        out << QVariantMap{{QStringLiteral("deviceIndex"), action.deviceIndex},
                           {QStringLiteral("itemid"), action.itemid},
                           {QStringLiteral("status"), action.status},
                           {QStringLiteral("itemattr"), action.itemattr},
                           {QStringLiteral("currentState"), action.currentState}};
    }
    return out;
}

void KelvaraRig::removeTimers()
{
    ReadWriteConfig *store = ReadWriteConfig::GetInstance();
    // Counting down keeps the indexes still to be visited valid when a removal moves later timers
    // up: three timers go as 2, 1, 0.
    for (int i = store->getControlTimerCount() - 1; i >= 0; --i)
        store->deleteControlTimer(i);
}

void KelvaraRig::setWallClock(const QString &localTime)
{
    // libfaketime reads the variable again at every clock read when its
    // cache is off.
    qputenv("FAKETIME", localTime.toLatin1());
}

void KelvaraRig::expectLogMessage(const QString &pattern)
{
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(pattern));
}

void KelvaraRig::fakeProgramAnswer(const QString &name, const QString &argsPattern,
                                   const QString &out, int exitCode)
{
    if (runFakes())
        runFakes()->answer(name, argsPattern, out.toUtf8(), exitCode);
}

void KelvaraRig::clearFakeProgramRules(const QString &name)
{
    if (runFakes())
        runFakes()->clearRules(name);
}

void KelvaraRig::clearFakeProgramCalls()
{
    if (runFakes())
        runFakes()->clearCalls();
}

// Started by the test itself: Qt Test installs its own message handler when
// the run starts, which would replace one installed before.
void KelvaraRig::startLogCapture()
{
    // A second call keeps the running capture and the lines it already has.
    if (!mLog)
        mLog = std::make_unique<LogCapture>();
}

QStringList KelvaraRig::loggedLines() const
{
    return mLog ? mLog->lines() : QStringList();
}

void KelvaraRig::uninstallFakeProgram(const QString &name)
{
    if (runFakes())
        runFakes()->uninstall(name);
}

QString KelvaraRig::decodeQrCode(const QString &imageFile) const
{
    QString error;
    // An unreadable file gives a null QImage, which readQrCode reports as an error. The test only
    // sees the returned text; the reason goes to stderr.
    const QString text = readQrCode(QImage(imageFile), &error);
    if (!error.isEmpty())
        std::fprintf(stderr, "QML test rig: %s\n", qPrintable(error));
    return text;
}

QmlTestSetup::QmlTestSetup(const QStringList &bundles, const QString &configFile)
    : mBundles(bundles)
    , mConfigFile(configFile)
{
}

QmlTestSetup::~QmlTestSetup()
{
    // Cleared before the delete, so that a late KelvaraRig call finds null instead of a freed
    // object.
    runFakes() = nullptr;
    delete mFakes;
    delete mWorkDir;
}

void QmlTestSetup::applicationAvailable()
{
    // No page under test ever starts a real program of the machine.
    mFakes = new FakePrograms;
    runFakes() = mFakes;
    // From here on the working directory is the temporary folder, so a relative mConfigFile would
    // be looked up there: the path must be absolute.
    mWorkDir = new TempWorkDir;
    QFile config(mConfigFile);
    if (!mConfigFile.isEmpty() && config.open(QIODevice::ReadOnly))
        mWorkDir->writeFile(QStringLiteral("config.xml"), config.readAll());
    else
        std::fprintf(stderr, "QML test rig: no settings file %s\n", qPrintable(mConfigFile));

    // As the program starts: bundles at the resource root, then the settings
    // with the bus address and the season in the device layer.
    for (const QString &bundle : qAsConst(mBundles)) {
        // A bundle that fails to register is only logged; the run goes on without its resources.
        if (!bundle.isEmpty() && !QResource::registerResource(bundle))
            std::fprintf(stderr, "QML test rig: cannot register %s\n", qPrintable(bundle));
    }
    ReadWriteConfig *store = ReadWriteConfig::GetInstance(QStringLiteral("config.xml"));
    store->getLocalScreenSave();
    store->getSeason();
    store->getDeviceID();
    ChangeItemState::registerQmlType();
}

void QmlTestSetup::qmlEngineAvailable(QQmlEngine *engine)
{
    watchQmlWarnings(engine);
    engine->rootContext()->setContextProperty(QStringLiteral("KelvaraRig"),
                                              new KelvaraRig(mWorkDir->path(), engine));
    // The pairing image: "CodeImage" and the provider "CodeImg".
    (new ShowImage(engine))->publish(engine);
}

int kelvaraQuickTestMain(int argc, char *argv[], const char *name, const char *qmlFile,
                         const char *bundles, const char *configFile)
{
    QGuiApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // Empty parts are dropped: "a.rcc||b.rcc" gives two paths, and an empty definition gives none.
    QmlTestSetup setup(QString::fromLocal8Bit(bundles).split(QLatin1Char('|'), Qt::SkipEmptyParts),
                       QString::fromLocal8Bit(configFile));
    int rc = quick_test_main_with_setup(argc, argv, name, qmlFile, &setup);
    const QStringList seen = qmlWarnings();
    if (!seen.isEmpty()) {
        std::fprintf(stderr, "FAIL! %d QML warning(s) during the run:\n", int(seen.size()));
        for (const QString &line : seen)
            std::fprintf(stderr, "    %s\n", qPrintable(line));
        // A failing code from the tests is kept: 3 stays 3, and only 0 becomes 1.
        if (rc == 0)
            rc = 1;
    }
    // This ends in _exit, so the destructors of setup and app don't run; removeLeftovers deletes
    // the working folder instead.
    return kelvaraTestExit(rc);
}
