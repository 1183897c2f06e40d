#ifndef COMRECEIVE_H
#define COMRECEIVE_H

// Owns the serial port inside the bus receive thread: reads bytes, assembles
// frames, checks them and hands each valid one on by its type. It also does
// the port writes that the send thread asks for.

#include "bus/busframe.h"
#include "bus/comport.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>

class comManager;

class comReceive : public QObject
{
    Q_OBJECT
public:
    // How long the receive loop waits for bytes at a time.
    static constexpr int kReadWaitMs = 30;
    // How long the port is left alone after it failed to open or failed.
    static constexpr int kReopenPauseMs = 1000;
    // How long a write may wait for the line to take its bytes.
    static constexpr int kWriteWaitMs = 10;

    explicit comReceive(comManager *manager);

    int cominit();
    void processdata(uchar *frame);
    // Feeds bytes, in order, to the frame parser.
    void parseBytes(const char *data, int length);

signals:
    void receivecomplete(uchar target, uchar rectype, uchar relayid, uchar val, uchar mark,
                         uchar reserve);
    void receivemodbuscomplete(uchar target, uchar rectype, uchar relayid, uchar port,
                               QByteArray recdata);

public slots:
    void run();
    void comPortSendData(const char *senddata, int length);

private:
    enum ParserState { Hunt = 0, Header1 = 1, Header2 = 2, Collect = 3 };

    void parseByte(uchar byte);
    // A whole frame is in the buffer: dispatch it, or hunt again inside it.
    void frameComplete();
    static bool checkByteMatches(const uchar *frame);
    void portFailed(const char *line);

    comManager *mManager;
    comPort *mPort = nullptr;
    QMutex mPortLock;
    bool mFailureLogged = false;

    int mState = Hunt;
    int mLength = 0;
    int mCount = 0;
    uchar mBuffer[BusFrame::kBufferSize] = {};
};

#endif // COMRECEIVE_H
