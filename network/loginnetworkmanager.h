#ifndef LOGINNETWORKMANAGER_H
#define LOGINNETWORKMANAGER_H

// The panel's client of the cloud platform's HTTPS REST API: the user login,
// whose answer carries an access token and the account's scope id, and the
// device registration under the panel's device identity. Each answer is
// judged by its JSON text and becomes one of three signals; the MQTT
// coordinator owns the client and drives it (login, then registration).
//
// TLS: the system's trusted certificates plus those of the settings' CA file,
// the server's certificate always verified, TLS 1.2 or later. Each request is
// abandoned after kTransferTimeoutMs and then counts as failed, so repeated
// bring-ups can't pile up hung requests.
//
// Threads: lives in the GUI thread; requests are sent and answered there.

#include "network/cloudsettings.h"

#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QString>

class QNetworkReply;

class LoginNetworkManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    static constexpr int kTransferTimeoutMs = 30000;

    explicit LoginNetworkManager(QObject *parent = nullptr);

    // REST host, port, account scope and CA file; nothing else is kept.
    void setCloudSettings(const CloudSettings &settings);
    // Only for tests: a shorter limit per request.
    void setRequestTimeout(int ms) { mTimeoutMs = ms; }

    void setUserParams(const QString &user, const QString &password);
    // The body always names the model "面板", whatever modelId says.
    void setDeviceParams(const QString &clientId, const QString &modelId, const QString &scopeId,
                         const QString &tokenId);
    void doLoginRequrest();
    void doRegisterDeviceRequrest();

    // The model id of every registration.
    static QString modelId();
    // A value as the contents of a JSON string: quotes, backslashes and
    // control characters escaped, everything else as it is.
    static QString jsonStringContents(const QString &value);

signals:
    // Login accepted: the registration may follow with this scope and token.
    void doRegisterDevice(QString scopeId, QString tokenId);
    void onSuccess(QString str);
    void onFail(QString str);

private slots:
    void replyFinished(QNetworkReply *reply);

private:
    enum class Request { Login = 1, Registration = 2 };
    void post(Request kind, const QString &path, const QString &body, bool authorized);

    QSslConfiguration mSslConfig;
    QString mLoginBody;
    QString mRegisterBody;
    QString mAuthorization;

    QString mRestHost;
    quint16 mRestPort = CloudSettings::kDefaultRestPort;
    QString mAccountScope;
    int mTimeoutMs = kTransferTimeoutMs;
};

#endif // LOGINNETWORKMANAGER_H
