#ifndef CHANGEITEMSTATE_H
#define CHANGEITEMSTATE_H

// The one class through which the user interface reaches the rest of the
// panel, offered to QML as the type ItemState 1.0 of the module "ItemState".
// Every page declares its own element; the timer engine and every codec
// object make instances too. An instance holds no shared state: every
// operation forwards to a process-wide singleton (settings store, item-status
// model, device registry, bus manager, device-choice list) and converts
// arguments and results on the way. The only state of its own is the
// temporary custom unlock.
//
// Threads: an instance belongs to the thread that made it. Those of QML, the
// timer engine and the MQTT codec are made in the GUI thread. A LAN
// session's codec makes its own in the session's transfer thread, whose
// event loop also releases it; the session worker reads through it from its
// own loop (GetItemState, GetItemLocalState, GetItemList), and the registry
// and the item-status model guard what they share. A put from a LAN client
// is carried out in the GUI thread, as MQTT puts are.

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

class comManager;
class devicesManager;
class DevicesList;
class pannelstatus;
class QHostInfo;
class QMqttClientAndRegisteDeviceConfig;
class QTENetworkManager;
class ReadWriteConfig;

// One metric of a remote message, all three as text: the currency between
// the panel core and the message codec.
struct com_iotMetric
{
    QString metricName;  // an item id, or a fixed name chosen by the codec
    QString metricType;  // name of the value's type; empty means text
    QString metricValue; // the value as text, such as "on" or "off"
};
Q_DECLARE_METATYPE(com_iotMetric)

class ChangeItemState : public QObject
{
    Q_OBJECT
    // The answer of RequestCMD for an update still at work (update page).
    Q_PROPERTY(QString requestInProgress READ requestInProgress CONSTANT)
public:
    static constexpr const char *kQmlModule = "ItemState";
    static constexpr const char *kQmlTypeName = "ItemState";
    static constexpr int kQmlVersionMajor = 1;
    static constexpr int kQmlVersionMinor = 0;
    // Unknown items read as this state.
    static constexpr int kNoState = 2;
    // Page of the item ids that carry none.
    static constexpr int kDefaultPage = 1;

    // Made without a parent. The first instance of the process creates the
    // singletons that do not exist yet, in this order: the item-status model
    // (with the device registry and the start-up key click; its state pushes
    // go to the LAN service, whose first push creates it), the device-choice
    // list, the Wi-Fi manager (with its thread and its 5000 ms poll), the MQTT
    // coordinator (with its MQTT and REST clients and the cloud settings).
    // Every instance relays the Wi-Fi manager's scan results and states.
    ChangeItemState();

    // Registers this class as ItemState 1.0 in the module "ItemState".
    static void registerQmlType();

    // A reading scaled to an integer: value x 10^len for len 1 to 4, x 10000
    // for len 5 or more, x 1 for len 0 or less; the single-precision product
    // truncated toward zero (and held within int).
    static int scaledReading(float value, int len);
    static int readingMultiplier(int len);

    // ---- Items and page states ----
    // Switches the item through the device registry (scene first, then
    // device); the page states stay as they are.
    Q_INVOKABLE void SetItemState(const QString &itid, int state);
    // The registry's state of the item; 2 for an unknown item.
    Q_INVOKABLE int GetItemState(const QString &itid);
    // Every item of every page, in model order: {item id, "", "off" for state
    // 0, "on" for any other state}.
    Q_INVOKABLE QList<com_iotMetric> GetItemList();
    Q_INVOKABLE void InitItemLocalState(int pageid, const QString &itid, int status, int itemattr);
    Q_INVOKABLE int GetItemLocalState(int pageid, const QString &itid);
    Q_INVOKABLE int GetItemLastState(int pageid, const QString &itid);
    Q_INVOKABLE void SetItemLocalState(int pageid, const QString &itid, int status);
    // The page power item: status 1 switches the page off, anything else on.
    Q_INVOKABLE void SetArcPowerItemState(int pageid, const QString &itid, int status);
    // The remote switch of the codec (MQTT and LAN put requests): the item's
    // page state first, then the device. Ids "0x" + two decimal page digits +
    // two characters carry their page; any other id is on page 1.
    void doChangeItemShow(const QString &itid, int state);
    // The page of an item id as doChangeItemShow reads it (inline, so that the
    // message codec can be built without the rest of the controller).
    static int pageOfItem(const QString &itid)
    {
        if (itid.size() != 6 || !itid.startsWith(QLatin1String("0x")))
            return kDefaultPage;
        const ushort tens = itid.at(2).unicode();
        const ushort units = itid.at(3).unicode();
        if (tens < '0' || tens > '9' || units < '0' || units > '9')
            return 0;
        return (tens - '0') * 10 + (units - '0');
    }

