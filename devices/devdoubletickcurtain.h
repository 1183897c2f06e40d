#ifndef DEVDOUBLETICKCURTAIN_H
#define DEVDOUBLETICKCURTAIN_H

// A pulse curtain that stops by pulsing the direction it runs. Items open
// (kind 27) and close (28); stop is a scene action only. Its states exist
// (the stop pulse and the scenes read them) but its items always show 0.

#include "devices/relayslot.h"

#include <QObject>
#include <QString>

class comManager;

class devDoubleTickCurtain : public QObject
{
    Q_OBJECT
public:
    static constexpr int kOpenKind = 27;
    static constexpr int kKinds = 2; // open and close: no kind names the stop item

    devDoubleTickCurtain();

    int SetDeviceAttr(const QString &name, uchar id, const QString &location);
    int SetDeviceCtrl(int attr, const QString &itemid, const QString &gid, const QString &privdata);
    int GetItemStatus(const QString &itemid) const;
    int SetItemStatus(const QString &itemid, int)
    {
        return mCurtain.userCommand(this, itemid);
    }
    QString GetItemGroupID(const QString &itemid) const { return mCurtain.groupId(itemid); }
    int SetGroupItemStatus(const QString &, int) { return 0; }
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

#endif // DEVDOUBLETICKCURTAIN_H
