#include "network/datasendrunning.h"

#include "network/composeandparsedata.h"
#include "network/fileserver.h"
#include "network/logthrottle.h"
#include "network/nettransthread.h"

#include "base/threadpriority.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QPair>
#include <QReadLocker>
#include <QSet>
#include <QWriteLocker>

#include <algorithm>
#include <climits>

namespace {

const char kBlockOk[] = "0";
const char kBlockFailed[] = "1";
const char kReadFailed[] = "read file data NULL";

// A block asked for again: its frame's command and its index.
qint64 resendKey(int command, int index)
{
    return (qint64(command) << 32) | quint32(index);
}

} // namespace

struct DataSendRunning::Session
{
    explicit Session(QObject *socket)
        : client(socket)
    {
    }

    QObject *const client;
    // What the client holds, in the service's budget.
    LanBudget::AccountPtr account;

    // Guarded by queueLock.
    QList<mitem> queue;
    qint64 unparsed = 0;     // received bytes waiting in the queue
    qint64 queuedBlocks = 0; // bytes of block frames waiting in the queue
    bool closed = false;

    // Bytes of frames handed to the transfer thread that have not reached
    // the socket yet.
    std::atomic<qint64> unsent{0};
    // A transfer is queuing its blocks.
    std::atomic<bool> downloading{false};

    // The worker's loop only, once the session is in the list.
    ComposeAndParseData *ParseData = nullptr;
    int transferMode = kNoTransfer;
    int blocksLeft = 0;
    int blockIndex = 0;
    int readFailures = 0;
    std::unique_ptr<FileServer> mFileServer;
    // The file mFileServer reads: kUiTransfer or kArchiveTransfer, from the
    // start of its transfer until the reader goes; kNoTransfer without one.
    int readerMode = kNoTransfer;
    // Blocks asked for again that wait for room below the low mark: block
    // command and index, in the order asked, each at most once.
    QList<QPair<int, int>> resends;
    QSet<qint64> resendKeys;
};

DataSendRunning::DataSendRunning()
    : DataSendRunning(Settings(), std::make_shared<LanBudget>())
{
}

DataSendRunning::DataSendRunning(const Settings &settings, const std::shared_ptr<LanBudget> &budget)
    : QThread(nullptr)
    , mSettings(settings)
    , mBudget(budget)
    , ReportData(new ComposeAndParseData)
{
}

DataSendRunning::~DataSendRunning()
{
    for (const SessionPtr &session : qAsConst(mSessions))
        release(session);
    mSessions.clear();
    mClients.clear();
    ReportData->deleteLater();
    qDebug() << "~DataSendRunning did...";
}

void DataSendRunning::requestStop()
{
    mStopRequested.store(true);
    wake();
}

void DataSendRunning::wake()
{
    QMutexLocker locker(&mWakeLock);
    mWakeRequested = true;
    mWakeCondition.wakeAll();
}

void DataSendRunning::waitForWork(int timeoutMs)
{
    QMutexLocker locker(&mWakeLock);
    if (!mWakeRequested && !mStopRequested.load())
        mWakeCondition.wait(&mWakeLock, timeoutMs < 0 ? ULONG_MAX : ulong(timeoutMs));
    mWakeRequested = false;
}

// ---- Transfer thread side ----

void DataSendRunning::doAddSendData(QObject *client, const QByteArray &adata)
{
    // The transfer thread has counted the bytes as the client's input; they
    // never take it past its mark, so nothing here has to give way.
    int queued = 0;
    {
        QWriteLocker locker(&queueLock);
        const SessionPtr session = mClients.value(client);
        if (!session)
            return;
        session->queue.append(mitem{1, adata});
        session->unparsed += adata.size();
        queued = session->queue.size();
    }
    qDebug().noquote() << QStringLiteral("SocketThread: AddSendData start = ") + QString::number(queued);
    wake();
}

