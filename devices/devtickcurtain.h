#ifndef DEVTICKCURTAIN_H
#define DEVTICKCURTAIN_H

// A curtain motor whose board pulses the relays itself: one frame per
// command, its reserve byte telling the board which pulse to give. Items open
// (kind 24), close (25) and stop (26).

#include "devices/relayslot.h"

#include <QObject>
#include <QString>

class comManager;

class devTickCurtain : public QObject
{
    Q_OBJECT
public:
    static constexpr int kOpenKind = 24;

    devTickCurtain();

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
    // Queues the pulse that drives the curtain to the item (t_curtain::Item).
    void SetCurtain(int item, int delay);

    uchar mId = 0;
    QString mName;
    QString mLocation;
    uchar mPannelID;
    t_curtain mCurtain;
    comManager *mComManager;
};

#endif // DEVTICKCURTAIN_H
