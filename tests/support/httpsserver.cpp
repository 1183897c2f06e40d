/*
 * Takes each incoming connection, wraps it in a server-side TLS socket and gathers its bytes until
 * one whole HTTP request is there, then records the request and writes back what the responder
 * returns. All of it runs by signals in the server's thread, so the request list and counters have
 * no lock, and the waits work by spinning that thread's event loop.
 */
#include "httpsserver.h"

#include <QFile>
#include <QHostAddress>
#include <QSslSocket>
#include <QTest>

namespace {

// An unreadable file gives an empty array, which leaves the certificate or key null, so
// listenLocal() returns false.
QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Bytes of one request collected per connection.
const char kBufferProperty[] = "httpsServerBuffer";

} // namespace

QByteArray HttpsServer::Request::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.toLower() == name.toLower())
            return h.second;
    }
    return QByteArray();
}

int HttpsServer::Request::headerCount(const QByteArray &name) const
{
    int n = 0;
    for (const auto &h : headers)
        n += h.first.toLower() == name.toLower() ? 1 : 0;
    return n;
}

// The key must be an EC key in PEM form; an RSA key would be null here. Until setResponder() is
// called, each request gets a 404.
HttpsServer::HttpsServer(const QString &certificateFile, const QString &keyFile, QObject *parent)
    : QTcpServer(parent)
    , mCertificate(readAll(certificateFile), QSsl::Pem)
    , mKey(readAll(keyFile), QSsl::Ec, QSsl::Pem)
    , mResponder([](const Request &) { return Response{404, QByteArray(), false}; })
{
}

bool HttpsServer::listenLocal()
{
    return !mCertificate.isNull() && !mKey.isNull() && listen(QHostAddress::LocalHost, 0);
}

bool HttpsServer::waitForRequests(int count, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return mRequests.size() >= count; }, timeoutMs);
}

bool HttpsServer::waitForFailedHandshakes(int count, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return mFailedHandshakes >= count; }, timeoutMs);
}

void HttpsServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Certificate and key have to be set before startServerEncryption(), as the handshake uses
    // them.
    socket->setLocalCertificate(mCertificate);
    socket->setPrivateKey(mKey);
    socket->setProtocol(QSsl::TlsV1_2OrLater);
    connect(socket, &QSslSocket::encrypted, this, [this] { ++mEncrypted; });
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { readFrom(socket); });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QAbstractSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError) {
                // Errors after the handshake, such as the client closing the connection, are not
                // counted as failures.
                if (!socket->isEncrypted())
                    ++mFailedHandshakes;
                socket->deleteLater();
            });
    socket->startServerEncryption();
}

void HttpsServer::readFrom(QSslSocket *socket)
{
    // A request may arrive in several pieces, so the bytes so far stay with the socket between
    // calls.
    QByteArray buffer = socket->property(kBufferProperty).toByteArray() + socket->readAll();
    socket->setProperty(kBufferProperty, buffer);
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    Request request;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    request.path = start.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    // Without this header the value is 0, and the request is complete once its headers are.
    const int length = request.header("Content-Length").toInt();
    // With the blank line found at 100 and a length of 20, 124 bytes are needed; until then the
    // next call parses the buffer again.
    if (buffer.size() < end + 4 + length)
        return;
    request.body = buffer.mid(end + 4, length);
    socket->setProperty(kBufferProperty, QByteArray());
    mRequests.append(request);

    const Response response = mResponder(request);
    // The request is already recorded, so waitForRequests() counts it too.
    if (response.hang)
        return;
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + reasonPhrase(response.status) + "\r\n";
    answer += "Content-Type: application/json\r\n";
    answer += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    answer += "Connection: close\r\n\r\n";
    answer += response.body;
    socket->write(answer);
    // Closes only after the pending answer has been written out.
    socket->disconnectFromHost();
}
