/*
 * Plays the far end of a serial line on a pseudo-terminal pair. One reader thread polls the master
 * side and passes each chunk to takeBytes(), which cuts the stream into frames by the header "VN"
 * and the length byte and stores them under mLock. Callers see them through frames(), frameCount()
 * and waitForFrames(). Writes go to the master descriptor from the calling thread, without the
 * lock. The static builders make the bytes for the other direction and all end in frame(), which
 * adds the length and the check byte.
 */
#include "buspeer.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

// If no pair can be opened, both descriptors stay at -1 and no reader starts, so isValid() is
// false and write() does nothing.
BusPeer::BusPeer(bool raw)
{
    char name[128] = {};
    if (openpty(&mMaster, &mSlave, name, nullptr, nullptr) != 0) {
        mMaster = mSlave = -1;
        return;
    }
    mSlaveName = QString::fromLocal8Bit(name);
    // Without close-on-exec, a program started by this process would inherit the descriptors and
    // keep the line up after hangUp() closed them here.
    fcntl(mMaster, F_SETFD, FD_CLOEXEC);
    fcntl(mSlave, F_SETFD, FD_CLOEXEC);

    // The settings belong to the terminal, not to this descriptor, so they still hold when the
    // slave is opened by name later.
    termios tio{};
    tcgetattr(mSlave, &tio);
    if (raw)
        cfmakeraw(&tio);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tcsetattr(mSlave, TCSANOW, &tio);

    if (pipe2(mWakePipe, O_CLOEXEC) != 0)
        mWakePipe[0] = mWakePipe[1] = -1;
    mReader = std::thread([this] { readLoop(); });
}