void DataSendRunning::doNewClientConnected(QObject *client, qulonglong)
{
    auto session = std::make_shared<Session>(client);
    // Made here, in the transfer thread, which has an event loop to release
    // the codec's controller object later.
    session->ParseData = new ComposeAndParseData;
    // The transfer object opened it just before it told of the client.
    session->account = mBudget->accountOf(client);
    mBudget->setWake(session->account, [this]() { wake(); });
    {
        QWriteLocker locker(&queueLock);
        if (const SessionPtr old = mClients.value(client))
            old->closed = true;
        mClients.insert(client, session);
        mSessions.append(session);
    }
    qDebug() << "doNewClientConnected:done";
    wake();
}

void DataSendRunning::doClientDisconnected(QObject *client, qulonglong)
{
    {
        QWriteLocker locker(&queueLock);
        if (const SessionPtr session = mClients.take(client)) {
            session->closed = true;
            session->queue.clear();
            session->queuedBlocks = 0;
        }
    }
    qDebug() << "doClientDisconnected:done";
    wake();
}

void DataSendRunning::doDataTransferred(QObject *client, qlonglong written, qulonglong)
{
    {
        QReadLocker locker(&queueLock);
        const SessionPtr session = mClients.value(client);
        if (!session)
            return;
        session->unsent -= written;
        mBudget->add(session->account, LanBudget::Held::Unsent, -written);
    }
    wake();
}

bool DataSendRunning::clientBusy(QObject *client)
{
    QReadLocker locker(&queueLock);
    const SessionPtr session = mClients.value(client);
    return session
        && (session->downloading.load() || session->queuedBlocks > 0 || session->unsent.load() > 0);
}

// ---- GUI thread side ----

void DataSendRunning::doReportedData(const QString &itemId, int state)
{
    {
        QReadLocker locker(&queueLock);
        if (mClients.isEmpty())
            return;
    }
    qDebug().noquote() << QStringLiteral("doReportedData = ") + itemId + QStringLiteral(", ")
                              + QString::number(state);
    const QByteArray frame = ReportData->doCreateReportedData(kCmdReported, itemId, state);
    {
        // Behind whatever is queued to each client already.
        QWriteLocker locker(&queueLock);
        for (const SessionPtr &session : qAsConst(mClients)) {
            if (!session->closed) {
                session->queue.append(mitem{0, frame});
                mBudget->add(session->account, LanBudget::Held::Queued, frame.size());
            }
        }
    }
    wake();
}

// ---- The worker's loop ----

void DataSendRunning::run()
{
    // What clients ask never takes the touch screen's time.
    lowerThreadPriority();
    while (!mStopRequested.load()) {
        const QList<SessionPtr> sessions = takeSessions();
        if (sessions.isEmpty()) {
            waitForWork(mSettings.idleNoClientMs);
            continue;
        }
        bool worked = false;
        bool retry = false;
        for (const SessionPtr &session : sessions) {
            if (serveTurn(session))
                worked = true;
            retry = retry || retrying(session);
        }
        // Nothing to do: sleep until work arrives, or until a block that
        // could not be read is due again.
        if (!worked)
            waitForWork(retry ? mSettings.idleEmptyQueueMs : -1);
    }
    QList<SessionPtr> sessions;
    {
        QWriteLocker locker(&queueLock);
        sessions = mSessions;
        mSessions.clear();
        mClients.clear();
    }
    for (const SessionPtr &session : qAsConst(sessions))
        release(session);
}

QList<DataSendRunning::SessionPtr> DataSendRunning::takeSessions()
{
    QList<SessionPtr> live;
    QList<SessionPtr> ended;
    {
        QWriteLocker locker(&queueLock);
        for (auto it = mSessions.begin(); it != mSessions.end();) {
            if ((*it)->closed) {
                ended.append(*it);
                it = mSessions.erase(it);
            } else {
                live.append(*it);
                ++it;
            }
        }
    }
    for (const SessionPtr &session : qAsConst(ended))
        release(session);
    return live;
}

