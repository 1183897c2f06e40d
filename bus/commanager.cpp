#include "bus/commanager.h"

#include "bus/comreceive.h"
#include "devices/modbusstatusthread.h"
#include "devices/pannelstatusthread.h"

#include <QDebug>
#include <QThread>

#include <cstdio>

namespace {

// Created by static initialisation, before main, and never freed: the bus
// threads use it until the process ends.
comManager *const g_comManager = comManager::GetInstance();

int frameBytesForType(int type)
{
    switch (type) {
    case 1: return 10;
    case 2: return 12;
    case 3: return 13;
    default: return 0;
    }
}

} // namespace

comManager *comManager::GetInstance()
{
    static comManager *const instance = new comManager;
    return instance;
}

comManager::comManager()
    : QObject(nullptr)
    , mPortName(QString::fromLatin1(kDefaultPortName))
    , mBaudRate(kDefaultBaudRate)
    , mDataBits(8)
    , mParity(comPort::NoParity)
    , mFlowControl(comPort::NoFlowControl)
    , mStopBits(comPort::OneStop)
{
    Q_UNUSED(g_comManager);
    mClock.start();
}

int comManager::GetCurSendQueue()
{
    int current = mSequence.load();
    int next;
    do {
        next = current < kSequenceWrap ? current + 1 : 1;
    } while (!mSequence.compare_exchange_weak(current, next));
    return next;
}

int comManager::AddSendData(const tsenddata &entry)
{
    // A bound on what the writers can pile up while the line is down or
    // the send thread is behind; the frames already queued stay in order.
    int queued = mQueuedFrames.load();
    do {
        if (queued >= kMaxQueuedFrames) {
            if (!mFullLogged.exchange(true))
                qDebug() << "send queue full: frames dropped";
            return -1;
        }
    } while (!mQueuedFrames.compare_exchange_weak(queued, queued + 1));
    mFullLogged.store(false);
    qint64 closedMs;
    {
        QMutexLocker locker(&mOutageLock);
        closedMs = closedMsLocked();
    }
    mSendQueue.append(QueuedFrame{entry, closedMs});
    return 0;
}

std::optional<tsenddata> comManager::ReadSendData()
{
    const std::optional<QueuedFrame> head = mSendQueue.first();
    if (!head)
        return std::nullopt;
    return head->entry;
}

int comManager::DelSendDataFirst()
{
    if (mSendQueue.removeFirst() != 0)
        return -1;
    --mQueuedFrames;
    return 0;
}

qint64 comManager::closedMsLocked() const
{
    return mClosedDoneMs + (mClosedSinceMs < 0 ? 0 : mClock.elapsed() - mClosedSinceMs);
}

bool comManager::waitedTooLong(const QueuedFrame &frame)
{
    QMutexLocker locker(&mOutageLock);
    // Only the time the frame spent waiting for a closed port counts, in
    // every outage since it was queued (the port may come back and fail
    // again before the send thread looks); behind other frames' pauses it
    // may wait longer.
    return closedMsLocked() - frame.closedMsAtQueue > mStaleFrameMs.load();
}

void comManager::dropStaleFrames()
{
    // Frames are queued in time order, so the stale ones are at the head;
    // the send thread is the only one that removes them.
    bool dropped = false;
    for (;;) {
        const std::optional<QueuedFrame> head = mSendQueue.first();
        if (!head || !waitedTooLong(*head))
            break;
        DelSendDataFirst();
        dropped = true;
    }
    if (!dropped)
        return;
    QMutexLocker locker(&mOutageLock);
    if (!mDropLogged) {
        mDropLogged = true;
        qDebug().noquote() << QStringLiteral("comPort closed: frames that waited over %1 ms dropped")
                                  .arg(mStaleFrameMs.load());
    }
}

std::optional<tsenddata> comManager::WaitSendData(int msecs)
{
    const bool ready =
        mSendQueue.waitFirst(msecs, [this] { return mPortOpen.load(); }).has_value();
    dropStaleFrames();
    if (!ready || !mPortOpen.load())
        return std::nullopt;
    return ReadSendData();
}

void comManager::comThreadStart()
{
    if (mThreadsStarted.exchange(true)) {
        qDebug() << "comManager threads already started";
        return;
    }
    qDebug() << "comManager thread: " << QThread::currentThread();

    mPannelStatus = new pannelstatusthread;
    mModbusStatus = new modbusstatusthread;
    mSend = new comSend(this);
    mReceive = new comReceive(this);
    mReceiveThread = new QThread;
    mSendThread = new QThread;

    mReceive->moveToThread(mReceiveThread);
    mSend->moveToThread(mSendThread);

    connect(mReceiveThread, &QThread::started, mReceive, &comReceive::run);
    connect(mReceiveThread, &QThread::finished, this, &comManager::onThreadTerminated);
    // The receive thread only queues the replies for the dispatch threads.
    connect(mReceive, &comReceive::receivecomplete, mPannelStatus,
            &pannelstatusthread::onStatusChanged, Qt::DirectConnection);
    connect(mReceive, &comReceive::receivemodbuscomplete, mModbusStatus,
            &modbusstatusthread::onStatusChanged, Qt::DirectConnection);
    connect(mSendThread, &QThread::started, mSend, &comSend::run);
    connect(mSendThread, &QThread::finished, this, &comManager::onThreadTerminated);
    connect(mSend, &comSend::sendData, mReceive, &comReceive::comPortSendData,
            Qt::DirectConnection);

    mSendThread->start(QThread::InheritPriority);
    mReceiveThread->start(QThread::InheritPriority);
    mPannelStatus->start(QThread::InheritPriority);
    mModbusStatus->start(QThread::InheritPriority);
}

void comManager::onThreadTerminated()
{
    qDebug() << "thread terminated";
    if (QObject *thread = sender())
        thread->deleteLater();
}

comSend::comSend(comManager *manager)
    : QObject(nullptr)
    , mManager(manager)
{
}

void comSend::run()
{
    for (;;) {
        // Wakes as soon as an entry is queued; an entry stays queued while
        // the port is not open.
        const std::optional<tsenddata> entry = mManager->WaitSendData(comManager::kIdleSendWaitMs);
        if (!entry)
            continue;

        qDebug() << "serial send data ";
        const int bytes = frameBytesForType(entry->type);
        if (bytes > 0) {
            char dump[20 * 3 + 4];
            int pos = 0;
            for (int i = 0; i < bytes; ++i)
                pos += snprintf(dump + pos, sizeof dump - size_t(pos), "%2X", entry->data[i]);
            snprintf(dump + pos, sizeof dump - size_t(pos), " \n");
            fputs(dump, stdout);
            fflush(stdout);
            emit sendData(reinterpret_cast<const char *>(entry->data), bytes);
        }
        if (entry->delay > 0)
            QThread::msleep(ulong(entry->delay));
        mManager->DelSendDataFirst();
    }
}