    // ---- Sensors and air-conditioner values ----
    // devid: the device id as hexadecimal text; 0 without a bound sensor.
    Q_INVOKABLE int GetArcCurrTemp(const QString &devid, int len);
    Q_INVOKABLE int GetArcCurrHumi(const QString &devid, int len);
    // The Modbus item's value; type is not used.
    Q_INVOKABLE int GetModbusCurrTemp(const QString &itemid, int type, int len);
    Q_INVOKABLE int GetModbusCurrHumi(const QString &itemid, int type, int len);
    Q_INVOKABLE void SetArcAutoTemp(const QString &devid, int temp);
    // Only logged: the automatic mode is chosen through the air conditioner's
    // own item.
    Q_INVOKABLE void SetArcAutoState(const QString &devid, int state);
    // Only logged: the season setting is cfg_SetSeason.
    Q_INVOKABLE void SetSeason(const QString &season);
    Q_INVOKABLE int StartModbus(const QString &devid);

    // ---- Device-layer bring-up, in this order while main.qml loads ----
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

    // ---- Key sound and temporary unlock (of this instance only) ----
    Q_INVOKABLE void PlayKeySound();
    Q_INVOKABLE void SetTempCustomUnLock(bool temp);
    Q_INVOKABLE bool GetTempCustomUnLock();

    // ---- Settings ----
    Q_INVOKABLE void cfg_SaveConfigFile();
    Q_INVOKABLE void cfg_SetLangID(int id);
    Q_INVOKABLE int cfg_GetLangID();
    Q_INVOKABLE void cfg_SetCustomLock(int lock);
    Q_INVOKABLE int cfg_GetCustomLock();
    Q_INVOKABLE QString cfg_GetSystem();
    Q_INVOKABLE QString cfg_GetDefPwd();
    Q_INVOKABLE QString cfg_GetTestPwd();
    Q_INVOKABLE void cfg_SetDefPwd(const QString &pwd);
    // Makes the season current in the device layer, then stores it.
    Q_INVOKABLE void cfg_SetSeason(const QString &sea);
    Q_INVOKABLE QString cfg_GetSeason();
    Q_INVOKABLE void cfg_SetScreenSave(int tmp);
    Q_INVOKABLE int cfg_GetScreenSave();
    Q_INVOKABLE int GetCommonParam();
    Q_INVOKABLE void SetCommonParam(int param);

    // ---- Meetings ----
    Q_INVOKABLE int GetMeetingCount();
    Q_INVOKABLE int AddMeeting(int timerIndex, const QString &theme, const QString &date,
                               const QString &startTime, const QString &endTime,
                               const QString &linkMan, const QString &meetingCode);
    Q_INVOKABLE int GetMeetingTimerIndex(int index);
    Q_INVOKABLE void SetMeetingTimerIndex(int index, int timerIndex);
    Q_INVOKABLE QString GetMeetingTheme(int index);
    Q_INVOKABLE void SetMeetingTheme(int index, const QString &theme);
    Q_INVOKABLE QString GetMeetingDate(int index);
    Q_INVOKABLE void SetMeetingDate(int index, const QString &date);
    Q_INVOKABLE QString GetMeetingStartTime(int index);
    Q_INVOKABLE void SetMeetingStartTime(int index, const QString &startTime);
    Q_INVOKABLE QString GetMeetingEndTime(int index);
    Q_INVOKABLE void SetMeetingEndTime(int index, const QString &endTime);
    Q_INVOKABLE QString GetMeetingLinkMan(int index);
    Q_INVOKABLE void SetMeetingLinkMan(int index, const QString &linkMan);
    Q_INVOKABLE QString GetMeetingCode(int index);
    Q_INVOKABLE void SetMeetingCode(int index, const QString &meetingCode);

