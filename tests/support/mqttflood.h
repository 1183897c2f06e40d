#ifndef MQTTFLOOD_H
#define MQTTFLOOD_H

// A client that publishes one message over and over, at QoS 0, as fast as
// the broker takes it: a thread of its own writes MQTT 3.1.1 packets to a
// bare blocking socket, so the broker's reading alone sets the pace and the
// flood's own memory stays the size of one packet (a library client would
// queue whatever the broker has not read yet).

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

class MqttFlood
{
public:
    MqttFlood() = default;
    // Stops the flood.
    ~MqttFlood();
    MqttFlood(const MqttFlood &) = delete;
    MqttFlood &operator=(const MqttFlood &) = delete;

    // Connects to the broker on 127.0.0.1 and waits for its CONNACK; then
    // the thread publishes the message on the topic until stop(). False,
    // with error(), when the broker can't be reached or refuses the login.
    bool start(quint16 port, const QString &clientId, const QString &userName,
               const QString &password, const QString &topic, const QByteArray &message);
    // Ends the thread, sends DISCONNECT and closes the socket.
    void stop();

    // Messages written to the socket so far.
    qint64 sent() const { return mSent.load(); }
    QString error() const { return mError; }

private:
    void run(const QByteArray &packet);

    int mSocket = -1;
    std::thread mThread;
    std::atomic<bool> mStop{false};
    std::atomic<qint64> mSent{0};
    QString mError;
};

#endif // MQTTFLOOD_H
