/*
 * Turns Wi-Fi reports and cloud replies into actions on the MQTT session, the LAN services and the
 * stored registration flag. wifiStatusChanged compares each report with the last recorded state
 * and address; if neither differs, it only counts polls and may ask for a lease. The cloud side
 * runs on signals: a login can lead to doRegisterDevice, which sends the registration, and
 * onSuccess and onFail both end in recordRegistration.
 */
#include "network/qmqttclientandregistedeviceconfig.h"

#include "core/readwriteconfig.h"
#include "network/loginnetworkmanager.h"
#include "network/qtenetworkmanager.h"
#include "network/tcpservermanager.h"
#include "network/udpserver.h"

#include <QDebug>

QMqttClientAndRegisteDeviceConfig *QMqttClientAndRegisteDeviceConfig::m_qcrdConfig = nullptr;

QMqttClientAndRegisteDeviceConfig *QMqttClientAndRegisteDeviceConfig::GetInstance()
{
    if (!m_qcrdConfig)
        m_qcrdConfig = new QMqttClientAndRegisteDeviceConfig(CloudSettings::load());
    return m_qcrdConfig;
}

QMqttClientAndRegisteDeviceConfig::QMqttClientAndRegisteDeviceConfig(const CloudSettings &settings)
    : QObject(nullptr)
    , m_mqttClient(new QMqttClientClass)
    , mCloud(settings)
{
    // The function is handed over rather than its value: the session calls it each time it
    // connects, to build its topic filter, so the MAC need not be known yet here.
    m_mqttClient->setIdentitySource(&QMqttClientAndRegisteDeviceConfig::deviceIdentity);
    m_settings = ReadWriteConfig::GetInstance();
    m_loginManager = new LoginNetworkManager(this);
    m_loginManager->setCloudSettings(mCloud);
    connect(m_loginManager, &LoginNetworkManager::onSuccess, this,
            &QMqttClientAndRegisteDeviceConfig::onSuccess);
    connect(m_loginManager, &LoginNetworkManager::onFail, this,
            &QMqttClientAndRegisteDeviceConfig::onFail);
    connect(m_loginManager, &LoginNetworkManager::doRegisterDevice, this,
            &QMqttClientAndRegisteDeviceConfig::doRegisterDevice);
}

QMqttClientAndRegisteDeviceConfig::~QMqttClientAndRegisteDeviceConfig()
{
    // The session is made without a parent, so it is freed by hand; the login manager is a child
    // of this object and goes with it.
    delete m_mqttClient;
}

QString QMqttClientAndRegisteDeviceConfig::deviceIdentity()
{
    return QTENetworkManager::Instance()->doGetCurMacAddress();
}

void QMqttClientAndRegisteDeviceConfig::doConnectMqtt()
{
    if (m_mqttClient->clientState() != MosquittoClient::State::Disconnected)
        return;
    if (!mCloud.complete) {
        qDebug() << "No cloud settings: no MQTT connection";
        return;
    }
    m_mqttClient->doConnectQMqtt(mCloud.brokerHost, mCloud.brokerPort, mCloud.userName,
                                 mCloud.password);
}

void QMqttClientAndRegisteDeviceConfig::doDisConnectMqtt()
{
    // Unlike doDisConnectQMqtt, this also ends a connect still under way.
    m_mqttClient->dropConnection();
}

void QMqttClientAndRegisteDeviceConfig::doUserLoginAndRegisteDevice()
{
    if (!mCloud.complete) {
        qDebug() << "No cloud settings: no cloud login";
        return;
    }
    m_loginManager->setUserParams(mCloud.userName, mCloud.password);
    m_loginManager->doLoginRequrest();
}

void QMqttClientAndRegisteDeviceConfig::wifiStatusChanged(const QString &status)
{
    QTENetworkManager *const wifi = QTENetworkManager::Instance();
    const QString address = wifi->doGetCurIpAddress();
    const bool completed = status == QLatin1String(kWifiCompleted);
    // Built before isDoConnectWork is overwritten below, so the line shows the old state beside
    // the new one.
    const QString changeLine = QStringLiteral("isDoConnectWork = ") + isDoConnectWork
        + QStringLiteral(", states = ") + status;

    // The address counts too: a lease arriving while the state stays COMPLETED is a change, and
    // gets past here to start the services.
    if (status == isDoConnectWork && address == m_lastIpAddress) {
        // Counting from 0, three unchanged polls raise it to 3 and the fourth goes on to the test
        // below.
        if (m_unchangedPollCount < kUnchangedPollsBeforeDhcp) {
            ++m_unchangedPollCount;
            return;
        }
        // Joined but still without an address: ask for a lease again.
        if (completed && address.isEmpty()) {
            qDebug().noquote() << changeLine;
            wifi->doUpdateDHCP();
            m_unchangedPollCount = 0;
        }
        return;
    }

    // COMPLETED without an address takes neither branch: it is only recorded, and the retry above
    // takes over on later calls.
    if (!completed) {
        m_mqttClient->doDisConnectQMqtt();
    } else if (!address.isEmpty()) {
        // Both are made on their first call only and then run for good.
        TcpServerManager::GetInstance();
        UDPServer::GetInstance();
    }
    qDebug().noquote() << changeLine;
    isDoConnectWork = status;
    m_lastIpAddress = address;
}

void QMqttClientAndRegisteDeviceConfig::doRegisterDevice(const QString &scopeId,
                                                         const QString &tokenId)
{
    m_loginManager->setDeviceParams(deviceIdentity(), LoginNetworkManager::modelId(), scopeId, tokenId);
    m_loginManager->doRegisterDeviceRequrest();
}

void QMqttClientAndRegisteDeviceConfig::onSuccess(const QString &str)
{
    recordRegistration(str, true);
}

void QMqttClientAndRegisteDeviceConfig::onFail(const QString &str)
{
    recordRegistration(str, false);
}

void QMqttClientAndRegisteDeviceConfig::recordRegistration(const QString &str, bool registered)
{
    qDebug().noquote() << QStringLiteral("str = ") + str;
    const bool before = m_settings->getRegisterStates();
    m_settings->setRegisterStates(registered);
    // Read back, so the save depends on what the store holds: a success after false gives true and
    // a save, a second success leaves the file alone.
    const bool now = m_settings->getRegisterStates();
    qDebug().noquote() << QStringLiteral("str = ") + QLatin1String(now ? "true" : "false");
    // Every bring-up repeats the registration; the file is rewritten only
    // when the flag it holds changes.
    if (now != before)
        m_settings->saveConfig();
}
