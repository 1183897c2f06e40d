/*
 * Declares the light as a Qt object in which panel requests, group exclusion and bus status frames
 * all meet in one shown state, light_cur_status. Being a QObject lets it serve as the context of
 * its delayed recheck.
 */
#ifndef DEVLIGHT_H
#define DEVLIGHT_H

// A light switched by one relay of one relay board; one item, of kind 8.

#include "devices/relayslot.h"

#include <QObject>
#include <QString>
#include <QTimer>

class comManager;

class devLight : public QObject
{
    Q_OBJECT
public:
    static constexpr int kItemKind = 8;

    devLight();

    int SetDeviceAttr(const QString &name, uchar id, const QString &location);
    int SetDeviceCtrl(int attr, const QString &itemid, const QString &gid, const QString &privdata);
    int GetItemStatus(const QString &itemid) const;
    int SetItemStatus(const QString &itemid, int state);
    QString GetItemGroupID(const QString &itemid) const;
    int SetGroupItemStatus(const QString &itemid, int state);
    // With rec true the new state is shown at once; with false only the frame is queued.
    int SetLight(int state, int delay, bool rec);
    void CheckLight();
    int DevSceneCtrl(const QString &action, int delay);
    int DevSceneStatus(const QString &action) const;
    void onCheckStatusChanged(uchar relayid, uchar val, uchar mark, uchar reserve);

private slots:
    void onCheckTimeout();

private:
    uchar mId = 0;
    QString mName;
    QString mLocation;
    uchar mPannelID;
    t_relayslot mRelay;
    QString itemid;
    QString gid;
    int light_cur_status = 0;
    int light_prev_status = 0;
    comManager *mComManager;
    QTimer timer;
    // Item id of the latest request, or a single blank after a request for another item;
    // onCheckTimeout compares it with itemid.
    QString mLastItemID;
};

#endif // DEVLIGHT_H
