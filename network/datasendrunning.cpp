#include "network/datasendrunning.h"

#include "network/composeandparsedata.h"
#include "network/fileserver.h"
#include "network/nettransthread.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QReadLocker>
#include <QWriteLocker>

#include <algorithm>
#include <climits>

namespace {

const char kBlockOk[] = "0";
const char kBlockFailed[] = "1";

bool isFrame(const QByteArray &bytes)
{
    return bytes.size() >= 2 && uchar(bytes.at(0)) == ComposeAndParseData::kFrameHead1
        && uchar(bytes.at(1)) == ComposeAndParseData::kFrameHead2;
}

// How many of the bytes the frame reader, in the given state, may take in
// one call without passing the end of a frame header. The reader skips a
// header whose length is over the bound and would read on into a frame
// behind it, so each header is ended in a call of its own and checked.
int untilHeaderEnd(const QByteArray &bytes, int state)
{
    const int header = ComposeAndParseData::kFrameHeaderSize;
    // States 2 to 8 have read that many header bytes.
    if (state >= 2 && state < header)
        return qMin(bytes.size(), header - state);
    if (state == 1 && !bytes.isEmpty() && uchar(bytes.at(0)) == ComposeAndParseData::kFrameHead2)
        return qMin(bytes.size(), header - 1);
    if (state > 1)
        return bytes.size(); // collecting a payload
    const char start[] = {char(ComposeAndParseData::kFrameHead1),
                          char(ComposeAndParseData::kFrameHead2)};
    const int at = bytes.indexOf(QByteArray::fromRawData(start, 2));
    return at < 0 ? bytes.size() : qMin(bytes.size(), at + header);
}

} // namespace

struct DataSendRunning::Session
{
    explicit Session(QObject *socket)
        : client(socket)
    {
    }

    QObject *const client;

    // Guarded by queueLock.
    QList<mitem> queue;
    qint64 unparsed = 0; // received bytes waiting in the queue
    bool closed = false;

    // Bytes of frames handed to the transfer thread that have not reached
    // the socket yet.
    std::atomic<qint64> unsent{0};

    // The worker's loop only, once the session is in the list.
    ComposeAndParseData *ParseData = nullptr;
    int transferMode = kNoTransfer;
    int blocksLeft = 0;
    int blockIndex = 0;
    int readFailures = 0;
    std::unique_ptr<FileServer> mFileServer;
};

DataSendRunning::DataSendRunning()
    : DataSendRunning(Settings())
{
}

DataSendRunning::DataSendRunning(const Settings &settings)
    : QThread(nullptr)
    , mSettings(settings)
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
    SessionPtr overflow;
    int queued = 0;
    {
        QWriteLocker locker(&queueLock);
        const SessionPtr session = mClients.value(client);
        if (!session)
            return;
        session->queue.append(mitem{1, adata});
        session->unparsed += adata.size();
        queued = session->queue.size();
        if (session->unparsed > mSettings.maxUnparsedBytes)
            overflow = session;
    }
    qDebug().noquote() << QStringLiteral("SocketThread: AddSendData start = ") + QString::number(queued);
    if (overflow) {
        dropClient(overflow, QStringLiteral("Unparsed input over %1 bytes")
                                 .arg(mSettings.maxUnparsedBytes));
    }
    wake();
}

void DataSendRunning::doNewClientConnected(QObject *client, qulonglong)
{
    auto session = std::make_shared<Session>(client);
    // Made here, in the transfer thread, which has an event loop to release
    // the codec's controller object later.
    session->ParseData = new ComposeAndParseData;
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
    }
    wake();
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
    ReportData->m_frameCommand = kCmdReported;
    ReportData->m_frameType = ComposeAndParseData::kTypeIotPayload;
    ReportData->m_ctrl = QStringLiteral("reported");
    ReportData->m_object = QStringLiteral("items");
    ReportData->m_itemId = itemId;
    ReportData->m_status = QLatin1String(state == 1 ? ComposeAndParseData::kStatusOn
                                                    : ComposeAndParseData::kStatusOff);
    const QString json = ReportData->doCreateGetItemsAttrJson();
    const QByteArray payload = ReportData->doGetProTobufData(json);
    const QByteArray frame =
        ComposeAndParseData::doCreateData(kCmdReported, ComposeAndParseData::kTypeIotPayload, payload);
    {
        // Behind whatever is queued to each client already.
        QWriteLocker locker(&queueLock);
        for (const SessionPtr &session : qAsConst(mClients)) {
            if (!session->closed)
                session->queue.append(mitem{0, frame});
        }
    }
    wake();
}