    // ---- Timers and the week list ----
    Q_INVOKABLE int GetTimerCount();
    Q_INVOKABLE int GetTimerTotalCount();
    // The new timer's index, or -1 when the settings file could not hold it.
    Q_INVOKABLE int AddTimer(int id, int type, int workStates, const QString &name,
                             const QString &date, const QString &time, const QString &week,
                             bool onoff);
    Q_INVOKABLE void ClearDevicesList(int timerIndex);
    Q_INVOKABLE int GetDevicesListCount(int timerIndex);
    Q_INVOKABLE int GetDeviceIndex(int timerIndex, int deviceIndex);
    Q_INVOKABLE int GetDeviceCurState(int timerIndex, int deviceIndex);
    Q_INVOKABLE void AddTimerDevice(int timerIndex, int deviceIndex, const QString &itemid,
                                    int status, int itemattr, int currentState);
    Q_INVOKABLE int GetTimerId(int index);
    Q_INVOKABLE QString GetTimerName(int index);
    Q_INVOKABLE QString GetTimerTime(int index);
    Q_INVOKABLE void SetTimerTime(int index, const QString &time);
    Q_INVOKABLE QString GetTimerWeek(int index);
    Q_INVOKABLE void SetTimerWeek(int index, const QString &week);
    Q_INVOKABLE int GetWeekDayCount();
    Q_INVOKABLE void SetWeekList(const QString &weekStr);
    Q_INVOKABLE QString GetWeekListStr();
    Q_INVOKABLE bool IsWeekExist(int index);
    Q_INVOKABLE void ChangeWeekValue(int index, bool value);
    Q_INVOKABLE bool GetTimerState(int index);
    Q_INVOKABLE void SetTimerState(int index, bool onoffState);
    Q_INVOKABLE bool HasTimerOpen();
    Q_INVOKABLE int GetCurTimerIndex();
    Q_INVOKABLE void SetCurTimerIndex(int index);
    Q_INVOKABLE int GetTimerType(int index);
    Q_INVOKABLE void SetTimerType(int index, int type);

    // ---- Wi-Fi operations of the Wi-Fi pages. Every read of the state,
    // the address or the SSID is a fresh status query of the Wi-Fi manager,
    // run here in the GUI thread. ----
    // The state is "COMPLETED" and the address a usable IPv4 address: not
    // empty, 0.0.0.0, loopback, link-local (169.254/16), multicast or
    // broadcast.
    Q_INVOKABLE bool GetWiFiStatus();
    Q_INVOKABLE QString GetCurWiFiSsid();
    // Asks the Wi-Fi thread to join the network and returns false at once:
    // the outcome shows only in the states that follow.
    Q_INVOKABLE bool DoConnectWiFi(const QString &ssid, const QString &password);
    Q_INVOKABLE void DoDisConnectWiFi();
    // The scan's end reaches QML as wiFiScanResult.
    Q_INVOKABLE void DoScanWiFi();
    // The rows of the last scan; each call reads a fresh copy of them.
    Q_INVOKABLE int GetWiFiListCount();
    // "" for a row without a name or an index outside the list.
    Q_INVOKABLE QString GetWiFiSSID(int index);
    // 0 for a signal that is no decimal number or an index outside the list.
    Q_INVOKABLE int GetWiFiSignal(int index);
    // A row of the last scan has exactly this name.
    Q_INVOKABLE bool DoWiFiSsidExist(const QString &ssid);
    // A saved network has exactly this name.
    Q_INVOKABLE bool DoCheckWiFiSsid(const QString &ssid);
    // The stored Wi-Fi settings, in memory until the next save.
    Q_INVOKABLE bool GetWiFiOnoffStates();
    Q_INVOKABLE void SetWiFiOnoffStates(bool on);
    Q_INVOKABLE QString GetWiFiSsid();
    Q_INVOKABLE void SetWiFiSsid(const QString &ssid);
    // The stored key is not offered to QML: no page shows it.
    QString GetWiFiPassword();
    Q_INVOKABLE void SetWiFiPassword(const QString &password);

