/*
 * Builds the JSON bodies of a login and a device registration, posts them over HTTPS and turns
 * each answer into one signal. The setters only store what the two request calls send later, so
 * the settings and the matching parameters must be in place first. Both requests go out through
 * post(), which tags them with their kind; replyFinished() reads that tag back to choose how the
 * answer is judged. An accepted login emits the scope and token that setDeviceParams() takes for
 * the registration.
 */
#include "network/loginnetworkmanager.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QTimer>
#include <QUrl>

namespace {

const char kLoginPath[] = "/wapi/v1/authentication/user";
const char kApiPrefix[] = "/wapi/v1/";
const char kDevicesPath[] = "/devices";
const char kJson[] = "application/json";
const char kBearer[] = "Bearer ";

const char kTypeAccessToken[] = "accessToken";
const char kTypeDevice[] = "device";
const char kTypeException[] = "kapuaExceptionInfo";

// The request an answer belongs to travels with the request.
const QNetworkRequest::Attribute kKindAttribute = QNetworkRequest::User;

// A missing member, a number and a null all come back as an empty string, so callers can test with
// isEmpty() alone.
QString stringMember(const QJsonObject &object, const char *key)
{
    const QJsonValue v = object.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

// valueToKey() returns null for a value the enum does not name; the bare number is logged then.
QString errorName(QNetworkReply::NetworkError error)
{
    const QMetaEnum e = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    const char *key = e.valueToKey(error);
    return key ? QString::fromLatin1(key) : QString::number(int(error));
}

} // namespace

LoginNetworkManager::LoginNetworkManager(QObject *parent)
    : QNetworkAccessManager(parent)
    , mSslConfig(QSslConfiguration::defaultConfiguration())
{
    mSslConfig.setPeerVerifyMode(QSslSocket::VerifyPeer);
    mSslConfig.setProtocol(QSsl::TlsV1_2OrLater);
    // The manager emits finished for aborted replies too, so this one connection serves both
    // requests and their timeouts.
    connect(this, &QNetworkAccessManager::finished, this, &LoginNetworkManager::replyFinished);
}

void LoginNetworkManager::setCloudSettings(const CloudSettings &settings)
{
    mRestHost = settings.restHost;
    mRestPort = settings.restPort;
    mAccountScope = settings.accountScope;
    if (settings.caFile.isEmpty())
        return;
    QFile file(settings.caFile);
    // A file that can't be opened and one without PEM certificates both give an empty list, so one
    // check covers them. Host, port and scope are already stored by then and stay in force.
    const QList<QSslCertificate> extra = file.open(QIODevice::ReadOnly)
        ? QSslCertificate::fromData(file.readAll(), QSsl::Pem)
        : QList<QSslCertificate>();
    if (extra.isEmpty()) {
        qDebug() << "Cloud settings: cafile holds no readable certificate";
        return;
    }
    // Setting a list replaces the system's certificates, so they go in too.
    mSslConfig.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
}

QString LoginNetworkManager::modelId()
{
    return QStringLiteral("面板");
}

QString LoginNetworkManager::jsonStringContents(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

// Unescaped, a quote in either value would end its JSON string early: the user a"b is sent as
// a\"b.
void LoginNetworkManager::setUserParams(const QString &user, const QString &password)
{
    mLoginBody = QLatin1String("{\"username\": \"") + jsonStringContents(user)
        + QLatin1String("\",\"password\": \"") + jsonStringContents(password)
        + QLatin1String("\"}");
}

void LoginNetworkManager::setDeviceParams(const QString &clientId, const QString &modelId,
                                          const QString &scopeId, const QString &tokenId)
{
    Q_UNUSED(modelId) // the platform knows the panel only as this model
    mRegisterBody = QLatin1String("{\"clientId\": \"") + jsonStringContents(clientId)
        + QLatin1String("\",\"serialNumber\": \"123456\",\"modelId\":\"")
        + jsonStringContents(LoginNetworkManager::modelId())
        + QLatin1String("\",\"status\": \"ENABLED\",\"scopeId\": \"") + jsonStringContents(scopeId)
        + QLatin1String("\"}");
    // The token goes into a header, not into JSON, so it is not escaped.
    mAuthorization = QLatin1String(kBearer) + tokenId;
}

void LoginNetworkManager::doLoginRequrest()
{
    post(Request::Login, QLatin1String(kLoginPath), mLoginBody, false);
}

// The path takes the account scope of the settings, while the body carries the scope id given to
// setDeviceParams(). Account scope "abc" gives /wapi/v1/abc/devices.
void LoginNetworkManager::doRegisterDeviceRequrest()
{
    post(Request::Registration,
         QLatin1String(kApiPrefix) + mAccountScope + QLatin1String(kDevicesPath), mRegisterBody,
         true);
}

void LoginNetworkManager::post(Request kind, const QString &path, const QString &body,
                               bool authorized)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(mRestHost);
    // Without setPort() the URL carries no port, and Qt connects to 443, the https default.
    if (mRestPort != CloudSettings::kDefaultRestPort)
        url.setPort(mRestPort);
    url.setPath(path);

    // Encoded before the headers are set because Content-Length counts bytes, not characters: the
    // model id has 2 characters but takes 6 bytes in UTF-8.
    const QByteArray bytes = body.toUtf8();
    QNetworkRequest request(url);
    request.setSslConfiguration(mSslConfig);
    // The attribute stays with the local request object and is not sent to the server.
    request.setAttribute(kKindAttribute, int(kind));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(kJson));
    if (authorized)
        request.setRawHeader("Accept", kJson);
    request.setHeader(QNetworkRequest::ContentLengthHeader, bytes.size());
    if (authorized)
        request.setRawHeader("Authorization", mAuthorization.toUtf8());

