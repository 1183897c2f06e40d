#ifndef DEVICESLIST_H
#define DEVICESLIST_H

// The devices that meetings can switch, as the bundle's device model lists
// them: one group per device title, each with the states it can be put in.
// Filled once while main.qml loads, read whenever a meeting is booked.
// GUI thread only, so there is no lock.

#include <QList>
#include <QString>

// One selectable state of a device.
struct d_device
{
    QString modelData; // label on the choice page
    QString itemid;    // item that this state switches
    int status = 0;    // state to set: 0 off, 1 on
    int attr = 0;      // item kind (8: a light, the kind meetings switch)
};

// One device and its selectable states, in the order they were handed over.
struct m_deviceObject
{
    QString title;     // the group's key
    int chooseState = 0;
    int currentState = 0; // index of the selected state in attributes
    QList<d_device> attributes;
};

class DevicesList
{
public:
    DevicesList() = default;
    DevicesList(const DevicesList &) = delete;
    DevicesList &operator=(const DevicesList &) = delete;

    // The process-wide list, created empty on the first call and never freed.
    static DevicesList *GetInstance();

    // Adds one state row. A known title keeps the group's chooseState and
    // currentState; a known item id of that group takes the new label, status
    // and kind in place.
    void initDevicesList(const QString &title, int chooseState, int currentState,
                         const QString &modelData, const QString &itemid, int status, int attr);

    // A copy of the whole group for every state of kind attr, groups and
    // states in order: a group with two such states comes back twice.
    QList<m_deviceObject> getDevicesListByInt(int attr) const;

private:
    static DevicesList *m_Devices;
    QList<m_deviceObject> mDevices;
};

#endif // DEVICESLIST_H
