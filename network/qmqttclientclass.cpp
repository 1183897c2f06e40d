#include "network/qmqttclientclass.h"

#include "network/composeandparsedata.h"

#include <QDebug>

namespace {

const int kQos = 0;

} // namespace

QMqttClientClass::QMqttClientClass()
    : QObject(nullptr)
    , m_client(new MosquittoClient(this))
    , m_connectState(QLatin1String(kStateDisconnected))
    , mIdentity([] { return QString(); })
    , mCodecFactory([] { return std::make_unique<ComposeAndParseData>(); })
{
    connect(m_client, &MosquittoClient::connected, this, &QMqttClientClass::doQMqttConnectedWork);
    connect(m_client, &MosquittoClient::disconnected, this, &QMqttClientClass::doDisConnectWork);
    connect(m_client, &MosquittoClient::messageReceived, this,
            &QMqttClientClass::doReceiveMessage);
    // The client's notification returns at once; the message is decoded on a
    // later turn of the event loop.
    connect(this, &QMqttClientClass::doParseDataSignal, this, &QMqttClientClass::doParseDataSlot,
            Qt::QueuedConnection);
}

QMqttClientClass::~QMqttClientClass() = default;

QString QMqttClientClass::panelTopicFilter(const QString &identity)
{
    // Every request topic the codec reads, whatever follows the panel level.
    return QLatin1String(ComposeAndParseData::kTopicRoot) + identity
        + QLatin1String(ComposeAndParseData::kPanelLevel) + QLatin1Char('#');
}

void QMqttClientClass::doConnectQMqtt(const QString &host, int port, const QString &user,
                                      const QString &password)
{
    if (m_client->state() != MosquittoClient::State::Disconnected)
        return;
    m_connectState = QLatin1String(kStateConnecting);
    m_client->connectToHost(host, quint16(port), user, password);
}

void QMqttClientClass::doDisConnectQMqtt()
{
    if (m_client->state() != MosquittoClient::State::Connected)
        return;
    m_connectState = QLatin1String(kStateDisconnected);
    m_client->disconnectFromHost();
}

void QMqttClientClass::dropConnection()
{
    if (m_client->state() == MosquittoClient::State::Disconnected)
        return;
    m_connectState = QLatin1String(kStateDisconnected);
    m_client->disconnectFromHost();
}

void QMqttClientClass::doSubscribeTopic(const QString &filter)
{
    if (m_client->state() != MosquittoClient::State::Connected)
        return;
    qDebug().noquote() << QStringLiteral("subscribe topic:") + filter;
    if (!m_client->subscribe(filter, kQos))
        qDebug() << "Error: Could not subscribe. Is there a valid connection?";
}

void QMqttClientClass::doPublishTopic(const QString &topic, const QByteArray &message)
{
    if (m_client->state() != MosquittoClient::State::Connected)
        return;
    // The client refuses a topic that is empty, holds a wildcard or a NUL,
    // or is too long: the reply topic is made of what the requester sent.
    if (m_client->publish(topic, message, kQos, false) == -1)
        qDebug() << "Error: Could not publish message";
}

void QMqttClientClass::doReceiveMessage(const QByteArray &message, const QString &topic)
{
    emit doParseDataSignal(message, topic);
}

void QMqttClientClass::doParseDataSlot(const QByteArray &message, const QString &topic)
{
    qDebug() << "mqtt recv=======================";
    std::unique_ptr<ComposeAndParseData> codec = mCodecFactory();
    codec->doParseData(message, topic);
    // A request refused for its size has been logged and gets no reply.
    if (!codec->replyRefused())
        doPublishTopic(codec->replyTopic(), codec->replyPayload());
}

void QMqttClientClass::doQMqttConnectedWork()
{
    m_connectState = QLatin1String(kStateConnected);
    qDebug() << "===========mqtt connected============";
    doSubscribeTopic(panelTopicFilter(mIdentity()));
}

void QMqttClientClass::doDisConnectWork()
{
    qDebug() << "mqtt disConnect.............";
    m_connectState = QLatin1String(kStateDisconnected);
}
