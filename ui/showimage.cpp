/*
 * Turns the panel's address, device id, registration and binding into a QR image that QML can
 * show. The timer and a Wi-Fi change to the completed state both end in doGetIP, which compares
 * the network manager's values with those of the last image. On a difference it stores them, then
 * passes JSON text through createQRCode and sendimage to the provider.
 */
#include "ui/showimage.h"

#include "core/readwriteconfig.h"
#include "network/panelinfo.h"
#include "network/qtenetworkmanager.h"
#include "ui/imageprovider.h"

#include <QDebug>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTimer>

#include <qrencode.h>

#include <memory>

namespace {

const char kCompleted[] = "COMPLETED";
const char kStartIp[] = "127.0.0.1";

// The library allocates the code, so it must go back through QRcode_free, not delete.
struct QRcodeFree
{
    void operator()(QRcode *code) const { QRcode_free(code); }
};

} // namespace

ShowImage::ShowImage(QObject *parent, int ipPollMs, QTENetworkManager *network)
    : QObject(parent)
    , mProvider(new ImageProvider())
    , mConfig(ReadWriteConfig::GetInstance())
    , mNetManager(network ? network : QTENetworkManager::Instance())
    , mIpTimer(new QTimer(this))
    , mLastIp(QString::fromLatin1(kStartIp))
{
    connect(mIpTimer, &QTimer::timeout, this, &ShowImage::doGetIP);
    connect(mNetManager, &QTENetworkManager::sigStatusChanged, this,
            &ShowImage::onNetWorkOnlineStates);
    // The first timeout comes one full interval after this call; a completed status can fill the
    // image sooner.
    mIpTimer->start(ipPollMs);
}

void ShowImage::publish(QQmlEngine *engine)
{
    engine->rootContext()->setContextProperty(QLatin1String(kContextProperty), this);
    // The engine owns the provider from here, while sendimage keeps using the raw pointer, so the
    // engine must outlive the polling.
    engine->addImageProvider(QLatin1String(kProviderId), mProvider);
}

QString ShowImage::getIp()
{
    return mNetManager->lastIpAddress();
}

QString ShowImage::doCreateJson(const QString &ip)
{
    PanelInfo info;
    info.ip = ip;
    info.deviceId = mLastDeviceId;
    info.isRegister = mConfig->getRegisterStates();
    info.isBound = mConfig->getBindStates();
    const QString json = QString::fromUtf8(info.toJson());
    qDebug().noquote() << QStringLiteral("strJson = ") + json;
    return json;
}

QImage ShowImage::createQRCode(const QString &text)
{
    if (text.isEmpty())
        return QImage();
    // The code carries the same bytes as the discovery reply: UTF-8, case
    // kept (the 8-bit mode does not upper-case as the alphanumeric one does).
    const QByteArray bytes = text.toUtf8();
    std::unique_ptr<QRcode, QRcodeFree> code(
        QRcode_encodeString(bytes.constData(), kMinimumVersion, QR_ECLEVEL_L, QR_MODE_8, 1));
    if (!code)
        return QImage();

    const int width = code->width;
    QImage image(width, width, QImage::Format_Indexed8);
    image.setColorTable({0xFFFFFFFFu, 0xFF000000u, 0xFF000000u});
    image.fill(0);
    for (int y = 0; y < width; ++y) {
        // Image rows are padded to four bytes, so 25 modules take 28 bytes; each row needs its own
        // scanLine.
        uchar *line = image.scanLine(y);
        for (int x = 0; x < width; ++x)
            line[x] = (code->data[y * width + x] & 1) ? 1 : 0;
    }
    // Version 2 has 25 modules, giving 8 pixels each; fast scaling adds no grey edges.
    return image.scaledToWidth(kImageSize, Qt::FastTransformation);
}

void ShowImage::sendimage(const QImage &image)
{
    mProvider->setImage(image);
}

void ShowImage::doGetIP()
{
    const QString ip = getIp();
    // The first image may come before the Wi-Fi manager's first status, when
    // the id is still unknown; a panel without a link keeps its empty
    // address, so the id's arrival makes a new image as well.
    const QString deviceId = mNetManager->lastMacAddress();
    if (ip == mLastIp && deviceId == mLastDeviceId)
        return;
    if (ip != mLastIp)
        qDebug().noquote() << QStringLiteral("ip = ") + ip + QStringLiteral(", localAddress = ")
                + mLastIp;
    mLastIp = ip;
    // Must be set before doCreateJson, which reads the id from this member.
    mLastDeviceId = deviceId;
    sendimage(createQRCode(doCreateJson(ip)));
}

void ShowImage::onNetWorkOnlineStates(const QString &isOnline)
{
    // A repeated status does not poll; an address that changes while the state stays the same is
    // picked up by the timer.
    if (isOnline == mLastStatus)
        return;
    qDebug().noquote() << QStringLiteral("ShowImage: networkStatus = ") + mLastStatus
            + QStringLiteral(", isOnline = ") + isOnline;
    mLastStatus = isOnline;
    if (isOnline == QLatin1String(kCompleted))
        doGetIP();
}
