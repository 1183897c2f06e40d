/*
 * Opens a serial device without blocking, puts it in raw mode and moves bytes over it. The caller
 * opens, configures, then polls and drains input or writes. The steps share one descriptor, -1
 * while closed, when all but opening fail at once.
 */
#include "bus/comport.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A rate missing here silently becomes 9600; configure can't report it.
speed_t speedFor(qint32 baudRate)
{
    switch (baudRate) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B9600;
    }
}

tcflag_t sizeFor(int dataBits)
{
    switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

} // namespace

comPort::~comPort()
{
    close();
}

bool comPort::open(const QString &name)
{
    close();
    const QByteArray path = name.toLocal8Bit();
    // O_NOCTTY keeps the line from becoming the controlling terminal; O_NONBLOCK lets reads and
    // writes return instead of stalling the thread that holds the port lock.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    mFd = fd;
    return true;
}

bool comPort::configure(qint32 baudRate, int dataBits, int parity, int flowControl, int stopBits)
{
    if (mFd < 0)
        return false;
    termios tio{};
    if (tcgetattr(mFd, &tio) != 0)
        return false;

    // Frames carry 0x0A, 0x0D, 0x11 and 0x13: nothing on the line may be
    // translated or taken as flow control unless asked for.
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;

    const speed_t speed = speedFor(baudRate);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);

    tio.c_cflag = (tio.c_cflag & ~CSIZE) | sizeFor(dataBits);

    tio.c_cflag &= ~(PARENB | PARODD);
    if (parity == EvenParity)
        tio.c_cflag |= PARENB;
    else if (parity == OddParity)
        tio.c_cflag |= PARENB | PARODD;

    tio.c_cflag &= ~CRTSCTS;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (flowControl == HardwareControl)
        tio.c_cflag |= CRTSCTS;
    else if (flowControl == SoftwareControl)
        tio.c_iflag |= IXON | IXOFF;

    if (stopBits == TwoStop)
        tio.c_cflag |= CSTOPB;
    else
        tio.c_cflag &= ~CSTOPB;

    return tcsetattr(mFd, TCSANOW, &tio) == 0;
}

void comPort::close()
{
    if (mFd >= 0) {
        ::close(mFd);
        // Marks it closed, so a second close, as from the destructor, can't hit a reused
        // descriptor number.
        mFd = -1;
    }
}

comPort::WaitResult comPort::waitForReadyRead(int msecs) const
{
    if (mFd < 0)
        return Failed;
    pollfd pfd{mFd, POLLIN, 0};
    const int rc = ::poll(&pfd, 1, msecs);
    if (rc < 0)
        return errno == EINTR ? Timeout : Failed;
    if (rc == 0)
        return Timeout;
    if (pfd.revents & POLLIN)
        return Readable;
    return Failed; // hang-up or error without data
}

bool comPort::readAll(QByteArray *out)
{
    out->clear();
    if (mFd < 0)
        return false;
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(mFd, buf, sizeof buf);
        if (n > 0) {
            out->append(buf, int(n));
            continue;
        }
        // With VMIN and VTIME 0 an empty line may read as 0, so 0 after some bytes means drained;
        // 0 with none counts as failure, since the receive thread reads only after poll reported
        // input.
        if (n == 0)
            return !out->isEmpty();
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return true;
        // Bytes read before the error are still delivered; the failure is left to a later call.
        return !out->isEmpty();
    }
}

bool comPort::write(const char *data, int length, int waitMsecs)
{
    if (mFd < 0)
        return false;
    int done = 0;
    while (done < length) {
        const ssize_t n = ::write(mFd, data + done, size_t(length - done));
        if (n > 0) {
            // If 4 of 10 bytes go out, the next pass sends the remaining 6 from data + 4.
            done += int(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd{mFd, POLLOUT, 0};
            // The wait starts afresh at each stall, and giving up may leave part of a frame sent.
            if (::poll(&pfd, 1, waitMsecs) <= 0 || !(pfd.revents & POLLOUT))
                return false;
            continue;
        }
        return false;
    }
    return true;
}