void DataSendRunning::release(const SessionPtr &session)
{
    endTransfer(session);
    session->mFileServer.reset();
    session->readerMode = kNoTransfer;
    session->resends.clear();
    session->resendKeys.clear();
    if (session->ParseData != nullptr) {
        // Belongs to the transfer thread, which deletes it.
        session->ParseData->deleteLater();
        session->ParseData = nullptr;
    }
}

// One turn of one session: one frame of its input handled, or one queued
// item sent (a run of block frames counting as one), and one turn's blocks
// queued. True when something was done.
bool DataSendRunning::serveTurn(const SessionPtr &session)
{
    mitem item;
    bool haveItem = false;
    {
        QWriteLocker locker(&queueLock);
        if (session->closed)
            return false;
        // Replies the client has not taken, or a spent budget, hold its next
        // frames back; the budget wakes the worker once they may go on.
        if (!session->queue.isEmpty()
            && (session->queue.first().isReceived != 1 || mBudget->mayAnswer(session->account))) {
            item = session->queue.takeFirst();
            haveItem = true;
            if (item.fileBlock)
                session->queuedBlocks -= item.data.size();
            // Block frames next to each other leave in one write.
            for (int n = 1; item.fileBlock && n < mSettings.blocksPerWrite
                 && !session->queue.isEmpty() && session->queue.first().fileBlock;
                 ++n) {
                const QByteArray next = session->queue.takeFirst().data;
                session->queuedBlocks -= next.size();
                item.data += next;
            }
            if (item.isReceived != 1)
                mBudget->add(session->account, LanBudget::Held::Queued, -item.data.size());
        }
    }
    if (haveItem) {
        if (item.isReceived == 1)
            PressRecvData(session, item);
        else
            sendFrame(session, item.data, item.fileBlock);
    }
    const bool queuedBlock = stepTransfer(session);
    return haveItem || queuedBlock;
}

bool DataSendRunning::retrying(const SessionPtr &session)
{
    return session->transferMode != kNoTransfer && session->readFailures > 0;
}

qint64 DataSendRunning::blockRoom(const SessionPtr &session)
{
    qint64 queued = 0;
    {
        QReadLocker locker(&queueLock);
        queued = session->queuedBlocks;
    }
    return mSettings.blockLowMarkBytes - session->unsent.load() - queued;
}

// Queues the blocks asked for again, then the transfer's next blocks, as
// many as fit below the low mark, up to one write's worth.
bool DataSendRunning::stepTransfer(const SessionPtr &session)
{
    bool worked = queueResends(session);
    if (session->transferMode != kUiTransfer && session->transferMode != kArchiveTransfer)
        return worked;
    if (session->blocksLeft <= 0) {
        endTransfer(session);
        return worked;
    }
    const bool ui = session->transferMode == kUiTransfer;
    qint64 room = blockRoom(session);
    bool moved = false;
    for (int n = 0; n < mSettings.blocksPerWrite && room > 0 && session->blocksLeft > 0; ++n) {
        const QByteArray frame =
            getFileSendData(session, ui ? kCmdUiBlock : kCmdArchiveBlock, session->blockIndex);
        moved = true;
        if (frame.isEmpty()) {
            if (++session->readFailures >= mSettings.blockReadTries) {
                qDebug().noquote() << QStringLiteral("File transfer stopped: block %1 can't be read.")
                                          .arg(session->blockIndex);
                endTransfer(session);
            }
            // Tried again on a later turn.
            break;
        }
        AddSendData(session, frame);
        ++session->blockIndex;
        --session->blocksLeft;
        session->readFailures = 0;
        room -= frame.size();
    }
    // A download that moves on keeps its client from counting as idle.
    if (moved)
        emit evt_ClientActive(session->client);
    return worked || moved;
}

bool DataSendRunning::queueResends(const SessionPtr &session)
{
    bool worked = false;
    for (int n = 0; n < mSettings.blocksPerWrite && !session->resends.isEmpty()
         && blockRoom(session) > 0;
         ++n) {
        const QPair<int, int> block = session->resends.takeFirst();
        session->resendKeys.remove(resendKey(block.first, block.second));
        const QByteArray frame = getFileSendData(session, block.first, block.second);
        if (!frame.isEmpty())
            AddSendData(session, frame);
        worked = true;
    }
    return worked;
}

