/*
 * Plays the relay boards and sensors at the other end of a BusPeer line. A worker thread runs
 * run(), which passes each incoming frame to answer() and sends sensor reports in between;
 * answer() updates the stored relay states and replies with status frames. Callers on other
 * threads can read or switch relays meanwhile, so mLock guards the states, the sensors and the log
 * callback. It is released before a frame is sent or logged, because send() takes it again and
 * QMutex is not recursive.
 */
#include "boardsim.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

#include <cmath>

namespace {

const int kRelayFrameLength = 10;
const uchar kRelayCommand = 1;
const uchar kRelayStatus = 2;
const uchar kBroadcast = 0xFF;

} // namespace

BoardSimulator::BoardSimulator(uchar panelAddress)
    : mPanelAddress(panelAddress)
{
}

// Destroying a std::thread that is still joinable ends the program, so the worker is joined first.
BoardSimulator::~BoardSimulator()
{
    stop();
}

void BoardSimulator::addSensor(const Sensor &sensor)
{
    QMutexLocker locker(&mLock);
    mSensors << sensor;
}

void BoardSimulator::setFrameLog(std::function<void(const char *, const QByteArray &)> log)
{
    QMutexLocker locker(&mLock);
    mLog = std::move(log);
}

void BoardSimulator::start(int sensorIntervalMs, bool drift)
{
    if (mWorker.joinable())
        return;
    mStop = false;
    mWorker = std::thread([this, sensorIntervalMs, drift] { run(sensorIntervalMs, drift); });
}

// The worker sees the flag on its next turn. Calling this twice does no harm, and start() works
// again afterwards.
void BoardSimulator::stop()
{
    mStop = true;
    if (mWorker.joinable())
        mWorker.join();
}

QList<QByteArray> BoardSimulator::received() const
{
    QList<QByteArray> out;
    for (const BusPeer::Frame &f : mPeer.frames())
        out << f.bytes;
    return out;
}

uchar BoardSimulator::relays(uchar board) const
{
    QMutexLocker locker(&mLock);
    return mRelays.value(board, 0);
}

void BoardSimulator::switchRelays(uchar board, uchar mask, uchar value)
{
    uchar state;
    {
        QMutexLocker locker(&mLock);
        // Only relays in the mask change: state 0x01 with mask 0x04 and value 0x04 becomes 0x05,
        // and value 0x00 then brings back 0x01.
        state = uchar((mRelays.value(board, 0) & ~mask) | (value & mask));
        mRelays[board] = state;
    }
    send(BusPeer::statusFrame(board, mPanelAddress, 0xFF, state, 0, kRelayStatus));
}

QString BoardSimulator::hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

void BoardSimulator::run(int sensorIntervalMs, bool drift)
{
    int handled = 0;
    // Already expired, so the first report goes out on the first turn.
    QDeadlineTimer nextReport(0);
    while (!mStop) {
        // frames() keeps growing and handled counts those already answered, so this waits for one
        // more. The short limit keeps reports and stop() from being held up on a quiet line.
        if (mPeer.waitForFrames(handled + 1, 50)) {
            const QList<BusPeer::Frame> frames = mPeer.frames();
            for (; handled < frames.size(); ++handled)
                answer(frames.at(handled).bytes);
        }
        if (sensorIntervalMs > 0 && nextReport.hasExpired()) {
            sendReports(drift);
            nextReport.setRemainingTime(sensorIntervalMs);
        }
    }
}

void BoardSimulator::answer(const QByteArray &frame)
{
    std::function<void(const char *, const QByteArray &)> log;
    {
        QMutexLocker locker(&mLock);
        log = mLog;
    }
    if (log)
        log("received", frame);
    const auto *b = reinterpret_cast<const uchar *>(frame.constData());
    // The size is tested first, since the byte reads rely on it. The checksum in the last byte
    // covers the nine before it.
    if (frame.size() != kRelayFrameLength || b[5] != kRelayCommand
        || BusPeer::crc8(b, kRelayFrameLength - 1) != b[kRelayFrameLength - 1])
        return;
    const uchar panel = b[3];
    const uchar board = b[4];
    const uchar mask = b[6];
    const uchar value = b[7];
    const uchar reserve = b[8];
    // Later status frames and reports go to whichever address sent the latest valid command.
    mPanelAddress = panel;

    QList<QByteArray> answers;
    {
        QMutexLocker locker(&mLock);
        if (board == kBroadcast) {
            // Reaches only boards already in the map, that is, those named earlier by a command or
            // by switchRelays().
            for (auto it = mRelays.begin(); it != mRelays.end(); ++it) {
                it.value() = 0;
                answers << BusPeer::statusFrame(it.key(), panel, 0xFF, 0, 0, kRelayStatus);
            }
        } else {
            const uchar state = uchar((mRelays.value(board, 0) & ~mask) | (value & mask));
            mRelays[board] = state;
            answers << BusPeer::statusFrame(board, panel, 0xFF, state, reserve, kRelayStatus);
        }
    }
    for (const QByteArray &a : answers)
        send(a);
}

void BoardSimulator::send(const QByteArray &frame)
{
    std::function<void(const char *, const QByteArray &)> log;
    {
        QMutexLocker locker(&mLock);
        log = mLog;
    }
    mPeer.write(frame);
    if (log)
        log("sent", frame);
}

void BoardSimulator::sendReports(bool drift)
{
    QList<QByteArray> reports;
    {
        QMutexLocker locker(&mLock);
        // Steps through 0.0 to 0.4 and starts over.
        const double offset = drift ? 0.1 * (mReports++ % 5) : 0.0;
        for (const Sensor &s : qAsConst(mSensors)) {
            const double t = s.temperature + offset;
            // Rounded to tenths before splitting, so that 21.96 carries over to 22 and 0, not 21
            // and 10. The sign travels separately: -3.2 gives '-', 3 and 2.
            const int tenths = int(std::lround(std::fabs(t) * 10));
            const int humidity = int(std::lround(s.humidity * 10));
            reports << BusPeer::sensorReport(s.address, mPanelAddress, t < 0 ? '-' : '+',
                                             uchar(tenths / 10), uchar(tenths % 10),
                                             uchar(humidity / 10), uchar(humidity % 10));
        }
    }
    for (const QByteArray &r : reports)
        send(r);
}
