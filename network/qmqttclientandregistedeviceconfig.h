#ifndef QMQTTCLIENTANDREGISTEDEVICECONFIG_H
#define QMQTTCLIENTANDREGISTEDEVICECONFIG_H

// The MQTT coordinator: a process-wide singleton that holds the cloud
// settings, owns the MQTT session and the cloud REST client, starts and
// stops the connection, runs the cloud login that leads to the device
// registration, and records the registration's result in the settings store
// ("isregister" in "config.xml", saved only when it changes). It also runs
// the network bring-up's reaction to each Wi-Fi state and keeps its four
// fields, which the panel core reads too.
//
// The cloud settings come from "cloud.conf" beside "config.xml", read once
// when the coordinator is made (the first ItemState). Without them, or with
// one missing, connecting and logging in each log a line and do nothing.
//
// Threads: everything runs in the GUI thread.

#include "network/cloudsettings.h"
#include "network/qmqttclientclass.h"

#include <QObject>
#include <QString>

class LoginNetworkManager;
class ReadWriteConfig;

class QMqttClientAndRegisteDeviceConfig : public QObject
{
    Q_OBJECT
public:
    // wpa_supplicant's state of a joined network.
    static constexpr const char *kWifiCompleted = "COMPLETED";
    // Unchanged polls counted before dhcpcd runs again (on the next one).
    static constexpr int kUnchangedPollsBeforeDhcp = 3;

    // The singleton; the first call makes it with the settings of
    // "cloud.conf" in the working directory.
    static QMqttClientAndRegisteDeviceConfig *GetInstance();

    // A coordinator on these settings (the singleton's are read from the
    // file). No parent.
    explicit QMqttClientAndRegisteDeviceConfig(const CloudSettings &settings);
    // The singleton lives until the process ends; others take their session
    // with them.
    ~QMqttClientAndRegisteDeviceConfig() override;

    // Connects when the MQTT client is disconnected; otherwise nothing.
    void doConnectMqtt();
    // Disconnects when the MQTT client is connecting or connected.
    void doDisConnectMqtt();
    // Logs in to the cloud; an accepted login leads to the registration.
    void doUserLoginAndRegisteDevice();

    // Each Wi-Fi state the main page hears, with the address the Wi-Fi
    // manager reports now. On a change: a state other than "COMPLETED"
    // drops MQTT; "COMPLETED" with an address starts the LAN service and
    // discovery (once per process). While "COMPLETED" stays without an
    // address, dhcpcd runs on every fourth unchanged call.
    void wifiStatusChanged(const QString &status);

    // The MQTT session, whose state text the bring-up reads.
    QMqttClientClass *mqttClient() const { return m_mqttClient; }
    // For the bring-up's reachability test (the host); never for QML.
    const CloudSettings &cloudSettings() const { return mCloud; }

    // The network bring-up's fields.
    QString isDoConnectWork;       // last Wi-Fi state seen
    QString m_lastIpAddress;       // last IP address seen
    bool isNetworkOnline = false;  // system online flag
    int m_unchangedPollCount = 0;  // state polls without a change

private slots:
    void doRegisterDevice(const QString &scopeId, const QString &tokenId);
    void onSuccess(const QString &str);
    void onFail(const QString &str);

private:
    void recordRegistration(const QString &str, bool registered);
    // The Wi-Fi manager's MAC address without colons.
    static QString deviceIdentity();

    static QMqttClientAndRegisteDeviceConfig *m_qcrdConfig;

    ReadWriteConfig *m_settings;
    QMqttClientClass *m_mqttClient;
    LoginNetworkManager *m_loginManager;
    const CloudSettings mCloud;
};

#endif // QMQTTCLIENTANDREGISTEDEVICECONFIG_H
