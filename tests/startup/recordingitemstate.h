#ifndef RECORDINGITEMSTATE_H
#define RECORDINGITEMSTATE_H

// An ItemState that records the bring-up calls of the window, in order, as
// "Name(argument,argument,...)", and does nothing else. Registered instead of
// the real controller, it shows exactly what main.qml hands to the panel core.

#include <QObject>
#include <QStringList>

class RecordingItemState : public QObject
{
    Q_OBJECT
public:
    static QStringList calls;
    static void registerQmlType();

    Q_INVOKABLE void InitItemLocalState(int pageid, const QString &itid, int status, int itemattr);
    Q_INVOKABLE void InitHumitureClass(uchar id, int type, const QString &addr, int datatype,
                                       int decimallen);
    Q_INVOKABLE void CreateHumitureClass();
    Q_INVOKABLE void InitDeviceClass(const QString &name, uchar id, const QString &location,
                                     int type, const QString &itemid, const QString &gid, int attr,
                                     const QString &privdata);
    Q_INVOKABLE void CreateDevicesClass();
    Q_INVOKABLE void InitSceneClass(const QString &name, const QString &itemid, const QString &gid,
                                    int season, const QString &index, uchar deviceid,
                                    const QString &action, int delay);
    Q_INVOKABLE void CreateSceneClass();
    Q_INVOKABLE void InitGroupClass(const QString &gid, const QString &name, int gtype,
                                    const QString &itemid, int rtype, int rctrl);
    Q_INVOKABLE void InitDevicesList(const QString &title, int chooseState, int currentState,
                                     const QString &modelData, const QString &itemid, int status,
                                     int attr);
    Q_INVOKABLE void ComManagerStart();

private:
    static void record(const char *name, const QStringList &arguments = {});
};

#endif // RECORDINGITEMSTATE_H
