#ifndef SCENE_H
#define SCENE_H

// A switchable item that runs a list of steps, one list per season. After it
// runs it works out whether its devices are in the states its steps asked
// for and shows that: 1 all in place, 0 not, 2 cannot tell.

#include "devices/devicesmanager.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class comManager;
class device;

// A scene keeps its steps in the records the registry collects them in.
using t_device = t_scenedevices;
using t_season = t_sceneseason;

class scene : public QObject
{
    Q_OBJECT
public:
    static constexpr uchar kBroadcastStep = 0xFF;
    static constexpr int kCheckMs = 3000;

    scene();

    int SetSceneAttr(const QString &name, const QString &itemid, const QString &gid);
    int SetSceneCtrl(int season, const QString &index, uchar deviceid, const QString &action,
                     int delay, device *dev);
    int SetItemStatus(const QString &itemid, int state);
    int GetItemStatus(const QString &itemid) const;
    int SetGroupItemStatus(const QString &itemid, int state);
    int onCheckStatusChanged(uchar target, uchar relayid);
    int CheckSceneStatus();
    static int GetCurSeason();

    QString GetGroupID() const { return mGroupID; }
    QString GetName() const { return mName; }

private slots:
    void onCheckTimeout();

private:
    // The current season's step list, else season 1's, else none.
    const QList<t_device> *chooseSteps() const;
    void queueBroadcastAllOff(int delay);

    QString mName;
    QString mItemID;
    QString mGroupID;
    QList<t_season> mSeasons;
    int mStatus = 0;
    QHash<uchar, device *> mDevices;
    comManager *mComManager;
    bool mChecking = false;
};

#endif // SCENE_H