// Also works after hangUp(): the reader is then no longer joinable and the line's descriptors are
// -1. Only the wake pipe is left to close.
BusPeer::~BusPeer()
{
    if (mWakePipe[1] >= 0) {
        const char stop = 1;
        [[maybe_unused]] ssize_t n = ::write(mWakePipe[1], &stop, 1);
    }
    if (mReader.joinable())
        mReader.join();
    for (int fd : {mMaster, mSlave, mWakePipe[0], mWakePipe[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

qint64 BusPeer::now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void BusPeer::readLoop()
{
    char buf[512];
    for (;;) {
        // The pipe is the second entry, so that polling can start there when there is no master.
        // Its result is in fds[1] either way.
        pollfd fds[2] = {{mMaster, POLLIN, 0}, {mWakePipe[0], POLLIN, 0}};
        const int n = mMaster >= 0 ? 2 : 1;
        pollfd *set = mMaster >= 0 ? fds : fds + 1;
        if (::poll(set, nfds_t(n), -1) < 0)
            continue;
        // Tested before the data, so that a stop ends the loop even while bytes keep coming. What
        // is still unread is dropped.
        if (fds[1].revents & POLLIN)
            return;
        if (mMaster < 0)
            continue;
        if (fds[0].revents & POLLIN) {
            const ssize_t got = ::read(mMaster, buf, sizeof buf);
            if (got > 0)
                takeBytes(buf, int(got), now());
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // No slave is open at the moment; look again shortly.
            QThread::msleep(5);
        }
    }
}

// A chunk may hold part of a frame or several, so the rest waits in mPending for the next call.
// Frames completed by the same chunk share its arrival time.
void BusPeer::takeBytes(const char *data, int len, qint64 at)
{
    QMutexLocker locker(&mLock);
    mPending.append(data, len);
    for (;;) {
        const int start = mPending.indexOf("VN");
        if (start < 0) {
            // Keep a trailing 'V' that may begin the next frame.
            const int keep = mPending.endsWith('V') ? 1 : 0;
            mStray.append(mPending.left(mPending.size() - keep));
            mPending = mPending.right(keep);
            break;
        }
        // Bytes ahead of a header belong to no frame. Once they are removed, the header is at
        // offset 0, as the fixed offsets below need.
        mStray.append(mPending.left(start));
        mPending.remove(0, start);
        if (mPending.size() < 3)
            break;
        // The length byte counts what follows it, check byte included: 7 means a frame of 10
        // bytes. The check byte is not tested here, so a frame with a wrong one is recorded too.
        const int total = uchar(mPending.at(2)) + 3;
        if (mPending.size() < total)
            break;
        mFrames.append(Frame{mPending.left(total), at});
        mPending.remove(0, total);
    }
    mArrived.wakeAll();
}

QList<BusPeer::Frame> BusPeer::frames() const
{
    QMutexLocker locker(&mLock);
    return mFrames;
}

int BusPeer::frameCount() const
{
    QMutexLocker locker(&mLock);
    return mFrames.size();
}

// The count is the total since the start or the last clear(), not the number of new frames.
bool BusPeer::waitForFrames(int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker locker(&mLock);
    while (mFrames.size() < count) {
        // The wait frees mLock, so takeBytes() can add frames meanwhile. After a timeout the count
        // is looked at once more, as a frame may have come in just then.
        if (!mArrived.wait(&mLock, deadline))
            return mFrames.size() >= count;
    }
    return true;
}

QByteArray BusPeer::strayBytes() const
{
    QMutexLocker locker(&mLock);
    return mStray;
}

// mPending is kept: a frame half received now is completed later and counts as new.
void BusPeer::clear()
{
    QMutexLocker locker(&mLock);
    mFrames.clear();
    mStray.clear();
}

// The terminal may take fewer bytes than offered, hence the loop. On an error the rest is dropped
// and the caller is not told.
void BusPeer::write(const QByteArray &bytes) const
{
    int done = 0;
    while (done < bytes.size() && mMaster >= 0) {
        const ssize_t n = ::write(mMaster, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            break;
        done += int(n);
    }
}

// Cuts are offsets from the start of the bytes, in ascending order. Cuts 2 and 5 of a 10-byte
// frame give pieces of 2, 3 and 5 bytes, with a pause after each but the last.
void BusPeer::writeSplit(const QByteArray &bytes, const QList<int> &cuts, int gapMs) const
{
    int from = 0;
    for (int cut : cuts) {
        write(bytes.mid(from, cut - from));
        from = cut;
        QThread::msleep(ulong(gapMs));
    }
    write(bytes.mid(from));
}

void BusPeer::hangUp()
{
    // Stop the reader before its descriptor goes away.
    if (mWakePipe[1] >= 0) {
        const char stop = 1;
        [[maybe_unused]] ssize_t n = ::write(mWakePipe[1], &stop, 1);
    }
    if (mReader.joinable())
        mReader.join();
    ::close(mMaster);
    ::close(mSlave);
    mMaster = -1;
    mSlave = -1;
}

// Works from the lowest bit up, so the register shifts right and 0x8C is the polynomial 0x31 with
// its bits reversed.
uchar BusPeer::crc8(const uchar *data, int len)
{
    // CRC-8/MAXIM, written out separately from the panel's own.
    uchar crc = 0;
    while (len-- > 0) {
        uchar byte = *data++;
        for (int i = 0; i < 8; ++i) {
            const bool mix = (crc ^ byte) & 1;
            crc >>= 1;
            if (mix)
                crc ^= 0x8C;
            byte >>= 1;
        }
    }
    return crc;
}

QByteArray BusPeer::frame(uchar source, uchar target, uchar type, const QByteArray &payload)
{
    QByteArray f;
    f.append('V').append('N');
    // The 4 stands for source, target, type and check byte. The payload may have at most 251
    // bytes, or the sum no longer fits the byte.
    f.append(char(payload.size() + 4));
    f.append(char(source)).append(char(target)).append(char(type));
    f.append(payload);
    // The check covers all bytes so far, header and length included.
    f.append(char(crc8(reinterpret_cast<const uchar *>(f.constData()), f.size())));
    return f;
}

QByteArray BusPeer::statusFrame(uchar board, uchar target, uchar mask, uchar value, uchar reserve,
                                uchar type)
{
    QByteArray payload;
    payload.append(char(mask)).append(char(value)).append(char(reserve));
    return frame(board, target, type, payload);
}

QByteArray BusPeer::sensorReport(uchar sensor, uchar target, char sign, uchar tempInt,
                                 uchar tempDec, uchar humiInt, uchar humiDec)
{
    QByteArray payload;
    payload.append(sign).append(char(tempInt)).append(char(tempDec));
    payload.append(char(humiInt)).append(char(humiDec));
    return frame(sensor, target, 3, payload);
}

// The length byte becomes 9 without a port byte and 10 with one.
QByteArray BusPeer::modbusReply(uchar gateway, uchar target, uchar type, int port, uchar slave,
                                uchar reg1, uchar reg2, uchar valueHigh, uchar valueLow)
{
    QByteArray payload;
    if (port >= 0)
        payload.append(char(port));
    payload.append(char(slave)).append(char(reg1)).append(char(reg2));
    payload.append(char(valueHigh)).append(char(valueLow));
    return frame(gateway, target, type, payload);
}
