/*
 * Runs the test a second time by replacing the process with unshare, which starts a shell that
 * does the setup and then becomes the test. An environment variable tells the second pass from the
 * first. runIp() and udpPortBound() work on whichever namespace the process is in by then.
 */
#include "netnamespace.h"

#include "emulation.h"

#include <QFile>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char kInNamespace[] = "KELVARA_TEST_NETNS";

} // namespace

const char kLoopbackSetup[] = "ip link set lo up";
// The order matters: the kernel accepts the route only once wlan0 is up. The && chain keeps the
// test from starting after a failed step.
const char kWlan0Setup[] = "ip link set lo up"
                           " && ip link add wlan0 type veth peer name wlan0p"
                           " && ip link set wlan0p up && ip link set wlan0 up"
                           " && ip addr add 192.168.1.20/24 dev wlan0"
                           " && ip route add default dev wlan0";

bool kelvaraInNetworkNamespace()
{
    return qEnvironmentVariableIsSet(kInNamespace);
}

void kelvaraEnterNetworkNamespace(int argc, char *argv[], const char *setup)
{
    if (kelvaraInNetworkNamespace())
        return;
    // Set before the exec, since unshare, the shell and the test inherit it; without it the new
    // process would enter yet another namespace, and so on without end.
    setenv(kInNamespace, "1", 1);
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        perror("readlink /proc/self/exe");
        return;
    }
    // readlink() doesn't terminate what it writes, hence the byte kept free above.
    self[length] = '\0';
    // $0 is the test itself, "$@" its arguments; under emulation $0 is the
    // emulator and the test follows its arguments.
    std::string script = std::string(setup) + " && exec \"$0\" \"$@\"";
    std::vector<char *> args{const_cast<char *>("unshare"), const_cast<char *>("-n"),
                             const_cast<char *>("sh"), const_cast<char *>("-c"), script.data()};
    // Owns the characters that args points into, so it has to live until execvp().
    std::vector<QByteArray> emulator;
    for (const QString &word : emulatorCommand())
        emulator.push_back(word.toLocal8Bit());
    for (QByteArray &word : emulator)
        args.push_back(word.data());
    args.push_back(self);
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("unshare", args.data());
    perror("unshare");
    // Reached only when the exec failed: the process is still outside, and the marker must not say
    // otherwise.
    unsetenv(kInNamespace);
}

bool runIp(const QStringList &arguments, QString *error)
{
    QProcess ip;
    ip.setProcessChannelMode(QProcess::MergedChannels);
    ip.start(QStringLiteral("ip"), arguments);
    const bool done = ip.waitForFinished(60000);
    if (done && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0)
        return true;
    if (error != nullptr)
        *error = QStringLiteral("ip %1: %2").arg(arguments.join(' '),
                                                 QString::fromLocal8Bit(ip.readAll()));
    return false;
}

bool udpPortBound(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // The table shows ports as four upper-case hex digits after a colon: 5353 is looked for as
    // ":14E9 " and 67 as ":0043 ".
    const QByteArray local = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0') + ' ';
    return table.readAll().contains(local);
}
