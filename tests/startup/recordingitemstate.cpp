/*
 * Stands in for the controller type in QML and turns each invoked method into one line of text.
 * registerQmlType() has to run before the QML that imports the type is loaded; the engine then
 * creates the object itself. Each invokable converts its arguments to strings in parameter order
 * and passes them to record(), which appends to the static list. Since that list belongs to the
 * class, it can be read without a pointer to the engine's instance, and entries from several
 * instances would share it.
 */
#include "recordingitemstate.h"

#include "core/changeitemstate.h"

#include <QQmlEngine>

QStringList RecordingItemState::calls;

void RecordingItemState::registerQmlType()
{
    // Taking module, version and type name from ChangeItemState lets unchanged QML imports resolve
    // to this class.
    qmlRegisterType<RecordingItemState>(ChangeItemState::kQmlModule,
                                        ChangeItemState::kQmlVersionMajor,
                                        ChangeItemState::kQmlVersionMinor,
                                        ChangeItemState::kQmlTypeName);
}

void RecordingItemState::record(const char *name, const QStringList &arguments)
{
    // + binds tighter than <<, so the whole text is built first and appended as one entry.
    // Arguments go in unquoted, and an empty list still yields the parentheses, as in
    // "ComManagerStart()".
    calls << QString::fromLatin1(name) + QLatin1Char('(') + arguments.join(QLatin1Char(','))
            + QLatin1Char(')');
}

void RecordingItemState::InitItemLocalState(int pageid, const QString &itid, int status,
                                            int itemattr)
{
    record("InitItemLocalState",
           {QString::number(pageid), itid, QString::number(status), QString::number(itemattr)});
}

void RecordingItemState::InitHumitureClass(uchar id, int type, const QString &addr, int datatype,
                                           int decimallen)
{
    // QString::number() promotes the uchar to int, so an id of 5 is recorded as the digit 5, not
    // as a character code.
    record("InitHumitureClass", {QString::number(id), QString::number(type), addr,
                                 QString::number(datatype), QString::number(decimallen)});
}

void RecordingItemState::CreateHumitureClass()
{
    record("CreateHumitureClass");
}

void RecordingItemState::InitDeviceClass(const QString &name, uchar id, const QString &location,
                                         int type, const QString &itemid, const QString &gid,
                                         int attr, const QString &privdata)
{
    record("InitDeviceClass", {name, QString::number(id), location, QString::number(type), itemid,
                               gid, QString::number(attr), privdata});
}

void RecordingItemState::CreateDevicesClass()
{
    record("CreateDevicesClass");
}

void RecordingItemState::InitSceneClass(const QString &name, const QString &itemid,
                                        const QString &gid, int season, const QString &index,
                                        uchar deviceid, const QString &action, int delay)
{
    record("InitSceneClass", {name, itemid, gid, QString::number(season), index,
                              QString::number(deviceid), action, QString::number(delay)});
}

void RecordingItemState::CreateSceneClass()
{
    record("CreateSceneClass");
}

void RecordingItemState::InitGroupClass(const QString &gid, const QString &name, int gtype,
                                        const QString &itemid, int rtype, int rctrl)
{
    // An empty string leaves its place between the commas: ("g", "", 1, "", 2, 0) becomes
    // "InitGroupClass(g,,1,,2,0)".
    record("InitGroupClass", {gid, name, QString::number(gtype), itemid, QString::number(rtype),
                              QString::number(rctrl)});
}

void RecordingItemState::InitDevicesList(const QString &title, int chooseState, int currentState,
                                         const QString &modelData, const QString &itemid,
                                         int status, int attr)
{
    record("InitDevicesList", {title, QString::number(chooseState), QString::number(currentState),
                               modelData, itemid, QString::number(status), QString::number(attr)});
}

void RecordingItemState::ComManagerStart()
{
    record("ComManagerStart");
}