    // Qualified because this class's own post() hides the overloads of the base class.
    QNetworkReply *reply = QNetworkAccessManager::post(request, bytes);
    // A request that has not ended by then is abandoned; abort() finishes the
    // reply with an error, so it is answered like any failed transfer.
    QTimer::singleShot(mTimeoutMs, reply, [reply] {
        // The reply is also the timer's context, so once it is deleted this never runs and the
        // captured pointer can't dangle. A reply that has finished but still awaits deletion is
        // left alone.
        if (reply->isRunning())
            reply->abort();
    });
}

void LoginNetworkManager::replyFinished(QNetworkReply *reply)
{
    const auto kind = Request(reply->request().attribute(kKindAttribute).toInt());
    // An aborted reply is closed and has nothing to read.
    const QByteArray answer = reply->isOpen() ? reply->readAll() : QByteArray();
    if (reply->error() != QNetworkReply::NoError)
        qDebug().noquote() << (kind == Request::Login ? "cloud login request:"
                                                      : "cloud registration request:")
                           << errorName(reply->error());
    // The reply may still be in use by the signal that led here, so it is deleted only from the
    // event loop. Its contents have been copied into answer.
    reply->deleteLater();

    // Empty or malformed text parses to a null document, whose object is empty. Every member is
    // then an empty string, so a timed-out request ends in onFail() with no text. The network
    // error itself is only logged, because an HTTP error status can still come with a JSON
    // message.
    const QJsonObject object = QJsonDocument::fromJson(answer).object();
    const QString scopeId = stringMember(object, "scopeId");
    const QString tokenId = stringMember(object, "tokenId");
    const QString type = stringMember(object, "type");
    const QString clientId = stringMember(object, "clientId");
    const QString message = stringMember(object, "message");

    // Only the login hands out a token, and only the registration can
    // register the panel: whatever else either answer says is a failure.
    if (kind == Request::Login) {
        // All three must hold: a token without a scope id would leave the registration incomplete.
        if (!tokenId.isEmpty() && !scopeId.isEmpty() && type == QLatin1String(kTypeAccessToken))
            emit doRegisterDevice(scopeId, tokenId);
        else
            emit onFail(message);
        return;
    }
    if (type == QLatin1String(kTypeDevice))
        emit onSuccess(clientId);
    else if (type == QLatin1String(kTypeException))
        emit onSuccess(message);
    else
        emit onFail(message);
}