void DataSendRunning::endTransfer(const SessionPtr &session)
{
    // A transfer is logged where it starts (its description) and here, with
    // the blocks it queued, never block by block.
    if (session->transferMode == kUiTransfer || session->transferMode == kArchiveTransfer) {
        qDebug() << (session->transferMode == kUiTransfer ? "Send XML Count:" : "Send Zip Count:")
                 << session->blockIndex;
    }
    session->transferMode = kNoTransfer;
    session->blocksLeft = 0;
    session->blockIndex = 0;
    session->readFailures = 0;
    session->downloading = false;
}

void DataSendRunning::dropBlocks(const SessionPtr &session)
{
    session->resends.clear();
    session->resendKeys.clear();
    QWriteLocker locker(&queueLock);
    session->queue.erase(std::remove_if(session->queue.begin(), session->queue.end(),
                                        [](const mitem &item) { return item.fileBlock; }),
                         session->queue.end());
    mBudget->add(session->account, LanBudget::Held::Queued, -session->queuedBlocks);
    session->queuedBlocks = 0;
}

int DataSendRunning::AddSendData(const SessionPtr &session, const QByteArray &frame)
{
    QWriteLocker locker(&queueLock);
    if (session->closed)
        return -1;
    session->queue.append(mitem{0, frame, true});
    session->queuedBlocks += frame.size();
    mBudget->add(session->account, LanBudget::Held::Queued, frame.size());
    return 0;
}

bool DataSendRunning::isClosed(const SessionPtr &session)
{
    QReadLocker locker(&queueLock);
    return session->closed;
}

void DataSendRunning::sendFrame(const SessionPtr &session, const QByteArray &frame, bool fileBlock)
{
    if (isClosed(session))
        return;
    session->unsent += frame.size();
    mBudget->add(session->account, LanBudget::Held::Unsent, frame.size());
    if (fileBlock)
        emit evt_SendBlocks(session->client, frame);
    else
        emit evt_SendData(session->client, frame);
}

void DataSendRunning::dropClient(const SessionPtr &session, const QString &why)
{
    {
        QWriteLocker locker(&queueLock);
        if (session->closed)
            return;
        session->closed = true;
        session->queue.clear();
        session->queuedBlocks = 0;
        if (mClients.value(session->client) == session)
            mClients.remove(session->client);
    }
    qDebug().noquote() << QStringLiteral("(%1)..%2, closed.")
                              .arg(netTransThread::clientNumber(session->client), why);
    emit evt_DropClient(session->client);
}

// ---- Requests ----

void DataSendRunning::PressRecvData(const SessionPtr &session, mitem item)
{
    ComposeAndParseData *parser = session->ParseData;
    int at = item.offset;
    const ComposeAndParseData::FrameRead read = parser->readFrame(item.data, &at);
    // A header whose length no client sends: such a client is not speaking
    // the panel's protocol, whatever follows.
    if (read == ComposeAndParseData::FrameRead::LengthOverBound) {
        dropClient(session, QStringLiteral("Frame length %1 over %2 bytes")
                                .arg(parser->frameLength())
                                .arg(ComposeAndParseData::kMaxFrameLength));
        return;
    }
    const qint64 consumed = at - item.offset;
    {
        // The bytes after this frame wait for the session's next turn, ahead
        // of anything queued since.
        QWriteLocker locker(&queueLock);
        if (session->closed)
            return;
        session->unparsed -= consumed;
        if (at < item.data.size()) {
            item.offset = at;
            session->queue.prepend(item);
        }
    }
    if (read != ComposeAndParseData::FrameRead::FrameComplete) {
        mBudget->parsed(session->account, consumed, parser->collectedBytes(),
                        parser->remainingBytes());
        return;
    }
    // A whole frame is no longer input waiting: the client's next frames,
    // up to the largest, are read while it is handled, however long a put
    // waits for the GUI thread. It is held until it has been handled.
    mBudget->parsed(session->account, consumed, 0, 0);
    mBudget->add(session->account, LanBudget::Held::Kept, parser->collectedBytes());
    handleFrame(session);
}

