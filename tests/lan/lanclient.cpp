/*
 * Opens one blocking TCP socket, writes frames to it and parses what comes back. Both constructors
 * end in connectTo, which throws nothing: a failure only shows in mFd and mConnected, so callers
 * ask isConnected first. Received bytes take one path: fill appends them to mBuffer, takeFrame
 * cuts frames off its front, and readFrame alternates the two until its deadline. staysSilent and
 * waitClosedByPanel go through the same fill, so they share that buffer with the frame readers.
 * The static builders and decoders need no connection.
 */
#include "lanclient.h"

#include "iotpayload.pb.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Handles pending events for about 5 ms at most and returns sooner when there are none; without an
// application object there is no loop to turn.
void turnEventLoop()
{
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The port of an IPv4 or IPv6 socket address; 0 for any other.
quint16 portOf(const sockaddr_storage &address)
{
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 *>(&address)->sin6_port);
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in *>(&address)->sin_port);
    return 0;
}

// An IPv4 or IPv6 socket address and port, IPv4 addresses mapped into
// IPv6 read as IPv4.
bool sameEnd(const sockaddr_storage &a, const sockaddr_storage &b)
{
    const QHostAddress first(reinterpret_cast<const sockaddr *>(&a));
    const QHostAddress second(reinterpret_cast<const sockaddr *>(&b));
    return portOf(a) == portOf(b) && first.isEqual(second, QHostAddress::ConvertV4MappedToIPv4);
}

} // namespace

LanClient::LanClient(quint16 port, int receiveBuffer, int host)
{
    const quint32 source = (INADDR_LOOPBACK & 0xFFFFFF00u) | quint32(host & 0xFF);
    connectTo(QHostAddress(QHostAddress::LocalHost), port,
              host == 1 ? QHostAddress() : QHostAddress(source), receiveBuffer);
}

LanClient::LanClient(const QHostAddress &server, quint16 port, const QHostAddress &source,
                     int receiveBuffer)
{
    connectTo(server, port, source, receiveBuffer);
}

