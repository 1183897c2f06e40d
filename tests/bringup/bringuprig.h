#ifndef BRINGUPRIG_H
#define BRINGUPRIG_H

// What the network bring-up meets, made once per test process: the demo
// "config.xml" in a temporary working folder, fake wpa_cli and dhcpcd first
// on PATH (wpa_cli's status answer carries the link state, the address and
// the MAC address the test sets), a real mosquitto on 127.0.0.1 and, for the
// cloud steps, a local HTTPS server with a "cloud.conf" that names both and
// the reachability host.
//
// Make it, start it and only then the first ItemState: the MQTT coordinator
// reads "cloud.conf" when the first one is made.

#include "fakeprograms.h"
#include "httpsserver.h"
#include "mosquittobroker.h"
#include "tempworkdir.h"
#include "testcertificates.h"

#include <QString>

#include <memory>

class BringUpRig
{
public:
    static constexpr const char *kUser = "panelus";
    static constexpr const char *kPassword = "Xy7#q=p;W!9z,A";
    static constexpr const char *kLoginPath = "/wapi/v1/authentication/user";
    static constexpr const char *kRegistrationPath = "/wapi/v1/AbCdE123456/devices";
    // The device identity that wpa_cli's MAC address gives.
    static constexpr const char *kIdentity = "a0b1c2d3e4f5";
    static constexpr int kWaitMs = 30000;

    // Working folder, settings, fake programs and the broker; no
    // "cloud.conf". False, with error(), when something can't be made.
    bool start();
    // Also the HTTPS server, which accepts the login and the registration,
    // and "cloud.conf" pointing at it and at the broker.
    bool startCloud(const QString &reachabilityHost);
    // Test mains end with _exit: call it from cleanupTestCase.
    void shutDown();
    QString error() const { return mError; }

    // What wpa_cli's status query answers from now on.
    void setLink(const QString &state, const QString &address);

    // The broker's log lines of connections made to it so far, and of the
    // panel's session ending with a DISCONNECT.
    int brokerConnections() const;
    int sessionDisconnects() const;

    TempWorkDir work;
    FakePrograms fakes;
    TestCertificates certs;
    MosquittoBroker broker;
    std::unique_ptr<HttpsServer> server;

private:
    bool fail(const QString &error);

    QString mError;
};

#endif // BRINGUPRIG_H
