#ifndef HTTPSSERVER_H
#define HTTPSSERVER_H

// An HTTPS server on 127.0.0.1 in the test's own thread: QTcpServer with
// QSslSocket, serving a certificate and key from files (see
// TestCertificates). It records every request whole (method, path, headers
// in order, body) and answers each with what the test's responder returns,
// one request per connection. A responder may also leave a request hanging,
// unanswered, until the client gives up.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

#include <functional>

class HttpsServer : public QTcpServer
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers; // in the order sent
        QByteArray body;

        // The value of a header, the name compared without letter case; a
        // null array when the request has none.
        QByteArray header(const QByteArray &name) const;
        int headerCount(const QByteArray &name) const;
    };
    struct Response
    {
        int status = 200;
        QByteArray body;
        bool hang = false; // never answer
    };
    using Responder = std::function<Response(const Request &)>;

    HttpsServer(const QString &certificateFile, const QString &keyFile,
                QObject *parent = nullptr);

    // Listens on a free port of 127.0.0.1.
    bool listenLocal();
    void setResponder(Responder responder) { mResponder = std::move(responder); }

    QList<Request> requests() const { return mRequests; }
    bool waitForRequests(int count, int timeoutMs = 15000) const;
    // Connections whose TLS handshake completed, and those whose did not.
    int encryptedConnections() const { return mEncrypted; }
    int failedHandshakes() const { return mFailedHandshakes; }
    bool waitForFailedHandshakes(int count, int timeoutMs = 15000) const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void readFrom(class QSslSocket *socket);

    QSslCertificate mCertificate;
    QSslKey mKey;
    Responder mResponder;
    QList<Request> mRequests;
    int mEncrypted = 0;
    int mFailedHandshakes = 0;
};

#endif // HTTPSSERVER_H
