#include "network/lanbudget.h"

#include "network/nettransthread.h"

#include <QMutexLocker>

#ifdef __GLIBC__
#include <malloc.h>
#endif

class LanBudget::Account
{
public:
    Account(QObject *socket, netTransThread *transfer)
        : client(socket)
        , owner(transfer)
    {
    }

    qint64 input() const { return waiting + collected; }
    qint64 output() const { return unsent + queued; }
    // What reading and answering the client make grow, and what drains as
    // it is parsed and taken.
    qint64 inFlight() const { return input() + output(); }
    qint64 held() const { return inFlight() + kept; }

    QObject *const client;
    netTransThread *const owner;
    std::function<void()> wake;
    qint64 waiting = 0;   // input read, not yet parsed
    qint64 collected = 0; // of the frame under way
    qint64 remaining = 0; // of the frame under way, still to come
    qint64 unsent = 0;
    qint64 queued = 0;
    qint64 kept = 0;
    bool open = true;
    bool heldBack = false;
    // The owner left input unread; the worker found it could not answer.
    bool waitsToRead = false;
    bool waitsToAnswer = false;
};

struct LanBudget::Resume
{
    QObject *client = nullptr;
    netTransThread *owner = nullptr; // null: nothing to read again
    std::function<void()> wake;      // empty: no worker to wake
};

LanBudget::LanBudget()
    : LanBudget(Limits())
{
}

LanBudget::LanBudget(const Limits &limits)
    : mLimits(limits)
{
}

LanBudget::~LanBudget() = default;

LanBudget::LargeFrame::LargeFrame(LanBudget *budget, qint64 bytes)
{
    if (bytes < budget->mLimits.floorBytes)
        return;
    mSlot = &budget->mLargeFrameSlot;
    mSlot->acquire();
}

LanBudget::LargeFrame::~LargeFrame()
{
    if (mSlot == nullptr)
        return;
#ifdef __GLIBC__
    // The frame and its decoding let go of megabytes, freed in the arenas
    // of several threads: they go back to the system before the next.
    malloc_trim(0);
#endif
    mSlot->release();
}

LanBudget::AccountPtr LanBudget::open(QObject *client, netTransThread *owner)
{
    auto account = std::make_shared<Account>(client, owner);
    QMutexLocker locker(&mLock);
    // A socket's address is used again only after the socket is deleted,
    // long after its client left; an account left open would be a fault.
    if (const AccountPtr old = mAccounts.take(client))
        forget(old.get());
    mAccounts.insert(client, account);
    return account;
}

LanBudget::AccountPtr LanBudget::accountOf(QObject *client) const
{
    QMutexLocker locker(&mLock);
    return mAccounts.value(client);
}

void LanBudget::close(QObject *client)
{
    QList<Resume> resumes;
    {
        QMutexLocker locker(&mLock);
        const AccountPtr account = mAccounts.take(client);
        if (!account)
            return;
        forget(account.get());
        rebalance(nullptr, false, &resumes);
    }
    tell(resumes);
}

void LanBudget::setWake(const AccountPtr &account, std::function<void()> wake)
{
    QMutexLocker locker(&mLock);
    account->wake = std::move(wake);
}

void LanBudget::add(const AccountPtr &account, Held what, qint64 bytes)
{
    if (!account || bytes == 0)
        return;
    QList<Resume> resumes;
    {
        QMutexLocker locker(&mLock);
        if (!account->open)
            return;
        switch (what) {
        case Held::Unsent:
            account->unsent += bytes;
            break;
        case Held::Queued:
            account->queued += bytes;
            break;
        case Held::Kept:
            account->kept += bytes;
            break;
        }
        mTotal += bytes;
        rebalance(account.get(), bytes > 0, &resumes);
    }
    tell(resumes);
}

void LanBudget::setKept(const AccountPtr &account, qint64 bytes)
{
    if (!account)
        return;
    qint64 change = 0;
    {
        QMutexLocker locker(&mLock);
        change = bytes - account->kept;
    }
    // Only the session's worker sets what it keeps.
    add(account, Held::Kept, change);
}

qint64 LanBudget::takeInput(const AccountPtr &account, qint64 available)
{
    if (!account || available <= 0)
        return qMax<qint64>(0, available);
    QList<Resume> resumes;
    qint64 take = 0;
    {
        QMutexLocker locker(&mLock);
        if (!account->open)
            return available;
        take = qMax<qint64>(0, qMin(available, readAllowance(account.get())));
        // What is left waits in the socket until the client may go on.
        if (take < available)
            account->waitsToRead = true;
        if (take == 0)
            return 0;
        account->waiting += take;
        mTotal += take;
        rebalance(account.get(), true, &resumes);
    }
    tell(resumes);
    return take;
}

void LanBudget::parsed(const AccountPtr &account, qint64 consumed, qint64 collected,
                       qint64 remaining)
{
    if (!account)
        return;
    QList<Resume> resumes;
    {
        QMutexLocker locker(&mLock);
        if (!account->open)
            return;
        const qint64 change = collected - account->collected - consumed;
        account->waiting -= consumed;
        account->collected = collected;
        account->remaining = remaining;
        mTotal += change;
        rebalance(account.get(), change > 0, &resumes);
    }
    tell(resumes);
}

