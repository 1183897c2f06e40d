#ifndef MQTTPEER_H
#define MQTTPEER_H

// The other end of the panel's MQTT session in tests: a libmosquitto client
// with its own network thread that publishes requests and collects what
// arrives on its subscriptions, each message with its arrival time.
//
// Waits spin the calling thread's event loop, so the panel's objects in the
// same thread keep working meanwhile.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>

struct mosquitto;
struct mosquitto_message;

class MqttPeer
{
public:
    struct Message
    {
        QString topic;
        QByteArray payload;
        int qos = 0;
        bool retain = false;
        qint64 arrivalNs = 0; // steady clock
    };

    explicit MqttPeer(const QString &clientId);
    ~MqttPeer();
    MqttPeer(const MqttPeer &) = delete;
    MqttPeer &operator=(const MqttPeer &) = delete;

    // Connects and waits for the broker's answer; false when refused or
    // unreachable.
    bool connectTo(const QString &host, quint16 port, const QString &userName,
                   const QString &password, int timeoutMs = 15000);
    // Subscribes at QoS 0 and waits for the broker's acknowledgement.
    bool subscribe(const QString &filter, int timeoutMs = 15000);
    // Publishes not retained, at QoS 0 unless asked otherwise.
    bool publish(const QString &topic, const QByteArray &payload, int qos = 0);
    void disconnect();

    // Called on the peer's network thread after each message is stored, so
    // that a caller can wake its event loop instead of polling.
    void setMessageHook(std::function<void()> hook);

    QList<Message> messages() const;
    void clear();
    bool waitForMessages(int count, int timeoutMs = 15000) const;

    // The steady clock in nanoseconds, as arrivalNs counts it.
    static qint64 now();

private:
    static void onConnect(struct mosquitto *, void *obj, int rc);
    static void onSubscribe(struct mosquitto *, void *obj, int mid, int, const int *);
    static void onMessage(struct mosquitto *, void *obj, const struct mosquitto_message *msg);

    struct mosquitto *mMosq = nullptr;
    bool mLoopStarted = false;
    std::atomic<int> mConnack{-1};
    std::atomic<int> mLastSubAck{0};
    mutable QMutex mLock;
    QList<Message> mMessages;
    std::function<void()> mHook;
};

#endif // MQTTPEER_H
