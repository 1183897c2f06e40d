#ifndef DATASENDRUNNING_H
#define DATASENDRUNNING_H

// The session worker of one LAN transfer thread. The transfer thread owns
// the sockets; the worker does everything else for each of its clients: it
// queues the bytes received, cuts them into LAN frames, carries out each
// command, sends the replies back through the transfer thread, streams the
// UI description file and the image archive in numbered blocks, and pushes
// item states ("reported" frames) when the panel asks for it.
//
// Every client has a session of its own: frame reader and request fields (a
// codec), queue, file transfer and file reader. A session starts empty when
// its client is adopted and is dropped when it leaves, so nothing of one
// client ever reaches another.
//
// The loop shares the worker between its sessions in turns: a turn of a
// session handles one frame of its input (the rest of a write waits for the
// session's next turn) or sends what it has queued. What every session holds
// counts against the service's budget (LanBudget): a client that leaves its
// frames unread, or holds the most of a spent budget, is neither read nor
// answered any further until it catches up; a session that has ended gets no
// further turn.
//
// Threads: the worker's own loop (run) parses, answers and reads files; the
// transfer thread calls doAddSendData, doNewClientConnected,
// doClientDisconnected and doDataTransferred inside its emits; the GUI thread
// calls doReportedData and clientBusy. queueLock guards the session list and
// every session's queue and flags; it is never held while a frame is parsed,
// a command is carried out or the worker waits for the GUI thread.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <memory>

#include "network/composeandparsedata.h"
#include "network/lanbudget.h"

// One queue element: bytes received from the client and still to be parsed
// (isReceived 1; those before offset are parsed already), or a finished
// frame to send (0), which may be a block of a file the client downloads.
struct mitem
{
    int isReceived = 0;
    QByteArray data;
    bool fileBlock = false;
    int offset = 0;
};

class DataSendRunning : public QThread
{
    Q_OBJECT
public:
    // The files clients download, in the panel's installation folder.
    static constexpr const char *kFileFolder = "/usr/app/kelvara/";
    static constexpr const char *kUiFileName = "ui_utf_8.xml";
    static constexpr const char *kArchiveFileName = "images.zip";

    // LAN commands.
    static constexpr int kCmdHello = 0x0101;
    static constexpr int kCmdUiFileStart = 0x0105;
    static constexpr int kCmdUiFileInfo = 0x0106;
    static constexpr int kCmdUiBlockResult = 0x0107;
    static constexpr int kCmdUiFileDone = 0x0108;
    static constexpr int kCmdArchiveStart = 0x0109;
    static constexpr int kCmdArchiveInfo = 0x010A;
    static constexpr int kCmdArchiveBlockResult = 0x010B;
    static constexpr int kCmdArchiveDone = 0x010C;
    static constexpr int kCmdMeeting = 0x0130;
    static constexpr int kCmdGetItems = 0x0301;
    static constexpr int kCmdReported = 0x0302;
    // The put command is the codec's (ComposeAndParseData::kCmdPutItem), which
    // carries it out.
    static constexpr int kCmdGetPageItems = 0x0309;
    static constexpr int kCmdUiBlock = 0x0206;
    static constexpr int kCmdArchiveBlock = 0x020A;

    // File transfer modes.
    static constexpr int kNoTransfer = 0;
    static constexpr int kUiTransfer = 1;
    static constexpr int kArchiveTransfer = 2;

    // Timings and bounds; the program keeps the defaults.
    struct Settings
    {
        QString fileFolder = QLatin1String(kFileFolder);
        // The loop's waits: without a client, and before a block that could
        // not be read is tried again. With clients and nothing to do the
        // loop waits for work (a frame, a transfer moving on, a push, a
        // client coming or going), which ends any wait at once.
        int idleNoClientMs = 2000;
        int idleEmptyQueueMs = 10;
        // File blocks, the transfer's own and those a client asks for again,
        // are queued only while less than this of the client's frames waits in
        // the panel (queued or unsent), so a slow reader never makes the panel
        // hold a file. A block asked for again while it waits is asked once.
        qint64 blockLowMarkBytes = 64 * 1024;
        // A block that can't be read this often in a row ends its transfer.
        int blockReadTries = 3;
        // Block frames queued in one turn and written in one piece while the
        // client keeps up (the frames on the wire stay the same).
        int blocksPerWrite = 16;
    };

