#include "bus/comreceive.h"

#include "bus/commanager.h"
#include "devices/shareprovider.h"
#include "devices/utils.h"

#include <QDebug>
#include <QMutexLocker>
#include <QThread>

#include <cstdio>
#include <cstring>

// This file uses only comManager's inline accessors, so the parser can be
// built on its own (the fuzz target links it without the rest of the bus).

comReceive::comReceive(comManager *manager)
    : QObject(nullptr)
    , mManager(manager)
{
}

int comReceive::cominit()
{
    QString name = mManager->portName();
    if (name.isEmpty())
        name = QString::fromLatin1(comManager::kDefaultPortName);
    if (!mPort->open(name))
        return -1;
    mPort->configure(mManager->baudRate(), mManager->dataBits(), mManager->parity(),
                     mManager->flowControl(), mManager->stopBits());
    return 0;
}

void comReceive::portFailed(const char *line)
{
    // One line per outage: the loop then rests between attempts, never spins.
    if (!mFailureLogged) {
        qDebug() << line;
        mFailureLogged = true;
    }
    mManager->setPortOpen(false);
}

void comReceive::run()
{
    {
        QMutexLocker locker(&mPortLock);
        mPort = new comPort;
    }

    QByteArray bytes;
    for (;;) {
        if (!mPort->isOpen()) {
            int rc;
            {
                QMutexLocker locker(&mPortLock);
                rc = cominit();
            }
            if (rc != 0) {
                portFailed("comPort open ERR !");
                QThread::msleep(kReopenPauseMs);
                continue;
            }
            mFailureLogged = false;
            mManager->setPortOpen(true);
        }

        // Only this thread closes the port, so it may wait without the lock;
        // the send thread writes in the meantime.
        const comPort::WaitResult ready = mPort->waitForReadyRead(kReadWaitMs);
        if (ready == comPort::Timeout)
            continue;

        bool ok;
        {
            QMutexLocker locker(&mPortLock);
            ok = ready == comPort::Readable && mPort->readAll(&bytes);
            if (!ok)
                mPort->close();
        }
        if (!ok) {
            portFailed("comPort read ERR !");
            QThread::msleep(kReopenPauseMs);
            continue;
        }
        parseBytes(bytes.constData(), bytes.size());
    }
}

void comReceive::parseBytes(const char *data, int length)
{
    for (int i = 0; i < length; ++i)
        parseByte(uchar(data[i]));
}

void comReceive::parseByte(uchar byte)
{
    switch (mState) {
    case Hunt:
        if (byte == BusFrame::kHeader1) {
            mBuffer[0] = byte;
            mState = Header1;
        }
        break;
    case Header1:
        if (byte == BusFrame::kHeader2) {
            mBuffer[1] = byte;
            mState = Header2;
        } else if (byte == BusFrame::kHeader1) {
            mBuffer[0] = byte;
        } else {
            mState = Hunt;
        }
        break;
    case Header2:
        if (byte > BusFrame::kMaxLength) {
            // No frame this long fits; the byte may itself start the next one.
            mState = Hunt;
            parseByte(byte);
            break;
        }
        mBuffer[BusFrame::kOffsetLength] = byte;
        mLength = byte;
        mCount = 0;
        mState = Collect;
        if (mLength == 0) {
            mState = Hunt;
            frameComplete();
        }
        break;
    case Collect:
        mBuffer[3 + mCount] = byte;
        ++mCount;
        if (mCount == mLength) {
            mState = Hunt;
            mCount = 0;
            frameComplete();
        }
        break;
    }
}

void comReceive::frameComplete()
{
    const bool intact = checkByteMatches(mBuffer);
    processdata(mBuffer);
    if (intact)
        return;
    // A board cut off in the middle of a frame: the frame it sends next
    // fills the rest of the buffer, so its start lies among the bytes just
    // collected. The hunt goes on from the byte after the bad frame's "V".
    // Each pass starts further on, so this never recurses deeper than the
    // buffer is long.
    uchar collected[BusFrame::kBufferSize];
    const int size = mBuffer[BusFrame::kOffsetLength] + 3;
    memcpy(collected, mBuffer, size_t(size));
    for (int i = 1; i < size; ++i)
        parseByte(collected[i]);
}

bool comReceive::checkByteMatches(const uchar *frame)
{
    const int length = frame[BusFrame::kOffsetLength];
    return crc8_verify(frame, uchar(length + 2)) == frame[length + 2];
}

void comReceive::processdata(uchar *frame)
{
    const int length = frame[BusFrame::kOffsetLength];
    if (length > BusFrame::kMaxLength)
        return;

    if (!checkByteMatches(frame)) {
        qDebug() << "crc err !\n";
        return;
    }
    // A frame too short for its kind is dropped; it is never read together
    // with bytes left over from an earlier frame.
    if (length < BusFrame::kMinLength)
        return;

    const uchar source = frame[BusFrame::kOffsetSource];
    const uchar target = frame[BusFrame::kOffsetTarget];
    const uchar type = frame[BusFrame::kOffsetType];
    const uchar *payload = frame + BusFrame::kOffsetPayload;

    if (type == BusFrame::kTypeRelay || type == BusFrame::kTypeRelayStatus) {
        if (length < BusFrame::kRelayLength)
            return;
        const uchar mark = payload[0];
        const uchar val = payload[1];
        const uchar reserve = payload[2];
        printf("id:%2X,val:%2X,mark:%2X\n", source, val, mark);
        fflush(stdout);
        setrelaymapdata(source, val, mark);
        if (reserve != 0)
            setComReserveByte(source * 256 + mark, reserve);
        emit receivecomplete(target, type, source, val, mark, reserve);
        return;
    }

    if (type == BusFrame::kTypeSensor) {
        if (length < BusFrame::kSensorLength)
            return;
        if (getHadCanHumiture())
            onHumitureChanged(source, payload[0], payload[1], payload[2], payload[3], payload[4]);
        return;
    }

    if (type & BusFrame::kModbusReplyBit) {
        // Payload bytes beyond the frame's own length read as 0.
        const uchar mark = length >= 5 ? payload[0] : 0;
        const uchar val = length >= 6 ? payload[1] : 0;
        printf("id:%2X,val:%2X,mark:%2X\n", source, val, mark);
        fflush(stdout);
        if (!getHadModbus())
            return;
        uchar port = 0;
        QByteArray recdata;
        if (length == BusFrame::kModbusLengthPort0) {
            recdata = QByteArray(reinterpret_cast<const char *>(payload), 5);
        } else if (length == BusFrame::kModbusLengthPort) {
            port = payload[0];
            recdata = QByteArray(reinterpret_cast<const char *>(payload + 1), 5);
        }
        emit receivemodbuscomplete(target, type, source, port, recdata);
    }
}

void comReceive::comPortSendData(const char *senddata, int length)
{
    QMutexLocker locker(&mPortLock);
    if (mPort == nullptr || !mPort->isOpen()) {
        qDebug() << "comPort send ERR !";
        return;
    }
    if (!mPort->write(senddata, length, kWriteWaitMs))
        qDebug() << "comPort send ERR !";
}