void LanClient::connectTo(const QHostAddress &server, quint16 port, const QHostAddress &source,
                          int receiveBuffer)
{
    const bool v6 = server.protocol() == QAbstractSocket::IPv6Protocol;
    mFd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (mFd < 0)
        return;
    // Has to come before connect, because the TCP window scale is agreed in the handshake.
    if (receiveBuffer > 0)
        setsockopt(mFd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    // The server's family decides the layout for both ends, so an IPv4 source used with an IPv6
    // server is written in its mapped form.
    const auto address = [v6](const QHostAddress &host, quint16 hostPort) {
        sockaddr_storage out{};
        if (v6) {
            auto *in6 = reinterpret_cast<sockaddr_in6 *>(&out);
            in6->sin6_family = AF_INET6;
            in6->sin6_port = htons(hostPort);
            // These bytes are already in network order, while toIPv4Address below returns a
            // host-order number that needs htonl.
            const Q_IPV6ADDR bytes = host.toIPv6Address();
            memcpy(&in6->sin6_addr, &bytes, sizeof bytes);
        } else {
            auto *in = reinterpret_cast<sockaddr_in *>(&out);
            in->sin_family = AF_INET;
            in->sin_port = htons(hostPort);
            in->sin_addr.s_addr = htonl(host.toIPv4Address());
        }
        return out;
    };
    const socklen_t length = v6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (!source.isNull()) {
        // Port 0 fixes the address only and leaves the choice of a free port to the kernel.
        const sockaddr_storage from = address(source, 0);
        if (::bind(mFd, reinterpret_cast<const sockaddr *>(&from), length) != 0)
            return;
    }
    const sockaddr_storage to = address(server, port);
    // Blocks until the handshake ends or fails. After a failure the descriptor stays open until
    // close or the destructor.
    mConnected = ::connect(mFd, reinterpret_cast<const sockaddr *>(&to), length) == 0;
}

LanClient::~LanClient()
{
    close();
}

quint16 LanClient::localPort() const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (mFd < 0 || getsockname(mFd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    return portOf(address);
}

// Counts the kernel's receive queue only, not what fill has already moved to mBuffer; -1 without a
// socket or when the query fails.
int LanClient::unreadBytes() const
{
    int bytes = 0;
    return mFd >= 0 && ioctl(mFd, FIONREAD, &bytes) == 0 ? bytes : -1;
}

// SIOCOUTQ counts bytes the other end's TCP has not acknowledged. Bytes waiting unread in the
// panel's receive queue are acknowledged, so they have to be counted on the descriptor panelSide
// returns.
int LanClient::unsentBytes() const
{
    int bytes = 0;
    return mFd >= 0 && ioctl(mFd, SIOCOUTQ, &bytes) == 0 ? bytes : -1;
}

// Works only while the panel runs in this same process. The descriptor still belongs to the panel:
// query it, but don't close it.
int LanClient::panelSide(quint16 serverPort) const
{
    sockaddr_storage client{};
    socklen_t clientLength = sizeof client;
    if (mFd < 0 || getsockname(mFd, reinterpret_cast<sockaddr *>(&client), &clientLength) != 0)
        return -1;
    DIR *dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return -1;
    int found = -1;
    while (dirent *entry = readdir(dir)) {
        const int fd = atoi(entry->d_name);
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localLength = sizeof local;
        socklen_t peerLength = sizeof peer;
        // Files and pipes fail getsockname, and the listening socket, which shares the server
        // port, has no peer and fails getpeername. The entries "." and ".." read as 0 and go
        // through the same checks.
        if (fd == mFd || getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLength) != 0
            || getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0)
            continue;
        if (portOf(local) == serverPort && sameEnd(peer, client))
            found = fd;
    }
    closedir(dir);
    return found;
}

// Can be called repeatedly. mBuffer is kept, so readFrame can still return frames received before
// the close.
void LanClient::close()
{
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
    mConnected = false;
}

void LanClient::resetAbruptly()
{
    if (mFd < 0)
        return;
    // Lingering for zero seconds makes close drop unsent data and send a reset instead of the
    // usual orderly end.
    const linger reset{1, 0};
    setsockopt(mFd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close();
}

// Blocks until the kernel has taken everything and turns no event loop meanwhile, so a write
// larger than the socket buffers needs the panel to read on another thread.
bool LanClient::send(const QByteArray &bytes)
{
    int done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would end the test process.
        const ssize_t n = ::send(mFd, bytes.constData() + done, size_t(bytes.size() - done),
                                 MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += int(n);
    }
    return true;
}

// From offset 100, writes of 300 and 200 bytes followed by a full buffer return 500. The caller
// adds that to its offset for the next call; 0 also comes back when the offset is already at the
// end.
qint64 LanClient::sendWhatFits(const QByteArray &bytes, qint64 offset)
{
    qint64 done = offset;
    while (done < bytes.size()) {
        const ssize_t n = ::send(mFd, bytes.constData() + done, size_t(bytes.size() - done),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            return -1;
        }
        done += n;
    }
    return done - offset;
}

// TCP keeps no write boundaries, so the panel may still receive several of these bytes in one
// read.
bool LanClient::sendByteByByte(const QByteArray &bytes)
{
    for (int i = 0; i < bytes.size(); ++i) {
        if (!send(bytes.mid(i, 1)))
            return false;
        turnEventLoop();
    }
    return true;
}

// True means the connection is still usable, not that bytes arrived; a timeout or an interrupted
// poll also gives true.
bool LanClient::fill(int waitMs)
{
    if (mFd < 0 || mPeerClosed)
        return false;
    pollfd p{mFd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0)
        return true;
    char chunk[65536];
    const ssize_t n = ::recv(mFd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
        mBuffer.append(chunk, int(n));
        return true;
    }
    // A read of 0 is the orderly end, and errors such as a reset count as closed too. mPeerClosed
    // is never cleared again, so later calls return at once.
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        mPeerClosed = true;
        return false;
    }
    return true;
}

// A frame is two start bytes, a two-byte command, a type byte, a four-byte big-endian length, the
// payload and a two-byte trailer. The length covers payload and trailer, so it is at least 2.
std::optional<LanReply> LanClient::takeFrame()
{
    // Anything before a frame start would be a fault of the panel: it is
    // kept, so that the frame read fails to match.
    if (mBuffer.size() < 9)
        return std::nullopt;
    const auto *b = reinterpret_cast<const uchar *>(mBuffer.constData());
    LanReply reply;
    reply.command = (b[2] << 8) | b[3];
    reply.type = b[4];
    reply.length = (quint32(b[5]) << 24) | (quint32(b[6]) << 16) | (quint32(b[7]) << 8) | b[8];
    // With a bad start or length the next frame boundary is unknown, so the whole buffer goes and
    // command -1 marks the fault.
    if (b[0] != 0xFA || b[1] != 0xAA || reply.length < 2) {
        reply.command = -1;
        mBuffer.clear();
        return reply;
    }
    // Added in 64 bits, since a length of 0xFFFFFFFF plus 9 would wrap to 8 in 32 bits and pass as
    // complete.
    if (quint64(mBuffer.size()) < 9 + quint64(reply.length))
        return std::nullopt;
    reply.payload = mBuffer.mid(9, int(reply.length) - 2);
    uchar check = 0;
    for (char c : qAsConst(reply.payload))
        check ^= uchar(c);
    // For 5 payload bytes the length is 7: the zero is at b[14], the XOR at b[15], and 16 bytes
    // are removed. b points into mBuffer, so the removal must come last.
    reply.trailerOk = b[9 + reply.length - 2] == 0x00 && b[9 + reply.length - 1] == check;
    mBuffer.remove(0, 9 + int(reply.length));
    return reply;
}

std::optional<LanReply> LanClient::readFrame(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Looks in the buffer before the clock, so a timeout of 0 still returns a frame already
        // buffered but reads nothing from the socket.
        if (auto reply = takeFrame())
            return reply;
        if (deadline.hasExpired())
            return std::nullopt;
        turnEventLoop();
        if (!fill(5))
            return takeFrame();
    }
}

