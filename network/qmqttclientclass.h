#ifndef QMQTTCLIENTCLASS_H
#define QMQTTCLIENTCLASS_H

// The panel's MQTT session: connects and disconnects on the panel core's
// request, keeps the state text that the network bring-up reads
// ("disConnect", "connecting", "connected"), subscribes to the panel's topic
// tree "$EDC/vorna/" + device identity + "/panel/#" once connected, and
// answers every message that arrives there: one codec per message decodes
// it and carries out the request, and the reply the codec leaves is
// published at QoS 0, not retained (a request refused for its size gets no
// reply). Messages are handled one at a time in arrival order, each on a
// later turn of the event loop than its arrival; how many may wait, and how
// long one may be, is the MQTT client's bound.
//
// Nothing here reconnects: every end of a connection, a failed attempt
// included, brings the text back to "disConnect", and the bring-up decides
// when to connect again.
//
// Threads: lives in the GUI thread; the MQTT client's worker hands
// everything over queued.

#include "network/mosquittoclient.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class ComposeAndParseData;

class QMqttClientClass : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kStateDisconnected = "disConnect";
    static constexpr const char *kStateConnecting = "connecting";
    static constexpr const char *kStateConnected = "connected";

    using IdentitySource = std::function<QString()>;
    using CodecFactory = std::function<std::unique_ptr<ComposeAndParseData>()>;

    // No parent: made once by the MQTT coordinator and never freed.
    QMqttClientClass();
    ~QMqttClientClass() override;

    // "$EDC/vorna/" + identity + "/panel/#".
    static QString panelTopicFilter(const QString &identity);

    // Where the device identity comes from; the coordinator hands over the
    // Wi-Fi manager's (the MAC address without colons). None: empty.
    void setIdentitySource(IdentitySource source) { mIdentity = std::move(source); }
    // How each message's codec is made: one on the panel's singletons unless
    // a test says otherwise.
    void setCodecFactory(CodecFactory factory) { mCodecFactory = std::move(factory); }

    // The state text the panel core reads.
    QString connectState() const { return m_connectState; }
    MosquittoClient::State clientState() const { return m_client->state(); }

    // Only while the client is disconnected: the text becomes "connecting"
    // and the client connects over plain TCP with its defaults.
    void doConnectQMqtt(const QString &host, int port, const QString &user,
                        const QString &password);
    // Only while connected: the text becomes "disConnect" and the client
    // disconnects.
    void doDisConnectQMqtt();
    // Whenever the client is not disconnected (connecting included).
    void dropConnection();
    // Only while connected: subscribes at QoS 0.
    void doSubscribeTopic(const QString &filter);
    // Only while connected: publishes at QoS 0, not retained. A topic that
    // is no valid topic name is refused and logged, and nothing is sent.
    void doPublishTopic(const QString &topic, const QByteArray &message);

signals:
    void doParseDataSignal(const QByteArray &message, const QString &topic);

private slots:
    void doReceiveMessage(const QByteArray &message, const QString &topic);
    void doParseDataSlot(const QByteArray &message, const QString &topic);
    void doQMqttConnectedWork();
    void doDisConnectWork();

private:
    MosquittoClient *m_client;
    QString m_connectState;
    IdentitySource mIdentity;
    CodecFactory mCodecFactory;
};

#endif // QMQTTCLIENTCLASS_H
