#include "network/udpserverthread.h"

#include "core/readwriteconfig.h"
#include "network/panelinfo.h"
#include "network/qtenetworkmanager.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTimer>
#include <QUdpSocket>

UDPServerThread::UDPServerThread(QObject *parent)
    : QObject(parent)
    , mConfig(ReadWriteConfig::GetInstance())
    , mNetManager(QTENetworkManager::Instance())
{
    qDebug() << "==========UDPServer===========";
}

void UDPServerThread::run()
{
    mReplyTimer = new QTimer(this);
    mReplyTimer->setSingleShot(true);
    connect(mReplyTimer, &QTimer::timeout, this, &UDPServerThread::sendReply);
    // Queued into this thread: the manager reports from its own.
    connect(mNetManager, &QTENetworkManager::sigStatusChanged, this,
            &UDPServerThread::onWifiStatus);

    mUdpSocket = new QUdpSocket(this);
    if (!mUdpSocket->bind(QHostAddress(QHostAddress::AnyIPv4), kListenPort,
                          QUdpSocket::ShareAddress)) {
        // Discovery stays dead until the program restarts; say so once.
        qDebug().noquote() << QStringLiteral("UDPServer: cannot bind port %1: %2")
                                        .arg(kListenPort)
                                        .arg(mUdpSocket->errorString());
        return;
    }
    connect(mUdpSocket, &QUdpSocket::readyRead, this,
            &UDPServerThread::onServerProcessPengingDatagram, Qt::DirectConnection);
}

void UDPServerThread::onServerProcessPengingDatagram()
{
    bool received = false;
    for (int i = 0; i < kDatagramsPerTurn && mUdpSocket->hasPendingDatagrams(); ++i) {
        // The request is taken whatever it holds: an empty datagram or one
        // that is no JSON is answered like any other.
        QByteArray request(int(qMax<qint64>(0, mUdpSocket->pendingDatagramSize())), '\0');
        mUdpSocket->readDatagram(request.data(), request.size());
        received = true;
    }
    // Datagrams left over raise the socket's notification again on the next
    // turn of the loop, after the reply timer has had its chance.
    if (!received || mReplyTimer->isActive())
        return;
    const qint64 since = mLastReply.isValid() ? mLastReply.elapsed() : kMinReplyIntervalMs;
    if (since >= kMinReplyIntervalMs)
        sendReply();
    else
        mReplyTimer->start(int(kMinReplyIntervalMs - since));
}

void UDPServerThread::sendReply()
{
    mLastReply.start();
    const qint64 ret = mUdpSocket->writeDatagram(doCreateJson(), QHostAddress(QHostAddress::Broadcast),
                                                 kReplyPort);
    if (ret < 0)
        qDebug() << "ret = " << ret;
}

QString UDPServerThread::getIp()
{
    QString ip;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        if (interface.name() != QLatin1String(QTENetworkManager::kInterface))
            continue;
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                ip = entry.ip().toString();
        }
    }
    if (ip.isEmpty())
        ip = mNetManager->doGetCurIpAddress();
    return ip;
}

QString UDPServerThread::deviceIdentity()
{
    // An empty identity (no answer from wpa_cli yet) is asked again.
    if (mIdentity.isEmpty())
        mIdentity = mNetManager->doGetCurMacAddress();
    return mIdentity;
}

void UDPServerThread::onWifiStatus(const QString &status)
{
    if (status != mWifiStatus)
        mIdentity.clear();
    mWifiStatus = status;
}

QByteArray UDPServerThread::doCreateJson()
{
    return PanelInfo::current(getIp(), deviceIdentity(), mConfig).toJson();
}
