#ifndef BOARDSIM_H
#define BOARDSIM_H

// A relay board (or several) and bus sensors on a pseudo-terminal, for the
// demo and the program-level tests. Every relay command the panel sends is
// carried out on the addressed board's relays and answered with that
// board's status frame (all eight relays, type 2, the command's reserve
// byte); the broadcast all-off clears every board seen so far and each of
// them reports. Sensors send a report every interval. A board can also be
// switched from outside (a wall switch), which sends its status frame.
//
// Threads: one worker answers frames and sends reports; the functions below
// may be called from any thread.

#include "buspeer.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>

#include <atomic>
#include <functional>
#include <thread>

class BoardSimulator
{
public:
    struct Sensor
    {
        uchar address = 0;
        double temperature = 0; // degrees Celsius
        double humidity = 0;    // percent
    };

    // panelAddress: where status frames and reports go until the panel's
    // first command tells its own address.
    explicit BoardSimulator(uchar panelAddress = 0x01);
    ~BoardSimulator();
    BoardSimulator(const BoardSimulator &) = delete;
    BoardSimulator &operator=(const BoardSimulator &) = delete;

    bool isValid() const { return mPeer.isValid(); }
    QString portName() const { return mPeer.portName(); }

    void addSensor(const Sensor &sensor);
    // Called on the worker for every frame received and every frame sent
    // ("received" or "sent", bytes).
    void setFrameLog(std::function<void(const char *direction, const QByteArray &frame)> log);

    // drift: the readings wander by up to 0.4 degrees from report to report,
    // so that a screen shows them change.
    void start(int sensorIntervalMs = 2000, bool drift = false);
    void stop();

    // Frames received from the panel so far.
    QList<QByteArray> received() const;
    uchar relays(uchar board) const;
    // Switches the board's relays from outside: value for the masked bits.
    void switchRelays(uchar board, uchar mask, uchar value);

    static QString hex(const QByteArray &bytes);

private:
    void run(int sensorIntervalMs, bool drift);
    void answer(const QByteArray &frame);
    void send(const QByteArray &frame);
    void sendReports(bool drift);

    BusPeer mPeer;
    std::atomic<bool> mStop{false};
    std::atomic<uchar> mPanelAddress;
    std::thread mWorker;

    mutable QMutex mLock;
    QMap<uchar, uchar> mRelays;
    QList<Sensor> mSensors;
    int mReports = 0;
    std::function<void(const char *, const QByteArray &)> mLog;
};

#endif // BOARDSIM_H
