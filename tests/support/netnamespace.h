#ifndef NETNAMESPACE_H
#define NETNAMESPACE_H

// Runs a test inside a network namespace of its own, so that it may use the
// panel's fixed ports and send broadcasts that can't leave the namespace
// (needs root; `unshare -n` from util-linux). The test's main calls
// kelvaraEnterNetworkNamespace first thing: outside the namespace it runs
// the test again inside a new one, after the setup commands, and returns only
// if that can't be done; inside it returns at once.
//
// The setup is a shell command line run inside the new namespace before the
// test, e.g. kWlan0Setup: loopback up and a veth end named "wlan0" with an
// address and the default route, so that a broadcast to 255.255.255.255
// comes back to the sockets of the namespace.

#include "testmain.h"

#include <QStringList>

// Loopback only.
extern const char kLoopbackSetup[];
// Loopback, and "wlan0" (veth, peer "wlan0p") with 192.168.1.20/24 and the
// default route.
extern const char kWlan0Setup[];

// True inside the namespace that kelvaraEnterNetworkNamespace made.
bool kelvaraInNetworkNamespace();
// Outside: replaces the process with itself inside a new namespace (returns
// only on failure, with a message on standard error). Inside: returns.
void kelvaraEnterNetworkNamespace(int argc, char *argv[], const char *setup);

// Runs `ip` with the arguments in the current namespace; false, with the
// reason in *error, when it fails.
bool runIp(const QStringList &arguments, QString *error = nullptr);

// Something is bound to the UDP port in the current namespace (read from
// /proc/net/udp).
bool udpPortBound(quint16 port);

#define KELVARA_NETNS_TEST_MAIN(AppClass, TestObject, setup)                                       \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        kelvaraEnterNetworkNamespace(argc, argv, setup);                                           \
        AppClass app(argc, argv);                                                                  \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return kelvaraTestExit(QTest::qExec(&tc, argc, argv));                                     \
    }

#endif // NETNAMESPACE_H
