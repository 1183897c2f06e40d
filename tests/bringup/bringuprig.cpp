/*
 * Builds the fixture in two stages that share the members of the rig. start() has to succeed
 * before startCloud(), because the broker's port goes into "cloud.conf". Each step that fails
 * leaves through fail(), which keeps its text for error(), and what earlier steps made stays until
 * shutDown().
 */
#include "bringuprig.h"

#include "core/readwriteconfig.h"
#include "network/mosquittoclient.h"

#include <QFile>

bool BringUpRig::fail(const QString &error)
{
    mError = error;
    return false;
}

bool BringUpRig::start()
{
    if (!work.isValid() || !fakes.isValid())
        return fail(QStringLiteral("no temporary folders"));
    if (!work.writeDemoConfig())
        return fail(QStringLiteral("cannot write config.xml"));
    // The demo file is written first, so it is there when the settings instance is first asked for
    // by this name.
    ReadWriteConfig::GetInstance(QStringLiteral("config.xml"));
    fakes.install({QStringLiteral("wpa_cli"), QStringLiteral("dhcpcd")});
    // A status query made before a test sets its link gets an empty state and address.
    setLink(QString(), QString());
    if (!broker.start(QLatin1String(kUser), QLatin1String(kPassword)))
        return fail(broker.error());
    return true;
}

bool BringUpRig::startCloud(const QString &reachabilityHost)
{
    if (!certs.generate())
        return fail(certs.error());
    server = std::make_unique<HttpsServer>(certs.certificateFile(TestCertificates::Server),
                                           certs.keyFile(TestCertificates::Server));
    server->setResponder([](const HttpsServer::Request &request) {
        // Only the login path gets the token; the registration, like every other path, gets the
        // device answer with clientId "a0b1c2d3e4f5".
        const QByteArray body = request.path == kLoginPath
            ? QByteArray(R"({"type":"accessToken","tokenId":"T0k","scopeId":"ScOp1"})")
            : QByteArray(R"({"type":"device","clientId":")") + kIdentity + "\"}";
        return HttpsServer::Response{200, body, false};
    });
    if (!server->listenLocal())
        return fail(QStringLiteral("the HTTPS server does not listen"));
    // Built only after the server listens, since its port is not known earlier. Each arg() call
    // fills the lowest numbers left: broker port %1, user and password %2 and %3, server port %4,
    // CA file and host %5 and %6.
    const QByteArray conf =
        QStringLiteral("brokerhost=127.0.0.1\nbrokerport=%1\nusername=%2\npassword=%3\n"
                       "resthost=127.0.0.1\nrestport=%4\naccountscope=AbCdE123456\ncafile=%5\n"
                       "reachabilityhost=%6\n")
            .arg(broker.port())
            .arg(QLatin1String(kUser), QLatin1String(kPassword))
            .arg(server->serverPort())
            .arg(certs.caFile(), reachabilityHost)
            .toUtf8();
    // The file holds the broker password and ends up with mode 0600.
    if (!work.writeFile(QStringLiteral("cloud.conf"), conf)
        || !QFile::setPermissions(work.filePath(QStringLiteral("cloud.conf")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(QStringLiteral("cannot write cloud.conf"));
    return true;
}

void BringUpRig::shutDown()
{
    // Does nothing after start() alone, when the pointer is still empty.
    server.reset();
    broker.shutDown();
    certs.removeFiles();
}

void BringUpRig::setLink(const QString &state, const QString &address)
{
    // Every field is there, empty ones too: the Wi-Fi manager keeps the
    // last value of a field that an answer leaves out.
    fakes.answer(QStringLiteral("wpa_cli"), QStringLiteral("-iwlan0 status"),
                 QStringLiteral("wpa_state=%1\nip_address=%2\naddress=a0:b1:c2:d3:e4:f5\n")
                     .arg(state, address)
                     .toUtf8());
}

int BringUpRig::brokerConnections() const
{
    return broker.logCount(QStringLiteral("New connection from 127.0.0.1"));
}

int BringUpRig::sessionDisconnects() const
{
    // The client id keeps other clients out of the count.
    return broker.logCount(
        QStringLiteral("Client %1 disconnected.").arg(MosquittoClient::clientId()));
}
