/*
 * Lets the same tests run natively or under an emulator. The build decides which, through
 * KELVARA_EMULATOR, while the wait factor comes from the environment at run time.
 */
#include "emulation.h"

int testWaitFactor()
{
    // Read once per process, so later changes to the variable have no effect. Unset, not a number
    // or below 1 gives 1.
    static const int factor = [] {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("KELVARA_TEST_WAIT_FACTOR", &ok);
        return ok && value >= 1 ? value : 1;
    }();
    return factor;
}

bool underEmulation()
{
#ifdef KELVARA_EMULATOR
    return true;
#else
    return false;
#endif
}

QStringList emulatorCommand()
{
#ifdef KELVARA_EMULATOR
    // "qemu-arm|-L|/": the emulator and its own arguments.
    return QString::fromUtf8(KELVARA_EMULATOR).split(QLatin1Char('|'));
#else
    return QStringList();
#endif
}

void startBuiltProgram(QProcess &process, const QString &program, const QStringList &arguments)
{
    QStringList emulator = emulatorCommand();
    if (!emulator.isEmpty()) {
        // A library preloaded into the program goes to it alone: the
        // emulator is a program of the build machine.
        QProcessEnvironment env = process.processEnvironment();
        // An empty environment means that the process inherits ours, so ours is copied before it
        // is changed.
        if (env.isEmpty())
            env = QProcessEnvironment::systemEnvironment();
        const QString preload = env.value(QStringLiteral("LD_PRELOAD"));
        if (!preload.isEmpty()) {
            emulator << QStringLiteral("-E") << QStringLiteral("LD_PRELOAD=") + preload;
            env.remove(QStringLiteral("LD_PRELOAD"));
            process.setProcessEnvironment(env);
        }
    }
    QStringList command = emulator + QStringList{program} + arguments;
    // Natively this is the program itself, otherwise the emulator, with the program among its
    // arguments.
    const QString first = command.takeFirst();
    process.start(first, command);
}
