#ifndef DEVDIRCURTAIN_H
#define DEVDIRCURTAIN_H

// A curtain motor on two relays that the board holds: one for opening, one
// for closing. Items open (kind 21), close (22) and stop (23). The relays are
// interlocked: a direction relay goes on only in the same frame as, or after,
// the frame that switches the other one off.

#include "devices/relayslot.h"

#include <QObject>
#include <QString>

class comManager;

class devDirCurtain : public QObject
{
    Q_OBJECT
public:
    static constexpr int kOpenKind = 21;

    devDirCurtain();

    int SetDeviceAttr(const QString &name, uchar id, const QString &location);
    int SetDeviceCtrl(int attr, const QString &itemid, const QString &gid, const QString &privdata);
    int GetItemStatus(const QString &itemid) const { return mCurtain.status(itemid); }
    int SetItemStatus(const QString &itemid, int)
    {
        return mCurtain.userCommand(this, itemid);
    }
    QString GetItemGroupID(const QString &itemid) const { return mCurtain.groupId(itemid); }
    int SetGroupItemStatus(const QString &itemid, int state)
    {
        return mCurtain.setShown(itemid, state);
    }
    int DevSceneCtrl(const QString &action, int delay)
    {
        return mCurtain.sceneCommand(action, delay);
    }
    int DevSceneStatus(const QString &action) const { return mCurtain.sceneStatus(action); }
    void onCheckStatusChanged(uchar relayid, uchar, uchar, uchar)
    {
        mCurtain.onStatusFrame(mId, relayid);
    }

private slots:
    void onCheckTimeout();

private:
    // Queues the frames that drive the curtain to the item (t_curtain::Item).
    void SetCurtain(int item, int delay);
    void queue(uchar board, uchar mask, uchar value, int delay);

    uchar mId = 0;
    QString mName;
    QString mLocation;
    uchar mPannelID;
    t_curtain mCurtain;
    comManager *mComManager;
};

#endif // DEVDIRCURTAIN_H