void DataSendRunning::handleFrame(const SessionPtr &session)
{
    ComposeAndParseData *parser = session->ParseData;
    emit evt_ClientActive(session->client);
    const LanBudget::LargeFrame decoding(mBudget.get(), parser->collectedBytes());
    // A reply kept for the next get takes room of the budget.
    parser->setReplyKept(!mBudget->spent());
    parser->doReplyTCPRequest();
    // A put waits for the GUI thread; a client that has gone meanwhile gets
    // no reply built.
    if (isClosed(session)) {
        parser->setDataParserStatus(ComposeAndParseData::kStateSearching);
        return;
    }
    if (parser->replyRefused()) {
        // Over the request bounds: the codec has said why; nothing is
        // carried out.
    } else if (parser->m_frameCommand == kCmdMeeting) {
        emit onAddMeetingSig(parser->m_theme, parser->m_date, parser->m_startTime,
                             parser->m_endTime, parser->m_linkMan, parser->m_code);
    } else {
        const QByteArray reply = doCreateReplyData(session);
        if (!reply.isEmpty())
            sendFrame(session, reply);
    }
    parser->setDataParserStatus(ComposeAndParseData::kStateSearching);
    // The request fields, the id list and the reply kept for it stay until
    // the client's next frame that changes them.
    mBudget->setKept(session->account, parser->keptBytes());
}

QByteArray DataSendRunning::doCreateReplyData(const SessionPtr &session)
{
    ComposeAndParseData *parser = session->ParseData;
    const int command = parser->m_frameCommand;
    switch (command) {
    case kCmdUiFileStart:
        return startTransfer(session, kUiFileName, kCmdUiFileInfo, kUiTransfer);
    case kCmdArchiveStart:
        return startTransfer(session, kArchiveFileName, kCmdArchiveInfo, kArchiveTransfer);
    case kCmdUiBlockResult:
        resendBlock(session, kCmdUiBlock);
        return QByteArray();
    case kCmdArchiveBlockResult:
        // Acts for every block, as the UI file's result does.
        resendBlock(session, kCmdArchiveBlock);
        return QByteArray();
    case kCmdUiFileDone:
        completeTransfer(session, false);
        return QByteArray();
    case kCmdArchiveDone:
        completeTransfer(session, true);
        return QByteArray();
    case kCmdGetItems:
    case kCmdGetPageItems:
    case ComposeAndParseData::kCmdPutItem:
        return parser->doCreateItemsReply(command);
    default:
        return QByteArray();
    }
}

QByteArray DataSendRunning::startTransfer(const SessionPtr &session, const char *fileName,
                                          int replyCommand, int mode)
{
    ComposeAndParseData *parser = session->ParseData;
    parser->m_blockNum = 0;
    // A new start replaces the transfer before it, reader and all, and its
    // blocks still waiting in the queue or asked for again.
    endTransfer(session);
    dropBlocks(session);
    session->mFileServer = std::make_unique<FileServer>();
    session->mFileServer->initFileConfig(mSettings.fileFolder, QLatin1String(fileName));
    session->readerMode = mode;
    const QByteArray reply = ComposeAndParseData::doCreateData(
        replyCommand, ComposeAndParseData::kTypeJson, getJsonData(session).toUtf8());
    session->transferMode = mode;
    session->blocksLeft = session->mFileServer->blocksize();
    session->blockIndex = 0;
    session->readFailures = 0;
    session->downloading = true;
    return reply;
}