    // ---- System commands ----
    // Sets the system clock (date -s with the text as one argument), then
    // copies it into the hardware clock (hwclock -w), then syncs, each after
    // the previous one has ended, in the background; returns at once.
    Q_INVOKABLE void UpdateSystemDate(const QString &date);
    // Runs the updater ("VNupdate APP" for type 0, "VNupdate SYSTEM" for any
    // other type), waits up to 30 s for it to start and then up to 30 s for
    // it to end: "0" when it ended by itself with exit code 0, "-1" when it
    // can't be started, the text it printed when it failed or crashed, and
    // kRequestInProgress while it is still at work. A running update is never
    // stopped; its exit code is logged when it ends.
    Q_INVOKABLE QString RequestCMD(int type);
    // Runs "netsh wlan show networks" the same way and logs its result.
    Q_INVOKABLE void RequestExeCMD();
    // The answer of RequestCMD for an update still at work after the wait.
    static constexpr const char *kRequestInProgress = "in progress";
    QString requestInProgress() const { return QLatin1String(kRequestInProgress); }
    // How long RequestCMD and RequestExeCMD wait for the program to start,
    // and then for it to end (30000 ms each).
    static void setRequestWaitMs(int startMs, int endMs);

    // ---- Calendar queries of the clock, calendar and date pages ----
    // Weekday of the month's first day, 0 = Sunday.
    Q_INVOKABLE int GetWeekDay(int mYear, int mMonth);
    Q_INVOKABLE int GetMonthDays(int mYear, int mMonth);
    // Days of the month before (December of the year before for January).
    Q_INVOKABLE int GetPreMonDays(int mYear, int mMonth);
    Q_INVOKABLE QString GetLunarDate(int year, int month, int day);
    Q_INVOKABLE QString GetLunarMonAndDay(int year, int month, int day);

signals:
    // Emitted only by SystemSignalItemstatusChanged.
    void itemStateChanged(const QString &itid, int status);
    // Relays of the Wi-Fi manager's scan result and state.
    void wiFiScanResult();
    void wiFiStatusSignal(const QString &status);
    // Result of the reachability test.
    void sigLookUpHostResult(bool ret);
    void upDataMeetingListSignal();
    // The timer list lost a timer (every instance relays it): pages that
    // show timers by position refill.
    void upDataTimerListSignal();

public slots:
    // ---- Network bring-up, driven by the bundle's main page. Its state
    // (last Wi-Fi state and address, the unchanged-poll count, the online
    // flag) lives in the MQTT coordinator, so every instance sees the same.
    // ----
    // Each Wi-Fi state the page hears, handed to the MQTT coordinator. On a
    // change: a state other than "COMPLETED" drops MQTT; "COMPLETED" with an
    // address starts the LAN service and discovery (once per process). While
    // "COMPLETED" stays without an address, dhcpcd runs on every fourth
    // unchanged call.
    void wifiStatusChanged(const QString &status);
    // With the last state "COMPLETED", looks the reachability host up; its
    // success leads to DoInitConnectConfig.
    void onNetWorkSlot();
    void onLookupHost(const QHostInfo &host);
    // Connected to sigLookUpHostResult: a reachable Internet brings the
    // cloud session up.
    void CheckNetWorkResult(bool ret);
    // Only while MQTT is "disConnect": with the last state "COMPLETED",
    // connects MQTT and logs in to the cloud (the login leads to the
    // registration); with "DISCONNECTED", "INACTIVE" or "4WAY_HANDSHAKE"
    // drops MQTT.
    void DoInitConnectConfig();
    void onNetWorkOnlineStates(bool isOnline);

    void SystemSignalItemstatusChanged(const QString &itid, int status);
    // Books a meeting with its start and end timers and the meeting devices
    // and answers its index; nothing, and -1, when ten meetings are booked
    // already or the settings file could not hold its timers.
    int doAddMeetingCustomSlot(const QString &m_theme, const QString &m_date,
                               const QString &m_startTime, const QString &m_endTime,
                               const QString &m_linkMan, const QString &m_code);

private:
    // Starts the name lookup of the reachability host; its result comes
    // back to onLookupHost in this object's thread.
    void checkNetWorkOnline();

    ReadWriteConfig *mConfig = nullptr;
    pannelstatus *mPannelStatus = nullptr;
    devicesManager *mDevRegistry = nullptr;
    comManager *mComManager = nullptr;
    DevicesList *mDevList = nullptr;
    QTENetworkManager *mNetManager = nullptr;
    QMqttClientAndRegisteDeviceConfig *mMqttConfig = nullptr;
    bool mTempCustomUnLock = false;
};

#endif // CHANGEITEMSTATE_H
