/*
 * Takes a snapshot of the panel's identity and turns it into JSON: the first overload only fetches
 * the device id and passes it to the second, which copies the two flags from the settings store,
 * so an earlier record does not follow a later change of the flags.
 */
#include "network/panelinfo.h"

#include "core/readwriteconfig.h"
#include "network/qtenetworkmanager.h"
#include "network/tcpservermanager.h"

#include <QJsonDocument>
#include <QJsonObject>

PanelInfo PanelInfo::current(const QString &ip, QTENetworkManager *network,
                             const ReadWriteConfig *config)
{
    return current(ip, network->doGetCurMacAddress(), config);
}

PanelInfo PanelInfo::current(const QString &ip, const QString &deviceId,
                             const ReadWriteConfig *config)
{
    PanelInfo info;
    info.ip = ip;
    info.deviceId = deviceId;
    info.isRegister = config->getRegisterStates();
    info.isBound = config->getBindStates();
    return info;
}

// All eight keys are written whatever the fields hold: an empty ip or deviceId goes out as an
// empty string.
QByteArray PanelInfo::toJson() const
{
    // QJsonObject keeps its keys sorted, so the compact text lists them in
    // ascending order.
    const QJsonObject object{
        {QStringLiteral("alias_name"), QLatin1String(kAliasName)},
        {QStringLiteral("customer"), QLatin1String(kCustomer)},
        {QStringLiteral("device_id"), deviceId},
        {QStringLiteral("ip"), ip},
        {QStringLiteral("isbound"), isBound},
        {QStringLiteral("isregister"), isRegister},
        {QStringLiteral("model"), QLatin1String(kModel)},
        // The LAN service's port, as text.
        {QStringLiteral("port"), QString::number(TcpServerManager::kPort)},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
