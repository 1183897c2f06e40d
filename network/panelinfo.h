#ifndef PANELINFO_H
#define PANELINFO_H

// The panel's identity record, as the UDP discovery reply carries it and the
// pairing QR code shows it: its IPv4 address, the port of its LAN service,
// the fixed customer, model and alias, its device id (the Wi-Fi interface's
// MAC address without colons) and its cloud registration and binding flags.
//
// The text is compact JSON with the keys in ascending order, built by
// QJsonDocument: the address and the MAC come from other programs' output,
// so they are escaped as JSON strings, never pasted into the text.

#include <QByteArray>
#include <QString>

class QTENetworkManager;
class ReadWriteConfig;

struct PanelInfo
{
    static constexpr const char *kAliasName = "office_1";
    static constexpr const char *kCustomer = "VR20M_board";
    static constexpr const char *kModel = "4827";

    QString ip;
    QString deviceId;
    bool isRegister = false;
    bool isBound = false;

    // The record for this address: the device id from the Wi-Fi manager
    // (a status query, as the manager returns it, also when empty) and the
    // two flags as the settings store holds them now.
    static PanelInfo current(const QString &ip, QTENetworkManager *network,
                             const ReadWriteConfig *config);
    // The same with a device id the caller already has.
    static PanelInfo current(const QString &ip, const QString &deviceId,
                             const ReadWriteConfig *config);

    // UTF-8 compact JSON:
    // {"alias_name":..,"customer":..,"device_id":..,"ip":..,"isbound":..,
    //  "isregister":..,"model":..,"port":..}
    QByteArray toJson() const;
};

#endif // PANELINFO_H
