#ifndef QMLTESTRIG_H
#define QMLTESTRIG_H

// The QML test rig: runs one Qt Quick Test file against the compiled-in QML,
// the real ItemState and resource bundles built at build time.
//
// How a page test uses it. In the test folder's CMakeLists.txt, one CTest
// entry per test file:
//
//     kelvara_add_qml_test(tst_clockpage QML tst_clockpage.qml)
//
// and in tst_clockpage.qml:
//
//     import QtQuick 2.12
//     import QtTest 1.2
//     import "qrc:/"                          // the compiled-in components
//     import "qrc:/support.js" as Support
//     Item {                                  // a TestCase itself is never
//         id: screen                          // shown: pages go on this item
//         width: 720; height: 720
//         TestCase {
//             when: windowShown
//             function test_x() {
//                 var page = createTemporaryObject(
//                     Qt.createComponent("qrc:/ClockPage.qml"), screen)
//                 mouseClick(page, 85, 85)
//                 ...
//             }
//         }
//     }
//
// What the rig does before the test file loads:
// - the working directory is a fresh temporary folder holding "config.xml"
//   (the demo's, or the file given with CONFIG), loaded into the settings
//   store as the program does at start-up;
// - the bundles are registered at the resource root as the program does:
//   the test images (a placeholder of every name in demo/images.txt, each
//   in its name's own colour; with DEMO_IMAGES the demo's "images.rcc"
//   instead) and the demo's "setting.rcc" and "content.rcc", or, with
//   BUNDLES, folders of the test built into bundles instead of those two;
// - ItemState 1.0 is the real controller;
// - the context property "KelvaraRig" offers placeholderColor(name) (the
//   colour of the test image of that name, to tell by one pixel which image
//   is shown), readWorkFile(name) (a file of the working
//   folder as text, "config.xml" after a save), expectWarning(text) and
//   workDir;
// - platform programs run only as fakes (tests/support/fakeprograms.h): a
//   program the test has not faked counts as one that can't be started.
//   KelvaraRig.installFakeProgram(name) puts a fake in place (it prints
//   nothing and exits 0), fakeProgramCalls(name) lists the argv of each of
//   its starts (argv[0] its name; "" lists the starts of every fake, in
//   order). fakeProgramAnswer(name, pattern, out, exitCode) makes it
//   print out when its arguments match the pattern (the rules of
//   FakePrograms::answer), clearFakeProgramRules(name) drops its rules,
//   clearFakeProgramCalls() forgets the starts so far and
//   uninstallFakeProgram(name) takes the fake away again, so the program
//   can't be started;
// - decodeQrCode(file) reads an image file (a TestCase.grabImage saved
//   there), pads it with a white border and gives the text that zbarimg
//   reads from it ("" when it reads none);
// - KelvaraRig.runTimerScan() runs one scan of the real timer engine (which
//   fires due timers and removes one expired dated timer);
//   KelvaraRig.timerActions(index) lists the device actions of a timer
//   ({deviceIndex, itemid, status, itemattr, currentState} each);
//   KelvaraRig.removeTimers() empties the timer list through the store's
//   removal, so that the next test case starts without timers.
// - KelvaraRig.setWallClock("yyyy-MM-dd hh:mm:ss") moves the wall clock
//   that libfaketime shows the process to that local time (a test with
//   FAKETIME and "FAKETIME_NO_CACHE=1" in its ENV sees it at once).
// - KelvaraRig.expectLogMessage(pattern): a debug line matching the regular
//   expression must be logged before the test function ends, or it fails.
// - KelvaraRig.startLogCapture() starts keeping the process's log (every
//   thread, console.log included), loggedLines() returns it.
//
// Any warning of the QML engine fails the run ("is not a type",
// ReferenceError, TypeError, "Cannot open: qrc:/private_...", failed
// assignments and every other error in a binding or handler). A test that
// provokes one on purpose calls KelvaraRig.expectWarning(part of the text)
// besides TestCase.ignoreWarning.
//
// Options of kelvara_add_qml_test: QML <file> (required), BUNDLES <folder>...,
// CONFIG <config.xml>, XVFB (run on a private Xvfb screen with OpenGL instead
// of the offscreen platform with the software renderer), DEMO_IMAGES (the
// demo's look instead of the test images), TIMEOUT <seconds>.

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class LogCapture;
class QQmlEngine;

class KelvaraRig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString workDir READ workDir CONSTANT)
public:
    explicit KelvaraRig(const QString &workDir, QObject *parent = nullptr);
    ~KelvaraRig() override;

    QString workDir() const { return mWorkDir; }

    Q_INVOKABLE QColor placeholderColor(const QString &name) const;
    Q_INVOKABLE QString readWorkFile(const QString &name) const;
    Q_INVOKABLE void expectWarning(const QString &text);
    Q_INVOKABLE void installFakeProgram(const QString &name);
    Q_INVOKABLE QVariantList fakeProgramCalls(const QString &name) const;
    Q_INVOKABLE void runTimerScan();
    Q_INVOKABLE QVariantList timerActions(int index) const;
    Q_INVOKABLE void removeTimers();
    Q_INVOKABLE void setWallClock(const QString &localTime);
    Q_INVOKABLE void expectLogMessage(const QString &pattern);
    Q_INVOKABLE void fakeProgramAnswer(const QString &name, const QString &argsPattern,
                                       const QString &out, int exitCode = 0);
    Q_INVOKABLE void clearFakeProgramRules(const QString &name);
    Q_INVOKABLE void clearFakeProgramCalls();
    Q_INVOKABLE void startLogCapture();
    Q_INVOKABLE QStringList loggedLines() const;
    Q_INVOKABLE void uninstallFakeProgram(const QString &name);
    Q_INVOKABLE QString decodeQrCode(const QString &imageFile) const;

private:
    QString mWorkDir;
    std::unique_ptr<LogCapture> mLog;
};

class QmlTestSetup : public QObject
{
    Q_OBJECT
public:
    QmlTestSetup(const QStringList &bundles, const QString &configFile);
    ~QmlTestSetup() override;

public slots:
    void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine *engine);

private:
    QStringList mBundles;
    QString mConfigFile;
    class TempWorkDir *mWorkDir = nullptr;
    class FakePrograms *mFakes = nullptr;
};

// Counts every warning that the engine reports (errors in bindings and
// handlers, ReferenceError, TypeError, "is not a type", "Cannot open: ...",
// failed assignments), apart from those expected; the text of each is kept.
void watchQmlWarnings(QQmlEngine *engine);
// A warning containing the text is expected and not counted.
void expectQmlWarning(const QString &text);
QStringList qmlWarnings();

// The test main: runs the file and fails the run on any QML warning.
// bundles: paths of the bundles to register, separated by "|".
int kelvaraQuickTestMain(int argc, char *argv[], const char *name, const char *qmlFile,
                         const char *bundles, const char *configFile);

#endif // QMLTESTRIG_H