// ---- The worker's loop ----

void DataSendRunning::run()
{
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
    if (session->ParseData != nullptr) {
        // Belongs to the transfer thread, which deletes it.
        session->ParseData->deleteLater();
        session->ParseData = nullptr;
    }
}

// One turn of one session: at most one queue item handled (a run of block
// frames counting as one) and one turn's blocks queued. True when something
// was done.
bool DataSendRunning::serveTurn(const SessionPtr &session)
{
    mitem item;
    bool haveItem = false;
    {
        QWriteLocker locker(&queueLock);
        if (session->closed)
            return false;
        if (!session->queue.isEmpty()) {
            item = session->queue.takeFirst();
            haveItem = true;
            if (item.isReceived == 1)
                session->unparsed -= item.data.size();
            // Block frames next to each other leave in one write.
            for (int n = 1; item.fileBlock && n < mSettings.blocksPerWrite
                 && !session->queue.isEmpty() && session->queue.first().fileBlock;
                 ++n) {
                item.data += session->queue.takeFirst().data;
            }
        }
    }
    if (haveItem) {
        if (item.isReceived == 1)
            PressRecvData(session, item.data);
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

// Queues the transfer's next blocks, as many as fit below the low mark of
// unsent bytes, up to one write's worth.
bool DataSendRunning::stepTransfer(const SessionPtr &session)
{
    if (session->transferMode != kUiTransfer && session->transferMode != kArchiveTransfer)
        return false;
    if (session->blocksLeft <= 0) {
        endTransfer(session);
        return false;
    }
    const bool ui = session->transferMode == kUiTransfer;
    qint64 room = mSettings.blockLowMarkBytes - session->unsent.load();
    bool worked = false;
    for (int n = 0; n < mSettings.blocksPerWrite && room > 0 && session->blocksLeft > 0; ++n) {
        const QByteArray frame =
            getFileSendData(session, ui ? kCmdUiBlock : kCmdArchiveBlock, session->blockIndex);
        worked = true;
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
    if (worked)
        emit evt_ClientActive(session->client);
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
}

int DataSendRunning::AddSendData(const SessionPtr &session, const QByteArray &frame)
{
    QWriteLocker locker(&queueLock);
    if (session->closed)
        return -1;
    session->queue.append(mitem{0, frame, true});
    return 0;
}

void DataSendRunning::sendFrame(const SessionPtr &session, const QByteArray &frame, bool fileBlock)
{
    {
        QReadLocker locker(&queueLock);
        if (session->closed)
            return;
    }
    session->unsent += frame.size();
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
        if (mClients.value(session->client) == session)
            mClients.remove(session->client);
    }
    qDebug().noquote() << QStringLiteral("(%1)..%2, closed.")
                              .arg(netTransThread::clientNumber(session->client), why);
    emit evt_DropClient(session->client);
}

// ---- Requests ----

void DataSendRunning::PressRecvData(const SessionPtr &session, const QByteArray &bytes)
{
    ComposeAndParseData *parser = session->ParseData;
    QByteArray rest = bytes;
    while (!rest.isEmpty()) {
        const int span = untilHeaderEnd(rest, parser->getDataParserStatus());
        if (span < rest.size())
            rest = parser->doParseTCPDataForByte(rest.left(span)) + rest.mid(span);
        else
            rest = parser->doParseTCPDataForByte(rest);
        // The reader drops a header whose length no client sends; such a
        // client is not speaking the panel's protocol, whatever follows.
        if (parser->frameLength() > ComposeAndParseData::kMaxFrameLength) {
            dropClient(session, QStringLiteral("Frame length %1 over %2 bytes")
                                    .arg(parser->frameLength())
                                    .arg(ComposeAndParseData::kMaxFrameLength));
            return;
        }
        if (parser->getDataParserStatus() != ComposeAndParseData::kStateFrameComplete)
            continue;
        emit evt_ClientActive(session->client);
        parser->doReplyTCPRequest();
        if (parser->replyRefused()) {
            // Over the request bounds: the codec has said why; nothing is
            // carried out.
        } else if (parser->m_frameCommand == kCmdMeeting) {
            emit onAddMeetingSig(parser->m_theme, parser->m_date, parser->m_startTime,
                                 parser->m_endTime, parser->m_linkMan, parser->m_code);
        } else {
            const QByteArray reply = doCreateReplyData(session);
            if (isFrame(reply))
                sendFrame(session, reply);
        }
        parser->setDataParserStatus(ComposeAndParseData::kStateSearching);
    }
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
        if (parser->m_ctrl != QLatin1String("get") || parser->m_object != QLatin1String("items"))
            return QByteArray();
        break;
    case ComposeAndParseData::kCmdPutItem:
        parser->m_itemId = parser->m_object;
        parser->m_object = QStringLiteral("items");
        break;
    default:
        return QByteArray();
    }
    parser->m_frameType = ComposeAndParseData::kTypeIotPayload;
    const QString json = parser->doCreateGetItemsAttrJson();
    // An id list over the codec's bounds gets no reply (the codec has said
    // why in the log), not a frame with an empty payload.
    if (json.isNull())
        return QByteArray();
    const QByteArray payload = parser->doGetProTobufData(json);
    return ComposeAndParseData::doCreateData(command, ComposeAndParseData::kTypeIotPayload, payload);
}

QByteArray DataSendRunning::startTransfer(const SessionPtr &session, const char *fileName,
                                          int replyCommand, int mode)
{
    ComposeAndParseData *parser = session->ParseData;
    parser->m_blockNum = 0;
    // A new start replaces the transfer before it, reader and all, and its
    // blocks still waiting in the queue.
    endTransfer(session);
    {
        QWriteLocker locker(&queueLock);
        session->queue.erase(std::remove_if(session->queue.begin(), session->queue.end(),
                                            [](const mitem &item) { return item.fileBlock; }),
                             session->queue.end());
    }
    session->mFileServer = std::make_unique<FileServer>();
    session->mFileServer->initFileConfig(mSettings.fileFolder, QLatin1String(fileName));
    parser->m_frameCommand = replyCommand;
    parser->m_frameType = ComposeAndParseData::kTypeJson;
    const QByteArray reply = ComposeAndParseData::doCreateData(
        replyCommand, ComposeAndParseData::kTypeJson, getJsonData(session).toUtf8());
    session->transferMode = mode;
    session->blocksLeft = session->mFileServer->blocksize();
    session->blockIndex = 0;
    session->readFailures = 0;
    return reply;
}

void DataSendRunning::resendBlock(const SessionPtr &session, int command)
{
    ComposeAndParseData *parser = session->ParseData;
    const QString block = QString::number(parser->m_blockNum);
    if (parser->m_blockStatus == QLatin1String(kBlockOk)) {
        qDebug().noquote() << QStringLiteral("send ") + block + QStringLiteral(" blocknum succeed!");
    } else if (parser->m_blockStatus == QLatin1String(kBlockFailed)) {
        qDebug().noquote() << QStringLiteral("send ") + block + QStringLiteral(" blocknum fail!");
        const QByteArray frame = getFileSendData(session, command, parser->m_blockNum);
        if (!frame.isEmpty())
            AddSendData(session, frame);
    }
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
        session->mFileServer.reset();
        endTransfer(session);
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
        qDebug() << "read file data NULL";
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
    const int command = session->ParseData->m_frameCommand;
    if (command != kCmdUiFileInfo && command != kCmdArchiveInfo)
        return QString();
    const FileServer *file = session->mFileServer.get();
    QJsonObject object;
    object.insert(QStringLiteral("Filename"), file ? file->fileName() : QString());
    object.insert(QStringLiteral("Size"), double(file ? file->size() : 0));
    object.insert(QStringLiteral("blocksize"), file ? file->blocksize() : 0);
    const QString json = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    qDebug().noquote() << QStringLiteral("strJson = ") + json;
    return json;
}