bool LanBudget::mayAnswer(const AccountPtr &account)
{
    if (!account)
        return true;
    QMutexLocker locker(&mLock);
    if (!account->open || answerable(account.get()))
        return true;
    account->waitsToAnswer = true;
    return false;
}

qint64 LanBudget::total() const
{
    QMutexLocker locker(&mLock);
    return mTotal;
}

bool LanBudget::spent() const
{
    QMutexLocker locker(&mLock);
    return mTotal > mLimits.totalBytes;
}

qint64 LanBudget::heldBy(const AccountPtr &account) const
{
    QMutexLocker locker(&mLock);
    return account->held();
}

bool LanBudget::isHeldBack(const AccountPtr &account) const
{
    QMutexLocker locker(&mLock);
    return account->heldBack;
}

void LanBudget::shutdown()
{
    QMutexLocker locker(&mLock);
    mShutdown = true;
}

void LanBudget::forget(Account *account)
{
    mTotal -= account->held();
    account->open = false;
    if (account->heldBack) {
        account->heldBack = false;
        --mHeldBack;
    }
    if (mFinishing == account)
        mFinishing = nullptr;
}

qint64 LanBudget::readAllowance(const Account *account) const
{
    if (account->unsent >= mLimits.replyMarkBytes)
        return 0;
    if (!account->heldBack)
        return mLimits.inputMarkBytes - account->input();
    if (account == mFinishing)
        return account->remaining - account->waiting;
    return 0;
}

bool LanBudget::answerable(const Account *account) const
{
    if (account->unsent >= mLimits.replyMarkBytes)
        return false;
    // Held back, or while the budget is spent, it is answered only while it
    // takes what it was sent.
    if (account->heldBack || mTotal > mLimits.totalBytes)
        return account->output() < mLimits.floorBytes;
    return true;
}

void LanBudget::release(Account *account, QList<Resume> *resumes)
{
    account->heldBack = false;
    --mHeldBack;
    if (mFinishing == account)
        mFinishing = nullptr;
    noteResume(account, resumes);
}

void LanBudget::rebalance(Account *changed, bool grew, QList<Resume> *resumes)
{
    if (grew && mTotal > mLimits.totalBytes) {
        // The budget is spent: the client that holds the most, of those with
        // enough in flight and still going on, waits.
        Account *most = nullptr;
        for (const AccountPtr &account : qAsConst(mAccounts)) {
            if (account->heldBack || account->inFlight() < mLimits.floorBytes)
                continue;
            if (most == nullptr || account->held() > most->held())
                most = account.get();
        }
        if (most != nullptr) {
            most->heldBack = true;
            ++mHeldBack;
        }
    }
    if (changed != nullptr && changed->heldBack && changed->inFlight() < mLimits.floorBytes)
        release(changed, resumes);
    if (mHeldBack > 0 && mTotal <= mLimits.totalBytes - mLimits.totalBytes / 4) {
        for (const AccountPtr &account : qAsConst(mAccounts)) {
            if (account->heldBack)
                release(account.get(), resumes);
        }
    }
    if (mHeldBack == 0) {
        mFinishing = nullptr;
    } else {
        // Frames held back halfway hold their bytes until they complete: one
        // of them at a time, the furthest on, may complete, as long as that
        // is what spends the budget. One whose replies wait unread could not
        // be parsed. A budget spent on what stays (kept lists, replies
        // nobody reads) lets no frame over the floor in.
        qint64 halfway = 0;
        Account *furthest = nullptr;
        for (const AccountPtr &account : qAsConst(mAccounts)) {
            if (!account->heldBack || account->collected == 0)
                continue;
            halfway += account->collected;
            if (answerable(account.get())
                && (furthest == nullptr || account->collected > furthest->collected))
                furthest = account.get();
        }
        if (mTotal - halfway > mLimits.totalBytes) {
            mFinishing = nullptr;
        } else if (mFinishing == nullptr || mFinishing->collected == 0 || !mFinishing->heldBack) {
            mFinishing = furthest;
            if (furthest != nullptr)
                noteResume(furthest, resumes);
        }
    }
    if (mSpent && mTotal <= mLimits.totalBytes) {
        // Room again: clients whose replies waited may be answered.
        for (const AccountPtr &account : qAsConst(mAccounts))
            noteResume(account.get(), resumes);
    } else if (changed != nullptr) {
        noteResume(changed, resumes);
    }
    mSpent = mTotal > mLimits.totalBytes;
}

void LanBudget::noteResume(Account *account, QList<Resume> *resumes) const
{
    Resume resume;
    resume.client = account->client;
    if (account->waitsToRead && readAllowance(account) > 0) {
        account->waitsToRead = false;
        resume.owner = account->owner;
    }
    if (account->waitsToAnswer && answerable(account)) {
        account->waitsToAnswer = false;
        resume.wake = account->wake;
    }
    if (resume.owner != nullptr || resume.wake)
        resumes->append(resume);
}

void LanBudget::tell(const QList<Resume> &resumes)
{
    if (resumes.isEmpty())
        return;
    {
        QMutexLocker locker(&mLock);
        if (mShutdown)
            return;
    }
    for (const Resume &resume : resumes) {
        if (resume.owner != nullptr) {
            netTransThread *owner = resume.owner;
            QObject *client = resume.client;
            QMetaObject::invokeMethod(
                owner, [owner, client]() { owner->readAgain(client); }, Qt::QueuedConnection);
        }
        if (resume.wake)
            resume.wake();
    }
}