void DataSendRunning::resendBlock(const SessionPtr &session, int command)
{
    ComposeAndParseData *parser = session->ParseData;
    const int index = parser->m_blockNum;
    const QString block = QString::number(index);
    if (parser->m_blockStatus == QLatin1String(kBlockOk)) {
        qDebug().noquote() << QStringLiteral("send ") + block + QStringLiteral(" blocknum succeed!");
        return;
    }
    if (parser->m_blockStatus != QLatin1String(kBlockFailed))
        return;
    // A block is sent again only as a block of the file in progress, under
    // its own command, and only for a whole block number: the reader rounds
    // 2.5 to 3, which is not the block the client named.
    if (!parser->blockNumWhole()) {
        LogThrottle::line(LogThrottle::ResendRequests)
            << QStringLiteral("resend refused: \"Blocknum\" is not a whole number");
        return;
    }
    const int mode = command == kCmdUiBlock ? kUiTransfer : kArchiveTransfer;
    if (session->mFileServer && session->readerMode != mode) {
        LogThrottle::line(LogThrottle::ResendRequests)
            << QStringLiteral("resend refused: 0x%1 is not the command of %2 in progress")
                   .arg(parser->m_frameCommand, 4, 16, QLatin1Char('0'))
                   .arg(session->mFileServer->fileName());
        return;
    }
    LogThrottle::line(LogThrottle::ResendRequests)
        << QStringLiteral("send ") + block + QStringLiteral(" blocknum fail!");
    if (!session->mFileServer || index < 0 || index >= session->mFileServer->blocksize()) {
        LogThrottle::line(LogThrottle::ResendRequests, 0) << kReadFailed;
        return;
    }
    // Queued at once while there is room below the low mark; otherwise it
    // waits, once, however often the client asks.
    const qint64 key = resendKey(command, index);
    if (session->resendKeys.contains(key))
        return;
    session->resends.append(qMakePair(command, index));
    session->resendKeys.insert(key);
    queueResends(session);
}

void DataSendRunning::completeTransfer(const SessionPtr &session, bool archive)
{
    ComposeAndParseData *parser = session->ParseData;
    // After a completion released the reader there is no file: it counts 0.
    const int blocks = session->mFileServer ? session->mFileServer->blocksize() : 0;
    qDebug() << "ParseData->blockSize:" << parser->blockSize << " mFileServer->blocksize:" << blocks;
    if (parser->blockSize != blocks)
        return;
    const QString count = QString::number(parser->blockSize);
    if (parser->m_blockStatus == QLatin1String(kBlockOk)) {
        qDebug().noquote() << (archive ? QStringLiteral("send ") + count + QStringLiteral(" succeed!")
                                       : QStringLiteral("send blocknum succeed!"));
        // The transfer's end is logged before its reader goes.
        endTransfer(session);
        session->resends.clear();
        session->resendKeys.clear();
        session->mFileServer.reset();
        session->readerMode = kNoTransfer;
    } else {
        qDebug().noquote() << (archive ? QStringLiteral("send ") + count + QStringLiteral(" fail!")
                                       : QStringLiteral("send blocknum fail!"));
    }
}

QByteArray DataSendRunning::getFileSendData(const SessionPtr &session, int command, int index)
{
    const QByteArray block =
        session->mFileServer ? session->mFileServer->getBlockData(index) : QByteArray();
    if (block.isEmpty()) {
        qDebug() << kReadFailed;
        return QByteArray();
    }
    QByteArray payload;
    payload.reserve(block.size() + 2);
    payload.append(char((index >> 8) & 0xFF));
    payload.append(char(index & 0xFF));
    payload.append(block);
    return ComposeAndParseData::doCreateData(command, ComposeAndParseData::kTypeFileBlock, payload);
}

QString DataSendRunning::getJsonData(const SessionPtr &session)
{
    const FileServer *file = session->mFileServer.get();
    QJsonObject object;
    object.insert(QStringLiteral("Filename"), file ? file->fileName() : QString());
    object.insert(QStringLiteral("Size"), double(file ? file->size() : 0));
    object.insert(QStringLiteral("blocksize"), file ? file->blocksize() : 0);
    const QString json = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    qDebug().noquote() << QStringLiteral("strJson = ") + json;
    return json;
}
