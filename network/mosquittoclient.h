#ifndef MOSQUITTOCLIENT_H
#define MOSQUITTOCLIENT_H

// The panel's MQTT client over libmosquitto: connect, disconnect, subscribe,
// publish and the connection state, with connected, disconnected and message
// notifications on the thread that owns the client (the GUI thread).
//
// Each connection attempt is a session with its own library handle and its
// own worker thread, which connects (name lookup included, so the GUI thread
// never blocks) and then runs the library's network loop until the session
// ends. Nothing reconnects by itself: a refused login, an unreachable or
// unresolvable broker, a broker that goes away and a lost keep-alive all end
// the session, and the owner hears `disconnected`. What the worker learns is
// handed to the owner's thread queued, in the order it happened; news of a
// session that has been disconnected meanwhile is dropped.
//
// Received messages wait for the owner's thread in a bounded queue and are
// handed over one per turn of its event loop, oldest first, so a flood can
// neither fill the memory nor keep the touch screen from its turn. Past
// either bound, of messages or of bytes, the longest waiting message goes,
// the oldest of equally long ones (the one just arrived included). A
// request amid a flood of longer messages therefore keeps its place, however
// short the flood's messages are, and is handed over behind at most the
// bounds of them; amid a flood of messages as short as itself it is handed
// over only if the owner's thread takes it before the bound of newer ones
// has arrived, and a request longer than the flood's messages is the first
// to go. A message longer than any request is dropped as it arrives. Each
// burst of drops is logged once, with its count, when the queue runs empty
// (a flood that never lets it run empty, at least every 1000 drops).
//
// Client options: a random 32-hex-digit client id made once per process,
// keep-alive 60 s, clean session, MQTT 3.1.1, no will, plain TCP.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class MosquittoClient : public QObject
{
    Q_OBJECT
public:
    enum class State { Disconnected, Connecting, Connected };

    static constexpr int kKeepAliveSeconds = 60;
    // Longest topic name or filter, in UTF-8 bytes.
    static constexpr int kMaxTopicBytes = 65535;
    // Longest message payload taken; no request comes near it.
    static constexpr int kMaxPayloadBytes = 64 * 1024;
    // Most messages, and most payload bytes, waiting for the owner's thread.
    // A request's work grows with its length (the ids it lists), so the
    // bytes bound keeps the wait behind a flood of long requests short,
    // while many short requests at once (an app reading each item) all fit,
    // and so does the longest request with others behind it.
    static constexpr int kMaxWaitingMessages = 64;
    static constexpr int kMaxWaitingBytes = 2 * kMaxPayloadBytes;

    explicit MosquittoClient(QObject *parent = nullptr);
    // Ends every session and waits for its thread.
    ~MosquittoClient() override;

    // The client id of every connection of this process.
    static QString clientId();
    // A topic a message may be published on: not empty, no wildcard, no NUL,
    // valid UTF-8 of at most kMaxTopicBytes.
    static bool isValidTopicName(const QString &topic);
    static bool isValidTopicFilter(const QString &filter);

    State state() const { return mState; }

    // Starts a connection (state Connecting) unless one is under way.
    void connectToHost(const QString &host, quint16 port, const QString &userName,
                       const QString &password);
    // Ends the current session (a DISCONNECT is sent when connected); the
    // state becomes Disconnected and `disconnected` is emitted at once.
    void disconnectFromHost();
    // True when the subscription was handed to the broker.
    bool subscribe(const QString &filter, int qos);
    // The message id, or -1 when not connected, the topic is not a valid
    // topic name, or the library refuses the message.
    int publish(const QString &topic, const QByteArray &payload, int qos, bool retain);

signals:
    void connected();
    void disconnected();
    void messageReceived(const QByteArray &message, const QString &topic);

private:
    class Session;
    enum class Event { Connected, Message, Ended };
    friend class Session;

    // Called queued on the owner's thread by a session's worker; a Message
    // event says that messages wait.
    void onSessionEvent(quint64 sessionId, Event event, const QString &text);
    // Hands the oldest waiting message over; owner's thread.
    void deliverWaiting();
    void reap(quint64 sessionId);

    State mState = State::Disconnected;
    quint64 mNextSessionId = 1;
    std::unique_ptr<Session> mSession;                // the current one, if any
    std::vector<std::unique_ptr<Session>> mRetired;   // ended, thread not joined yet
};

#endif // MOSQUITTOCLIENT_H
