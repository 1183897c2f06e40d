#ifndef LANBUDGET_H
#define LANBUDGET_H

// What the LAN service holds for its clients, client by client and in all:
// input read and not yet handled (bytes waiting to be parsed and the frame
// being collected), frames made and not yet taken by the kernel (replies,
// pushes, file blocks), and what a session keeps from one frame to the next
// (its id list, the reply built for it, its request texts).
//
// Each client keeps to bounds of its own first: it is read only while less
// than the largest frame of its input waits in the panel, and neither read
// nor answered while its unsent frames reach the reply mark; the kernel holds
// the rest of what it sends, which holds the client back.
//
// Beyond that the service keeps one budget for all. Once the clients
// together hold more than it, no client is answered while more than the
// floor of its frames waits unsent, and the client that holds the most is no
// longer read until what it holds
// in flight (input and frames, not what its session keeps) falls back below
// the floor, or the total to three quarters of the budget; the next growth
// holds back the next client that holds the most, and so on. A client with
// less than the floor in flight is never held back, so a phone's short
// requests are read and answered however much the others hold. While it is
// frames held back in the middle that spend the budget, the one of them that
// has collected the most may read the rest of that frame, and only that:
// frames complete one after another, and what they hold is let go. Decoding a frame takes a few
// times its size for a moment, so frames over the floor are decoded one at a
// time over all workers (LargeFrame).
//
// Threads: every operation takes the budget's lock. The transfer threads read
// and write, the session workers parse and answer, the GUI thread queues
// state pushes, and all of them account here. A client that waited is read
// again through its transfer object's event loop, and its worker woken, once
// it may go on; neither is called with the lock held.

#include "network/composeandparsedata.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSemaphore>

#include <functional>
#include <memory>

class netTransThread;

class LanBudget
{
public:
    struct Limits
    {
        // Everything every client holds, together.
        qint64 totalBytes = 4 * 1024 * 1024;
        // A client with less than this in flight is never held back.
        qint64 floorBytes = 64 * 1024;
        // A client's input that waits in the panel: the largest frame,
        // header and all, so that such a frame always fits.
        qint64 inputMarkBytes = ComposeAndParseData::kMaxFrameSize;
        // A client's frames that wait unsent: at this mark it is neither
        // read nor answered until it takes them.
        qint64 replyMarkBytes = 256 * 1024;
    };

    enum class Held {
        Unsent, // handed to the transfer thread, not yet taken by the kernel
        Queued, // frames waiting in the worker's queue (pushes, file blocks)
        Kept,   // what the session keeps between frames
    };

    class Account;
    using AccountPtr = std::shared_ptr<Account>;

    // Held while a frame is decoded and answered: one over the floor waits
    // until no other such frame is, and what it freed goes back to the
    // system once it has been handled.
    class LargeFrame
    {
    public:
        LargeFrame(LanBudget *budget, qint64 bytes);
        ~LargeFrame();
        LargeFrame(const LargeFrame &) = delete;
        LargeFrame &operator=(const LargeFrame &) = delete;

    private:
        QSemaphore *mSlot = nullptr;
    };

    LanBudget();
    explicit LanBudget(const Limits &limits);
    ~LanBudget();
    LanBudget(const LanBudget &) = delete;
    LanBudget &operator=(const LanBudget &) = delete;

    const Limits &limits() const { return mLimits; }

    // A client adopted by the transfer object owner, which is asked to read
    // it again (readAgain) once it may after it had to wait.
    AccountPtr open(QObject *client, netTransThread *owner);
    // The client's account; null when it has none.
    AccountPtr accountOf(QObject *client) const;
    // The client has gone: what it held leaves the total, and later changes
    // to its account count for nothing.
    void close(QObject *client);
    // Called (from any thread) when the client may be answered again after
    // its worker found it could not.
    void setWake(const AccountPtr &account, std::function<void()> wake);

    void add(const AccountPtr &account, Held what, qint64 bytes);
    void setKept(const AccountPtr &account, qint64 bytes);
    // How much of the available input may be read now; it counts as input
    // waiting to be parsed at once. When not all of it may, the client's
    // owner reads it again once it may.
    qint64 takeInput(const AccountPtr &account, qint64 available);
    // The worker parsed: consumed bytes left the input waiting, the frame
    // under way has collected bytes, and remaining bytes of it are still to
    // come. A frame complete counts as collected no more.
    void parsed(const AccountPtr &account, qint64 consumed, qint64 collected, qint64 remaining);
    // Whether the client's next frame may be handled now; when not, its
    // worker is woken once it may.
    bool mayAnswer(const AccountPtr &account);

    qint64 total() const;
    // Whether the clients together hold more than the budget.
    bool spent() const;
    // What the client holds, and whether the total holds it back.
    qint64 heldBy(const AccountPtr &account) const;
    bool isHeldBack(const AccountPtr &account) const;

    // No owner is asked to read and no worker woken any more: the service
    // is stopping.
    void shutdown();

private:
    struct Resume;

    // Under the lock: holds back or lets go after a change of the account,
    // and notes whom to tell.
    void rebalance(Account *changed, bool grew, QList<Resume> *resumes);
    void release(Account *account, QList<Resume> *resumes);
    void noteResume(Account *account, QList<Resume> *resumes) const;
    // Takes a closed account out of the total.
    void forget(Account *account);
    qint64 readAllowance(const Account *account) const;
    bool answerable(const Account *account) const;
    void tell(const QList<Resume> &resumes);

    const Limits mLimits;
    QSemaphore mLargeFrameSlot{1};
    mutable QMutex mLock;
    QHash<QObject *, AccountPtr> mAccounts;
    qint64 mTotal = 0;
    int mHeldBack = 0; // accounts held back now
    // Of those held back, the one that may finish its frame under way.
    Account *mFinishing = nullptr;
    bool mSpent = false; // the total was over the budget at the last change
    bool mShutdown = false;
};

#endif // LANBUDGET_H
