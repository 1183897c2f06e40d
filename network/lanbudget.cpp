#include "network/lanbudget.h"

#include "network/nettransthread.h"

#include <QMutexLocker>

class LanBudget::Account
{
public:
    Account(QObject *socket, netTransThread *transfer)
        : client(socket)
        , owner(transfer)
    {
    }

    qint64 held() const { return input + unsent + queued + kept; }
    qint64 output() const { return unsent + queued; }

    QObject *const client;
    netTransThread *const owner;
    std::function<void()> wake;
    qint64 input = 0;
    qint64 unsent = 0;
    qint64 queued = 0;
    qint64 kept = 0;
    bool open = true;
    bool heldBack = false;
    // The owner found nothing it could read; the worker found it could not
    // answer.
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

LanBudget::AccountPtr LanBudget::open(QObject *client, netTransThread *owner)
{
    auto account = std::make_shared<Account>(client, owner);
    QMutexLocker locker(&mLock);
    // A socket's address is used again only after the socket is deleted,
    // long after its client left; an account left open would be a fault.
    if (const AccountPtr old = mAccounts.take(client)) {
        forget(old.get());
    }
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
        switch (what) {
        case Held::Input:
            account->input += bytes;
            break;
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
        if (!account->open)
            return;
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
    if (available <= 0)
        return 0;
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
        account->input += take;
        mTotal += take;
        rebalance(account.get(), true, &resumes);
    }
    tell(resumes);
    return take;
}

bool LanBudget::mayAnswer(const AccountPtr &account)
{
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
}

qint64 LanBudget::readAllowance(const Account *account) const
{
    if (account->heldBack || account->unsent >= mLimits.replyMarkBytes)
        return 0;
    return mLimits.inputMarkBytes - account->input;
}

bool LanBudget::answerable(const Account *account) const
{
    if (account->unsent >= mLimits.replyMarkBytes)
        return false;
    // Held back, it is answered only while it takes what it was sent.
    return !account->heldBack || account->output() < mLimits.floorBytes;
}

void LanBudget::rebalance(Account *changed, bool grew, QList<Resume> *resumes)
{
    if (grew && mTotal > mLimits.totalBytes) {
        // The budget is spent: the client that holds the most, of those
        // still going on, waits.
        Account *most = nullptr;
        for (const AccountPtr &account : qAsConst(mAccounts)) {
            if (account->heldBack || account->held() < mLimits.floorBytes)
                continue;
            if (most == nullptr || account->held() > most->held())
                most = account.get();
        }
        if (most != nullptr) {
            most->heldBack = true;
            ++mHeldBack;
        }
    }
    if (mHeldBack > 0 && mTotal <= mLimits.totalBytes - mLimits.totalBytes / 4) {
        for (const AccountPtr &account : qAsConst(mAccounts)) {
            if (account->heldBack) {
                account->heldBack = false;
                noteResume(account.get(), resumes);
            }
        }
        mHeldBack = 0;
    }
    if (changed != nullptr) {
        if (changed->heldBack && changed->held() < mLimits.floorBytes) {
            changed->heldBack = false;
            --mHeldBack;
        }
        noteResume(changed, resumes);
    }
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
