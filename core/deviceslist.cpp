/*
 * Merges state rows into groups keyed by title, then answers queries by kind with copies, so
 * callers can't change the stored list through them.
 */
#include "core/deviceslist.h"

DevicesList *DevicesList::m_Devices = nullptr;

DevicesList *DevicesList::GetInstance()
{
    if (m_Devices == nullptr)
        m_Devices = new DevicesList;
    return m_Devices;
}

void DevicesList::initDevicesList(const QString &title, int chooseState, int currentState,
                                  const QString &modelData, const QString &itemid, int status,
                                  int attr)
{
    const d_device state{modelData, itemid, status, attr};
    for (m_deviceObject &group : mDevices) {
        if (group.title != title)
            continue;
        for (d_device &known : group.attributes) {
            if (known.itemid == itemid) {
                // Overwriting in place keeps the row's position, so currentState, an index into
                // attributes, still points at the same item.
                known = state;
                return;
            }
        }
        group.attributes.append(state);
        return;
    }
    mDevices.append(m_deviceObject{title, chooseState, currentState, {state}});
}

QList<m_deviceObject> DevicesList::getDevicesListByInt(int attr) const
{
    QList<m_deviceObject> found;
    for (const m_deviceObject &group : mDevices) {
        for (const d_device &state : group.attributes) {
            // The scan goes on after a match: states of kinds 8, 3, 8 queried for 8 append the
            // group twice, each copy with all three states.
            if (state.attr == attr)
                found.append(group);
        }
    }
    return found;
}
