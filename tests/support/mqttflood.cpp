#include "mqttflood.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// How long one write may block before the thread looks at its stop flag.
const int kWriteWaitMs = 200;
// A packet begun is finished after a stop for at most this many waits, so
// that the DISCONNECT behind it is read as one.
const int kFinishWaits = 25;
const int kConnackWaitMs = 15000;

QByteArray text(const QByteArray &bytes)
{
    QByteArray out;
    out.append(char((bytes.size() >> 8) & 0xFF));
    out.append(char(bytes.size() & 0xFF));
    return out + bytes;
}

QByteArray packet(quint8 kind, const QByteArray &body)
{
    QByteArray out(1, char(kind));
    int length = body.size();
    do {
        quint8 digit = length % 128;
        length /= 128;
        if (length > 0)
            digit |= 0x80;
        out.append(char(digit));
    } while (length > 0);
    return out + body;
}

void setTimeout(int socket, int option, int ms)
{
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    setsockopt(socket, SOL_SOCKET, option, &tv, sizeof tv);
}

// False when the socket failed or the broker read nothing for maxWaits
// waits. Once `stop` is set, a packet not begun is given up and one begun
// gets kFinishWaits more waits.
bool writeAll(int socket, const QByteArray &bytes, int maxWaits,
              const std::atomic<bool> *stop = nullptr)
{
    int at = 0;
    int waits = 0;
    int waitsAfterStop = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::send(socket, bytes.constData() + at, size_t(bytes.size() - at),
                                 MSG_NOSIGNAL);
        if (n > 0) {
            at += int(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (stop && stop->load() && (at == 0 || ++waitsAfterStop > kFinishWaits))
                return false;
            if (maxWaits > 0 && ++waits > maxWaits)
                return false;
            continue;
        }
        return false;
    }
    return true;
}

} // namespace

MqttFlood::~MqttFlood()
{
    stop();
}

bool MqttFlood::start(quint16 port, const QString &clientId, const QString &userName,
                      const QString &password, const QString &topic, const QByteArray &message)
{
    stop();
    mSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (mSocket < 0
        || ::connect(mSocket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        mError = QStringLiteral("flood: can't connect: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        stop();
        return false;
    }
    setTimeout(mSocket, SO_SNDTIMEO, kWriteWaitMs);
    setTimeout(mSocket, SO_RCVTIMEO, kConnackWaitMs);
    // MQTT 3.1.1, user name and password, clean session, keep-alive 60 s.
    const QByteArray connect =
        packet(0x10, text("MQTT") + QByteArray("\x04\xC2\x00\x3C", 4) + text(clientId.toUtf8())
                         + text(userName.toUtf8()) + text(password.toUtf8()));
    char connack[4] = {};
    int got = 0;
    if (writeAll(mSocket, connect, kConnackWaitMs / kWriteWaitMs)) {
        while (got < 4) {
            const ssize_t n = ::recv(mSocket, connack + got, size_t(4 - got), 0);
            if (n <= 0)
                break;
            got += int(n);
        }
    }
    if (got < 4 || connack[0] != 0x20 || connack[3] != 0) {
        mError = QStringLiteral("flood: no CONNACK, or the login refused");
        stop();
        return false;
    }
    mStop = false;
    mSent = 0;
    const QByteArray publish = packet(0x30, text(topic.toUtf8()) + message);
    mThread = std::thread([this, publish] { run(publish); });
    return true;
}

void MqttFlood::run(const QByteArray &packet)
{
    while (!mStop.load()) {
        if (!writeAll(mSocket, packet, 0, &mStop))
            return;
        ++mSent;
    }
}

void MqttFlood::stop()
{
    mStop = true;
    if (mThread.joinable())
        mThread.join();
    if (mSocket >= 0) {
        writeAll(mSocket, QByteArray("\xE0\x00", 2), kFinishWaits);
        ::close(mSocket);
        mSocket = -1;
    }
}