    DataSendRunning();
    // With the budget its clients count against, shared with the transfer
    // objects and the other workers.
    DataSendRunning(const Settings &settings, const std::shared_ptr<LanBudget> &budget);
    ~DataSendRunning() override;

    // Pushes the item state to every attached client (GUI thread).
    void doReportedData(const QString &itemId, int state);
    // True while the client downloads a file or frames of it are still on
    // their way out of the panel: such a client never makes room for
    // another. Any thread.
    bool clientBusy(QObject *client);

    // Ends the loop; the caller waits for the thread. Only tests stop a
    // worker.
    void requestStop();

public slots:
    void doAddSendData(QObject *client, const QByteArray &adata);
    void doNewClientConnected(QObject *client, qulonglong extraData);
    void doClientDisconnected(QObject *client, qulonglong extraData);
    // Bytes of the client's frames that reached its socket.
    void doDataTransferred(QObject *client, qlonglong written, qulonglong extraData);

signals:
    void evt_SendData(QObject *client, const QByteArray &data);
    // Block frames of a download, written like any frame but not logged:
    // the transfer is logged at its start and its end.
    void evt_SendBlocks(QObject *client, const QByteArray &frames);
    // The client broke a bound (an oversized frame); the transfer thread
    // drops the connection.
    void evt_DropClient(QObject *client);
    // The client completed a frame, or its download moved on.
    void evt_ClientActive(QObject *client);
    // A meeting received with command 0x0130.
    void onAddMeetingSig(const QString &m_theme, const QString &m_date,
                         const QString &m_startTime, const QString &m_endTime,
                         const QString &m_linkMan, const QString &m_code);

protected:
    void run() override;

private:
    struct Session;
    using SessionPtr = std::shared_ptr<Session>;

    QList<SessionPtr> takeSessions();
    bool serveTurn(const SessionPtr &session);
    bool stepTransfer(const SessionPtr &session);
    // True when a transfer waits to read a block again.
    static bool retrying(const SessionPtr &session);
    // Room for block frames below the low mark.
    qint64 blockRoom(const SessionPtr &session);
    // Handles the next frame of the received bytes, from item.offset on.
    void PressRecvData(const SessionPtr &session, mitem item);
    void handleFrame(const SessionPtr &session);
    QByteArray doCreateReplyData(const SessionPtr &session);
    QByteArray getFileSendData(const SessionPtr &session, int command, int index);
    QString getJsonData(const SessionPtr &session);
    QByteArray startTransfer(const SessionPtr &session, const char *fileName, int replyCommand,
                             int mode);
    void resendBlock(const SessionPtr &session, int command);
    bool queueResends(const SessionPtr &session);
    void completeTransfer(const SessionPtr &session, bool archive);
    void endTransfer(const SessionPtr &session);
    void dropBlocks(const SessionPtr &session);

    int AddSendData(const SessionPtr &session, const QByteArray &frame);
    void sendFrame(const SessionPtr &session, const QByteArray &frame, bool fileBlock = false);
    bool isClosed(const SessionPtr &session);
    void dropClient(const SessionPtr &session, const QString &why);
    void release(const SessionPtr &session);

    void wake();
    void waitForWork(int timeoutMs);

    const Settings mSettings;
    const std::shared_ptr<LanBudget> mBudget;

    QReadWriteLock queueLock;
    // Attached clients, and every session until the loop has released it.
    QHash<QObject *, SessionPtr> mClients;
    QList<SessionPtr> mSessions;

    // Builds the state pushes (GUI thread only).
    ComposeAndParseData *ReportData;

    QMutex mWakeLock;
    QWaitCondition mWakeCondition;
    bool mWakeRequested = false;
    std::atomic<bool> mStopRequested{false};
};

#endif // DATASENDRUNNING_H
