#ifndef EMULATION_H
#define EMULATION_H

// Tests of a build for the panel's CPU run under an emulator (qemu-arm) on
// the build machine, where everything takes several times longer.
//
// One factor scales the tests' waits: KELVARA_TEST_WAIT_FACTOR, a whole
// number (1 when unset), which the ARM stage sets. Every QTRY_* wait of a
// test that includes this header (testmain.h does) is scaled by it; other
// waits use scaledWait(). Native runs keep their waits as written.
//
// A program of this build that a test starts itself (the panel program)
// goes through the same emulator: startBuiltProgram().

#include <QProcess>
#include <QStringList>
#include <QTest>

int testWaitFactor();
inline int scaledWait(int ms)
{
    return ms * testWaitFactor();
}

// True when the tests run under the emulator.
bool underEmulation();

// The emulator and its arguments, to put before a program of this build;
// empty for a native build.
QStringList emulatorCommand();

// Starts a program built by this build, under the build's emulator when
// there is one (a library the process's environment preloads is then
// handed to the emulated program alone).
void startBuiltProgram(QProcess &process, const QString &program,
                       const QStringList &arguments = QStringList());

// Qt's QTRY_* macros, with their timeout scaled.
#undef QTRY_IMPL
#define QTRY_IMPL(expr, timeout)                                                                   \
    const int qt_test_timeoutValue = scaledWait(timeout);                                          \
    const int qt_test_step = qt_test_timeoutValue < 350 ? qt_test_timeoutValue / 7 + 1 : 50;       \
    { QTRY_LOOP_IMPL((expr), qt_test_timeoutValue, qt_test_step); }                                \
    QTRY_TIMEOUT_DEBUG_IMPL((expr), qt_test_timeoutValue, qt_test_step)

#endif // EMULATION_H
