#ifndef COMPORT_H
#define COMPORT_H

// A raw serial line on a termios file descriptor. The bus's receive thread
// waits and reads on it while the send thread writes to it; QSerialPort
// can't be shared that way (its notifiers belong to one thread, and the
// receive thread runs no event loop), so the bus uses this instead.
// The caller serialises reads and writes (comReceive's port lock).

#include <QByteArray>
#include <QString>

class comPort
{
public:
    // Line settings, with the numbering of Qt's serial port enumerations.
    enum Parity { NoParity = 0, EvenParity = 2, OddParity = 3 };
    enum FlowControl { NoFlowControl = 0, HardwareControl = 1, SoftwareControl = 2 };
    enum StopBits { OneStop = 1, TwoStop = 2 };

    enum WaitResult { Timeout = 0, Readable = 1, Failed = -1 };

    comPort() = default;
    ~comPort();
    comPort(const comPort &) = delete;
    comPort &operator=(const comPort &) = delete;

    bool open(const QString &name);
    bool configure(qint32 baudRate, int dataBits, int parity, int flowControl, int stopBits);
    void close();
    bool isOpen() const { return mFd >= 0; }

    // Waits for readable bytes without taking any lock.
    WaitResult waitForReadyRead(int msecs) const;
    // Everything the line holds now; false when the line has failed.
    bool readAll(QByteArray *out);
    // Writes all bytes, waiting up to waitMsecs for the line to take them.
    bool write(const char *data, int length, int waitMsecs);

private:
    int mFd = -1;
};

#endif // COMPORT_H