QList<LanReply> LanClient::readFrames(int count, int timeoutMs)
{
    QList<LanReply> out;
    QDeadlineTimer deadline(timeoutMs);
    while (out.size() < count) {
        // All frames share one deadline. Once it has passed, readFrame(0) still hands over frames
        // that are already buffered.
        const auto reply = readFrame(int(qMax<qint64>(0, deadline.remainingTime())));
        if (!reply)
            break;
        out.append(*reply);
    }
    return out;
}

bool LanClient::staysSilent(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        turnEventLoop();
        // The result is ignored, so a closed connection counts as silent. Bytes left in mBuffer by
        // earlier reads count as noise, and whatever arrives stays there for readFrame.
        fill(5);
        if (!mBuffer.isEmpty())
            return false;
    }
    return true;
}

bool LanClient::waitClosedByPanel(int timeoutMs)
{
    // Looks at least once, so 0 asks whether the panel has closed it yet.
    QDeadlineTimer deadline(timeoutMs);
    do {
        turnEventLoop();
        // The end of a stream is reported only after the data sent before it, so each round drains
        // up to 64 KiB on the way there.
        if (!fill(5))
            return true;
        // Frames that still arrive are not what this wait is about.
        mBuffer.clear();
    } while (!deadline.hasExpired());
    return false;
}

bool LanClient::hungUp() const
{
    if (mFd < 0 || mPeerClosed)
        return true;
    // POLLIN is left out so that unread data doesn't wake the poll; POLLHUP and POLLERR are
    // reported without being asked for.
    pollfd p{mFd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

QByteArray LanClient::frame(int command, int type, const QByteArray &payload)
{
    QByteArray out;
    out.append(char(0xFA));
    out.append(char(0xAA));
    out.append(char((command >> 8) & 0xFF));
    out.append(char(command & 0xFF));
    out.append(char(type));
    // "hello" gives 7, sent as 00 00 00 07, in a frame of 16 bytes. The XOR covers the payload
    // alone, so an empty payload gives length 2 and check 0.
    const quint32 length = quint32(payload.size()) + 2;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((length >> shift) & 0xFF));
    out.append(payload);
    uchar check = 0;
    for (char c : payload)
        check ^= uchar(c);
    out.append(char(0x00));
    out.append(char(check));
    return out;
}

QByteArray LanClient::jsonFrame(int command, const QJsonObject &body)
{
    return frame(command, 1, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QByteArray LanClient::iotFrame(int command, const QJsonObject &body,
                               const QList<QPair<QString, QString>> &metrics)
{
    iotdatatypes::IotPayload message;
    for (const auto &metric : metrics) {
        auto *m = message.add_metric();
        m->set_name(metric.first.toStdString());
        m->set_type(iotdatatypes::IotPayload_IotMetric_ValueType_STRING);
        m->set_string_value(metric.second.toStdString());
    }
    // An empty body leaves the field unset, which decodeIot reports as bodyPresent false.
    if (!body.isEmpty())
        message.set_body(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
    std::string bytes;
    // The partial form skips the check for required fields, so an incomplete message is still
    // written.
    message.SerializePartialToString(&bytes);
    return frame(command, 3, QByteArray(bytes.data(), int(bytes.size())));
}

std::optional<LanIotMessage> LanClient::decodeIot(const QByteArray &payload)
{
    iotdatatypes::IotPayload message;
    if (!message.ParseFromArray(payload.constData(), payload.size()))
        return std::nullopt;
    LanIotMessage out;
    // Both lists grow together, so metricTypes[i] belongs to metrics[i].
    for (const auto &m : message.metric()) {
        out.metrics.append({QString::fromStdString(m.name()), QString::fromStdString(m.string_value())});
        out.metricTypes.append(int(m.type()));
    }
    out.bodyPresent = message.has_body();
    out.body = QString::fromStdString(message.body());
    return out;
}

// Text that doesn't parse, or whose top level is an array, gives an empty object, just like "{}".
QJsonObject LanClient::json(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// longIds(2, 10) gives "item-0-yyy" and "item-1-yyy". An id already longer than the length is not
// cut.
QStringList LanClient::longIds(int count, int length)
{
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids << QStringLiteral("item-%1-").arg(i).leftJustified(length, 'y');
    return ids;
}
