/*
 * Wraps a libmosquitto client whose callbacks run on the library's network thread while the public
 * calls run on the caller's. The two sides meet in the atomics mConnack and mLastSubAck, which
 * connectTo() and subscribe() poll, and in the message list and hook, which mLock guards.
 * connectTo() comes first, because it starts the network thread that delivers acknowledgements and
 * messages.
 */
#include "mqttpeer.h"

#include <QMutexLocker>
#include <QTest>

#include <mosquitto.h>

#include <chrono>
#include <mutex>

MqttPeer::MqttPeer(const QString &clientId)
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
    // The object's address comes back to the callbacks as `obj`, so the peer must stay where it is
    // until mosquitto_destroy().
    mMosq = mosquitto_new(clientId.toUtf8().constData(), true, this);
    mosquitto_int_option(mMosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(mMosq, &MqttPeer::onConnect);
    mosquitto_subscribe_callback_set(mMosq, &MqttPeer::onSubscribe);
    mosquitto_message_callback_set(mMosq, &MqttPeer::onMessage);
}

MqttPeer::~MqttPeer()
{
    disconnect();
    mosquitto_destroy(mMosq);
}

qint64 MqttPeer::now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool MqttPeer::connectTo(const QString &host, quint16 port, const QString &userName,
                         const QString &password, int timeoutMs)
{
    mosquitto_username_pw_set(mMosq, userName.toUtf8().constData(),
                              password.toUtf8().constData());
    // -1 stands for "no answer yet". It is set before connecting, so that the 0 of an earlier
    // connection isn't taken for the new answer.
    mConnack = -1;
    if (mosquitto_connect(mMosq, host.toUtf8().constData(), port, 60) != MOSQ_ERR_SUCCESS)
        return false;
    if (!mLoopStarted) {
        if (mosquitto_loop_start(mMosq) != MOSQ_ERR_SUCCESS)
            return false;
        mLoopStarted = true;
    }
    (void)QTest::qWaitFor([&] { return mConnack.load() >= 0; }, timeoutMs);
    // A timeout leaves -1 and a refusal gives a positive code, so this one test covers both and
    // the wait's own result isn't needed.
    return mConnack.load() == 0;
}

bool MqttPeer::subscribe(const QString &filter, int timeoutMs)
{
    int mid = 0;
    if (mosquitto_subscribe(mMosq, &mid, filter.toUtf8().constData(), 0) != MOSQ_ERR_SUCCESS)
        return false;
    // The acknowledgement may come before the wait begins; as its id is stored, it still counts.
    // With mid 3, a stored 3 or 4 ends the wait.
    return QTest::qWaitFor([&] { return mLastSubAck.load() >= mid; }, timeoutMs);
}

bool MqttPeer::publish(const QString &topic, const QByteArray &payload, int qos)
{
    return mosquitto_publish(mMosq, nullptr, topic.toUtf8().constData(), payload.size(),
                             payload.constData(), qos, false)
        == MOSQ_ERR_SUCCESS;
}

void MqttPeer::disconnect()
{
    if (!mLoopStarted)
        return;
    mosquitto_disconnect(mMosq);
    // Without force this waits for the network thread to end, which the disconnect before it
    // brings about. No callback runs after it, so the destructor can then free the client.
    mosquitto_loop_stop(mMosq, false);
    mLoopStarted = false;
}

QList<MqttPeer::Message> MqttPeer::messages() const
{
    QMutexLocker locker(&mLock);
    return mMessages;
}

void MqttPeer::setMessageHook(std::function<void()> hook)
{
    QMutexLocker locker(&mLock);
    mHook = std::move(hook);
}

void MqttPeer::clear()
{
    QMutexLocker locker(&mLock);
    mMessages.clear();
}

bool MqttPeer::waitForMessages(int count, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return messages().size() >= count; }, timeoutMs);
}

void MqttPeer::onConnect(struct mosquitto *, void *obj, int rc)
{
    static_cast<MqttPeer *>(obj)->mConnack = rc;
}

void MqttPeer::onSubscribe(struct mosquitto *, void *obj, int mid, int, const int *)
{
    static_cast<MqttPeer *>(obj)->mLastSubAck = mid;
}

void MqttPeer::onMessage(struct mosquitto *, void *obj, const struct mosquitto_message *msg)
{
    auto *self = static_cast<MqttPeer *>(obj);
    Message m;
    // Taken first, so that neither the conversions nor a wait for the lock adds to the arrival
    // time.
    m.arrivalNs = now();
    m.topic = QString::fromUtf8(msg->topic);
    // A deep copy, because the library frees the message once the callback returns.
    m.payload = QByteArray(static_cast<const char *>(msg->payload), msg->payloadlen);
    m.qos = msg->qos;
    m.retain = msg->retain;
    std::function<void()> hook;
    {
        QMutexLocker locker(&self->mLock);
        self->mMessages.append(m);
        // Copied under the lock but called after its release: the mutex isn't recursive, so a hook
        // that calls messages() would otherwise deadlock.
        hook = self->mHook;
    }
    if (hook)
        hook();
}
