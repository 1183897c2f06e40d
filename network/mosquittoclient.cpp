#include "network/mosquittoclient.h"

#include "network/logthrottle.h"

#include <QDebug>
#include <QMetaObject>
#include <QRandomGenerator>

#include <mosquitto.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// A burst of drops is logged when the queue runs empty, or after this many.
const int kDropsPerLogLine = 1000;

// How long one turn of the network loop may wait for the socket; a stop
// request is seen within this time (messages to send wake it at once).
const int kLoopTimeoutMs = 100;
// Turns the loop may take to send the DISCONNECT once a stop is asked for.
const int kDrainTurns = 10;

void initLibraryOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QString errorText(int rc)
{
    return QString::fromUtf8(mosquitto_strerror(rc));
}

} // namespace

class MosquittoClient::Session
{
public:
    Session(MosquittoClient *owner, quint64 id, const QString &host, quint16 port,
            const QString &userName, const QString &password)
        : mOwner(owner)
        , mId(id)
        , mHost(host.toUtf8())
        , mPort(port)
    {
        mMosq = mosquitto_new(MosquittoClient::clientId().toLatin1().constData(), true, this);
        if (!mMosq)
            return;
        mosquitto_int_option(mMosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        // This thread and the session's worker both use the handle; the
        // worker alone runs the loop, which then also does every write.
        mosquitto_threaded_set(mMosq, true);
        const QByteArray user = userName.toUtf8();
        const QByteArray pass = password.toUtf8();
        mosquitto_username_pw_set(mMosq, user.isEmpty() ? nullptr : user.constData(),
                                  pass.isEmpty() ? nullptr : pass.constData());
        mosquitto_connect_callback_set(mMosq, &Session::onConnect);
        mosquitto_message_callback_set(mMosq, &Session::onMessage);
    }

    ~Session()
    {
        requestStop();
        join();
        if (mMosq)
            mosquitto_destroy(mMosq);
    }

    quint64 id() const { return mId; }
    struct mosquitto *handle() const { return mMosq; }

    struct Waiting
    {
        QByteArray payload;
        QString topic;
    };
    // What the owner takes from the queue: the oldest message (if any),
    // whether more wait behind it, and the drops to log.
    struct Taken
    {
        bool hasMessage = false;
        Waiting message;
        bool more = false;
        int dropped = 0;
        int tooLong = 0;
    };

    Taken takeWaiting()
    {
        std::lock_guard<std::mutex> lock(mWaitingLock);
        Taken taken;
        if (!mWaiting.empty()) {
            taken.hasMessage = true;
            taken.message = std::move(mWaiting.front());
            mWaiting.pop_front();
            mWaitingBytes -= taken.message.payload.size();
        }
        taken.more = !mWaiting.empty();
        mNotified = taken.more;
        // A flood that never lets the queue run empty is still logged.
        if (!taken.more || mDropped >= kDropsPerLogLine) {
            taken.dropped = mDropped;
            taken.tooLong = mTooLong;
            mDropped = 0;
            mTooLong = 0;
        }
        return taken;
    }

    void start()
    {
        if (!mMosq) {
            post(Event::Ended, QStringLiteral("mqtt client could not be created"));
            return;
        }
        mThread = std::thread([this] { run(); });
    }

    void requestStop() { mStop.store(true); }

    void join()
    {
        if (mThread.joinable())
            mThread.join();
    }

private:
    void run()
    {
        QString reason;
        int rc = mosquitto_connect(mMosq, mHost.constData(), mPort, kKeepAliveSeconds);
        if (rc != MOSQ_ERR_SUCCESS) {
            reason = QStringLiteral("mqtt connection failed: ") + errorText(rc);
        } else {
            bool disconnectSent = false;
            int drained = 0;
            for (;;) {
                if (mStop.load() && !disconnectSent) {
                    mosquitto_disconnect(mMosq);
                    disconnectSent = true;
                }
                rc = mosquitto_loop(mMosq, kLoopTimeoutMs, 1);
                if (mRefusal != 0) {
                    reason = QStringLiteral("mqtt connection refused: ")
                        + QString::fromUtf8(mosquitto_connack_string(mRefusal));
                    break;
                }
                if (rc != MOSQ_ERR_SUCCESS) {
                    if (!disconnectSent)
                        reason = QStringLiteral("mqtt connection lost: ") + errorText(rc);
                    break;
                }
                if (disconnectSent && ++drained > kDrainTurns)
                    break;
            }
        }
        post(Event::Ended, reason);
    }

    // Hands news to the owner's thread; events of one worker keep their order.
    void post(Event event, const QString &text = QString())
    {
        MosquittoClient *owner = mOwner;
        const quint64 id = mId;
        QMetaObject::invokeMethod(
            owner, [owner, id, event, text] { owner->onSessionEvent(id, event, text); },
            Qt::QueuedConnection);
    }

    static void onConnect(struct mosquitto *, void *obj, int rc)
    {
        auto *self = static_cast<Session *>(obj);
        if (rc == 0)
            self->post(Event::Connected);
        else
            self->mRefusal = rc;
    }

    static void onMessage(struct mosquitto *, void *obj, const struct mosquitto_message *msg)
    {
        static_cast<Session *>(obj)->enqueue(msg);
    }

    // Worker thread: queues the message within the bounds and tells the
    // owner once until it has emptied the queue.
    void enqueue(const struct mosquitto_message *msg)
    {
        std::lock_guard<std::mutex> lock(mWaitingLock);
        if (msg->payloadlen > MosquittoClient::kMaxPayloadBytes) {
            ++mDropped;
            ++mTooLong;
        } else {
            mWaiting.push_back(Waiting{
                    QByteArray(static_cast<const char *>(msg->payload), msg->payloadlen),
                    QString::fromUtf8(msg->topic)});
            mWaitingBytes += msg->payloadlen;
            // Too many, or too many bytes: the longest goes (the oldest of
            // equally long ones, the new one included), so a flood of
            // messages longer than a request never pushes it out, however
            // short the flood's messages are.
            while (mWaiting.size() > 1
                   && (int(mWaiting.size()) > MosquittoClient::kMaxWaitingMessages
                       || mWaitingBytes > MosquittoClient::kMaxWaitingBytes)) {
                auto victim = mWaiting.begin();
                for (auto it = mWaiting.begin(); it != mWaiting.end(); ++it) {
                    if (it->payload.size() > victim->payload.size())
                        victim = it;
                }
                mWaitingBytes -= victim->payload.size();
                mWaiting.erase(victim);
                ++mDropped;
            }
        }
        if (!mNotified) {
            mNotified = true;
            post(Event::Message);
        }
    }

    MosquittoClient *const mOwner;
    const quint64 mId;
    const QByteArray mHost;
    const quint16 mPort;
    struct mosquitto *mMosq = nullptr;
    std::thread mThread;
    std::atomic<bool> mStop{false};
    int mRefusal = 0; // CONNACK code of a refused login; worker thread only

    // Received messages, shared by the worker and the owner's thread.
    std::mutex mWaitingLock;
    std::deque<Waiting> mWaiting;
    qint64 mWaitingBytes = 0;
    bool mNotified = false; // a Message event is on its way to the owner
    int mDropped = 0;       // this burst's drops, the too long ones included
    int mTooLong = 0;
};

MosquittoClient::MosquittoClient(QObject *parent)
    : QObject(parent)
{
    initLibraryOnce();
}

MosquittoClient::~MosquittoClient()
{
    // The sessions' destructors stop and join their workers.
    mSession.reset();
    mRetired.clear();
}

QString MosquittoClient::clientId()
{
    static const QString id = [] {
        quint32 words[4];
        QRandomGenerator::system()->fillRange(words);
        QString text;
        for (quint32 w : words)
            text += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
        return text;
    }();
    return id;
}

namespace {

// Valid UTF-8 of 1 to 65535 bytes without NUL, that the library's check of a
// topic name or of a filter accepts.
bool isValidTopic(const QString &topic, int (*check)(const char *, size_t))
{
    const QByteArray bytes = topic.toUtf8();
    return !bytes.isEmpty() && bytes.size() <= MosquittoClient::kMaxTopicBytes
        && !bytes.contains('\0') && QString::fromUtf8(bytes) == topic
        && mosquitto_validate_utf8(bytes.constData(), bytes.size()) == MOSQ_ERR_SUCCESS
        && check(bytes.constData(), size_t(bytes.size())) == MOSQ_ERR_SUCCESS;
}

} // namespace

bool MosquittoClient::isValidTopicName(const QString &topic)
{
    return isValidTopic(topic, &mosquitto_pub_topic_check2);
}

bool MosquittoClient::isValidTopicFilter(const QString &filter)
{
    return isValidTopic(filter, &mosquitto_sub_topic_check2);
}

void MosquittoClient::connectToHost(const QString &host, quint16 port, const QString &userName,
                                    const QString &password)
{
    if (mState != State::Disconnected)
        return;
    mState = State::Connecting;
    mSession = std::make_unique<Session>(this, mNextSessionId++, host, port, userName, password);
    mSession->start();
}

void MosquittoClient::disconnectFromHost()
{
    if (mState == State::Disconnected)
        return;
    if (mSession) {
        mSession->requestStop();
        mRetired.push_back(std::move(mSession));
    }
    mState = State::Disconnected;
    emit disconnected();
}

bool MosquittoClient::subscribe(const QString &filter, int qos)
{
    if (mState != State::Connected || !isValidTopicFilter(filter))
        return false;
    return mosquitto_subscribe(mSession->handle(), nullptr, filter.toUtf8().constData(), qos)
        == MOSQ_ERR_SUCCESS;
}

int MosquittoClient::publish(const QString &topic, const QByteArray &payload, int qos, bool retain)
{
    if (mState != State::Connected || !isValidTopicName(topic))
        return -1;
    int mid = 0;
    const int rc = mosquitto_publish(mSession->handle(), &mid, topic.toUtf8().constData(),
                                     payload.size(), payload.constData(), qos, retain);
    return rc == MOSQ_ERR_SUCCESS ? mid : -1;
}

void MosquittoClient::onSessionEvent(quint64 sessionId, Event event, const QString &text)
{
    if (!mSession || mSession->id() != sessionId) {
        // A session disconnected earlier: only its end matters, to free it.
        if (event == Event::Ended)
            reap(sessionId);
        return;
    }
    switch (event) {
    case Event::Connected:
        if (mState == State::Connecting) {
            mState = State::Connected;
            emit connected();
        }
        break;
    case Event::Message:
        deliverWaiting();
        break;
    case Event::Ended: {
        if (!text.isEmpty())
            qDebug().noquote() << text;
        std::unique_ptr<Session> done = std::move(mSession);
        done.reset(); // its worker has posted its last word; the join is short
        mState = State::Disconnected;
        emit disconnected();
        break;
    }
    }
}

void MosquittoClient::deliverWaiting()
{
    if (!mSession)
        return;
    const quint64 sessionId = mSession->id();
    Session::Taken taken = mSession->takeWaiting();
    if (taken.dropped > 0) {
        LogThrottle::line(LogThrottle::DroppedMqttMessages, taken.dropped)
                << QStringLiteral("mqtt messages dropped: %1, %2 of them longer than %3 bytes")
                           .arg(taken.dropped)
                           .arg(taken.tooLong)
                           .arg(kMaxPayloadBytes);
    }
    // The next one on a later turn, behind whatever else the loop has to do.
    if (taken.more) {
        QMetaObject::invokeMethod(
                this,
                [this, sessionId] {
                    if (mSession && mSession->id() == sessionId)
                        deliverWaiting();
                },
                Qt::QueuedConnection);
    }
    if (taken.hasMessage && mState == State::Connected)
        emit messageReceived(taken.message.payload, taken.message.topic);
}

void MosquittoClient::reap(quint64 sessionId)
{
    for (auto it = mRetired.begin(); it != mRetired.end(); ++it) {
        if ((*it)->id() == sessionId) {
            mRetired.erase(it);
            return;
        }
    }
}
