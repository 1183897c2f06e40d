#include "network/udpserverthread.h"

#include "core/readwriteconfig.h"
#include "network/panelinfo.h"
#include "network/qtenetworkmanager.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkInterface>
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
    while (mUdpSocket->hasPendingDatagrams()) {
        // The request is taken whatever it holds: an empty datagram or one
        // that is no JSON is answered like any other.
        QByteArray request(int(qMax<qint64>(0, mUdpSocket->pendingDatagramSize())), '\0');
        QHostAddress sender;
        quint16 senderPort = 0;
        mUdpSocket->readDatagram(request.data(), request.size(), &sender, &senderPort);

        const qint64 ret = mUdpSocket->writeDatagram(
            doCreateJson(), QHostAddress(QHostAddress::Broadcast), kReplyPort);
        if (ret < 0)
            qDebug() << "ret = " << ret;
    }
}

QString UDPServerThread::getIp()
{
    QString ip;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        if (interface.name() != QLatin1String(kInterface))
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

QByteArray UDPServerThread::doCreateJson()
{
    return PanelInfo::current(getIp(), mNetManager, mConfig).toJson();
}
