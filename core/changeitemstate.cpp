/*
 * Carries calls from the pages, the timer engine and the codecs over to the process-wide
 * singletons that the constructor collects. Items run along two tracks, the device registry and
 * the per-page status model, and doChangeItemShow writes to both. Cloud bring-up is a chain: a
 * Wi-Fi state stored in the MQTT coordinator, a name lookup, a result signal, then
 * DoInitConnectConfig, which checks the states again before it acts. Updater-style commands share
 * one helper that waits a limited time and turns the outcome into text. Settings, meetings and
 * timers are handed to the settings store, with a few side effects such as applying the season or
 * announcing a booking.
 */
#include "core/changeitemstate.h"

#include "bus/commanager.h"
#include "core/deviceslist.h"
#include "core/externalprogram.h"
#include "core/pannelstatus.h"
#include "core/readwriteconfig.h"
#include "devices/devicesmanager.h"
#include "network/qmqttclientandregistedeviceconfig.h"
#include "network/qtenetworkmanager.h"
#include "network/tcpservermanager.h"
#include "ui/date.h"

#include <QDebug>
#include <QHostAddress>
#include <QHostInfo>
#include <QQmlEngine>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

// GetItemList writes one of these two words per item, so a status of 2 and a status of 1 look the
// same in the metric.
const char kItemOn[] = "on";
const char kItemOff[] = "off";

// The Wi-Fi state the bring-up waits for.
const char *const kWifiCompleted = QMqttClientAndRegisteDeviceConfig::kWifiCompleted;
// States of a link that is gone or on its way down: the cloud session is
// dropped when a reachability check finds one of them.
const char *const kWifiDownStates[] = {"DISCONNECTED", "INACTIVE", "4WAY_HANDSHAKE"};
// Keys of a scan row.
const char kRowName[] = "name";
const char kRowSignal[] = "signal";

// An address the panel can be reached at on the LAN.
bool isUsableIpv4(const QString &text)
{
    // setAddress also accepts IPv6 text, so parsing alone is not enough and the protocol is tested
    // too. Empty text does not parse and is refused here, which covers a link that has no address
    // yet.
    QHostAddress address;
    if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    // The any-address is well-formed IPv4 and gets through the parse, so it has to be ruled out by
    // comparison. The other ranges are addresses a device can hold or name without being reachable
    // by its neighbours in the ordinary way.
    return address != QHostAddress(QHostAddress::AnyIPv4) && !address.isLoopback()
        && !address.isLinkLocal() && !address.isMulticast() && !address.isBroadcast();
}

QString itemChangedLine(const QString &itid)
{
    return itid + QStringLiteral(" item states change");
}

// Programs of the system commands.
const char kUpdater[] = "VNupdate";
const char kUpdateApp[] = "APP";
const char kUpdateSystem[] = "SYSTEM";
// The updater gets this long to start, and then this long to end.
const int kRequestStartMs = 30000;
const int kRequestEndMs = 30000;
// date, hwclock and sync each end in a moment; a hung one is stopped.
const int kClockProgramLimitMs = 30000;

// Process-wide limits, shared by every instance. They are atomic because instances can live in
// different threads while setRequestWaitMs writes them. The two are separate values, so a request
// that begins between the two stores can pair a new start limit with the old end limit.
std::atomic<int> requestStartMs{kRequestStartMs};
std::atomic<int> requestEndMs{kRequestEndMs};

// Serves both a program that ended within the wait and one that ended later. A crash is logged
// apart because a crashed process has no meaningful exit code.
void logExitCode(const ExternalProgram::Result &result, const QString &program)
{
    if (result.outcome == ExternalProgram::Outcome::Crashed)
        qDebug().noquote() << program + QStringLiteral(" crashed");
    else
        qDebug().noquote() << QStringLiteral("code = ") + QString::number(result.exitCode);
}

// Runs a command of the updater's kind and gives its result text: "0" only
// for a program that ended by itself with exit code 0. One still at work
// after the wait is left to finish (a system update cut mid-copy can leave
// the panel unable to boot) and its end is logged later.
QString runRequest(const ExternalProgram::Command &command)
{
    // Copied so that the callback below owns its text: it can run long after this function has
    // returned and the caller's temporary command is gone.
    const QString program = command.program;
    // The caller is held until the program ends or the limits run out: with the defaults that is
    // up to 30000 + 30000 ms in the worst case. The limits are read once here, so a later change
    // does not affect a wait already under way.
    const ExternalProgram::Result result = ExternalProgram::runLeavingRunning(
        command, requestStartMs.load(), requestEndMs.load(),
        [program](const ExternalProgram::Result &late) { logExitCode(late, program); });
    // The two outcomes without an exit code are answered first. A program that ended, normally or
    // by crashing, leaves the switch through default and is judged below.
    switch (result.outcome) {
    case ExternalProgram::Outcome::NotStarted:
        qDebug() << "request failed!";
        return QStringLiteral("-1");
    case ExternalProgram::Outcome::StillRunning:
        // Nothing is logged at this point, because the callback passed above reports the exit code
        // once the program has ended.
        return QLatin1String(ChangeItemState::kRequestInProgress);
    default:
        break;
    }
    logExitCode(result, program);
    if (result.succeeded())
        return QStringLiteral("0");
    // The bytes come from an external program, so they are decoded with the system's local
    // encoding. A program that failed with no captured output gives an empty string, so an empty
    // answer must not be taken for success.
    return QString::fromLocal8Bit(result.output);
}

// The item-status model, its pushes going to the LAN service from the first
// instance on. The first push creates the service if the Wi-Fi bring-up has
// not; the push is installed once, in the thread of the first instance,
// before anything else reads the model.
pannelstatus *itemStatusModel()
{
    // A function-local static is initialized once even when several threads arrive together; the
    // others wait until the lambda has returned. So no caller of this function gets the model
    // before the push is installed.
    static pannelstatus *const model = [] {
        pannelstatus *made = pannelstatus::GetInstance();
        made->setStatePush([](const QString &itid, int state) {
            TcpServerManager::GetInstance()->doReportedData(itid, state);
        });
        return made;
    }();
    return model;
}

} // namespace

// Collects the singletons first and connects afterwards, since the connections need the Wi-Fi
// manager and the settings store to exist. Later instances find everything made and in effect only
// add their own connections.
ChangeItemState::ChangeItemState()
    : QObject(nullptr)
{
    // The first instance of the process creates what does not exist yet, so
    // the order counts: the item-status model creates the device registry and
    // plays the start-up click before the device-choice list is made.
    mConfig = ReadWriteConfig::GetInstance();
    mPannelStatus = itemStatusModel();
    mDevList = DevicesList::GetInstance();
    mDevRegistry = devicesManager::GetInstance();
    mComManager = comManager::GetInstance();
    mNetManager = QTENetworkManager::Instance();
    mMqttConfig = QMqttClientAndRegisteDeviceConfig::GetInstance();
    // Both ends are this object, so an emit from its own thread runs CheckNetWorkResult before the
    // emit returns. Going through a signal also lets QML listen to the lookup result.
    connect(this, &ChangeItemState::sigLookUpHostResult, this,
            &ChangeItemState::CheckNetWorkResult);

    // The manager emits from the Wi-Fi thread for its poll (the relay is then
    // queued to this object's thread) and from the GUI thread for what the
    // GUI thread runs itself (the relay is then direct). Every instance
    // relays, so every page hears the Wi-Fi signals on its own element.
    connect(mNetManager, &QTENetworkManager::sigRefreshed, this, &ChangeItemState::wiFiScanResult);
    connect(mNetManager, &QTENetworkManager::sigStatusChanged, this,
            &ChangeItemState::wiFiStatusSignal);
    // Signal is connected to signal, so the removal is emitted again by each instance with no slot
    // in between. Qt drops the connection when the instance is destroyed.
    connect(mConfig->timerNotifier(), &TimerListNotifier::timerRemoved, this,
            &ChangeItemState::upDataTimerListSignal);
}

// Has to run before the engine loads any QML that imports the module, or the type is unknown
// there. Each element declared in QML then runs the constructor above.
void ChangeItemState::registerQmlType()
{
    qmlRegisterType<ChangeItemState>(kQmlModule, kQmlVersionMajor, kQmlVersionMinor,
                                     kQmlTypeName);
}

int ChangeItemState::readingMultiplier(int len)
{
    // The bound 4 is the last index of this table, so the two must change together. A len of -3 is
    // held to index 0 and gives 1, a len of 2 gives 100, and a len of 7 is held to index 4 and
    // gives 10000.
    static const int kPowers[] = {1, 10, 100, 1000, 10000};
    return kPowers[qBound(0, len, 4)];
}

int ChangeItemState::scaledReading(float value, int len)
{
    // For example 23.5 with len 1 becomes 235, and -5.55 with len 1 becomes about -55.5 and then
    // -55. A NaN must be caught before the range tests: every comparison with it is false, so it
    // would slip past both of them into the cast.
    const float product = value * float(readingMultiplier(len));
    // A Modbus register can carry more than an int holds once scaled.
    if (std::isnan(product))
        return 0;
    // Converting a float outside the range of int is undefined behaviour, so the limits are tested
    // before the cast. The literal is 2^31, which a float holds exactly, while INT_MAX itself
    // would round up to it; hence >= and not >. For example 3000000 with len 3 gives 3e9 and
    // returns INT_MAX.
    if (product >= 2147483648.0f)
        return INT_MAX;
    if (product <= -2147483648.0f)
        return INT_MIN;
    return int(product); // truncates toward zero
}

// ---- Items and page states ----

void ChangeItemState::SetItemState(const QString &itid, int state)
{
    qDebug().noquote() << QStringLiteral("SetItemState running...") + itid + QLatin1Char(' ')
            + QString::number(state);
    mDevRegistry->SetItemState(itid, state);
    // Logged without looking at any outcome of the call above, so this line shows that the request
    // was passed on, not that the device switched.
    qDebug().noquote() << itemChangedLine(itid);
}

int ChangeItemState::GetItemState(const QString &itid)
{
    const int state = mDevRegistry->GetItemState(itid);
    // Any negative answer of the registry is folded into kNoState, so callers see 2 and need no
    // test for negative values. Code that treats every nonzero state as on would also take an
    // unknown item for on.
    return state < 0 ? kNoState : state;
}

QList<com_iotMetric> ChangeItemState::GetItemList()
{
    QList<com_iotMetric> metrics;
    // Pages are flattened into one list without removing duplicates, so an item placed on two
    // pages yields two metrics, possibly with different values. The type is left empty, which the
    // receiver reads as text.
    for (const t_pageset &page : mPannelStatus->pages()) {
        for (const t_itemset &item : page.itemsets) {
            metrics.append(com_iotMetric{item.itemid, QString(),
                                         QLatin1String(item.status == 0 ? kItemOff : kItemOn)});
        }
    }
    return metrics;
}

void ChangeItemState::InitItemLocalState(int pageid, const QString &itid, int status, int itemattr)
{
    mPannelStatus->initPannelItemStatus(pageid, itid, status, itemattr);
}

int ChangeItemState::GetItemLocalState(int pageid, const QString &itid)
{
    return mPannelStatus->getItemStatus(pageid, itid);
}

int ChangeItemState::GetItemLastState(int pageid, const QString &itid)
{
    return mPannelStatus->getItemLastStatus(pageid, itid);
}

// Writes the page model only and makes no registry call here. A caller that also wants the device
// switched uses doChangeItemShow or adds a call to SetItemState.
void ChangeItemState::SetItemLocalState(int pageid, const QString &itid, int status)
{
    mPannelStatus->setItemStatus(pageid, itid, status);
}

void ChangeItemState::SetArcPowerItemState(int pageid, const QString &itid, int status)
{
    qDebug().noquote() << "SetArcPowerItemState running..." << status;
    if (status == 1)
        mPannelStatus->SetArcPowerOff(pageid, itid);
    else
        mPannelStatus->SetArcPowerOn(pageid, itid);
}

// Changes neither the page model nor the registry. The signal leaves this instance alone, so a
// page listening on its own element hears it only if the slot was called on that element.
void ChangeItemState::SystemSignalItemstatusChanged(const QString &itid, int status)
{
    qDebug().noquote() << "SystemSignalItemstatusChanged running..." << itid;
    emit itemStateChanged(itid, status);
}

void ChangeItemState::doChangeItemShow(const QString &itid, int state)
{
    // The page comes from the id: "0x0512" has the digits 0 and 5 and goes to page 5, "0x1a01" has
    // a non-digit in the page part and gives page 0, and "lamp" does not have the coded form and
    // falls back to page 1.
    SetItemLocalState(pageOfItem(itid), itid, state);
    mDevRegistry->SetItemState(itid, state);
}

// ---- Sensors and air-conditioner values ----

int ChangeItemState::GetArcCurrTemp(const QString &devid, int len)
{
    return scaledReading(mDevRegistry->GetTemperature(devid), len);
}

int ChangeItemState::GetArcCurrHumi(const QString &devid, int len)
{
    const float humidity = mDevRegistry->GetHumidity(devid);
    const int result = scaledReading(humidity, len);
    // The value printed as dec is the multiplier, not len: a len of 2 shows as 100.
    std::printf("dec:%d, humi:%f, return:%d\n", readingMultiplier(len), double(humidity), result);
    return result;
}

int ChangeItemState::GetModbusCurrTemp(const QString &itemid, int, int len)
{
    const int result = scaledReading(mDevRegistry->GetModbusVal(itemid), len);
    qDebug().noquote() << QStringLiteral("GetModbusTemp ") + itemid + QLatin1Char(' ')
            + QString::number(result);
    return result;
}

// Reads through the same registry call as GetModbusCurrTemp. The item id alone decides which
// quantity comes back, so the two differ only in their log text.
int ChangeItemState::GetModbusCurrHumi(const QString &itemid, int, int len)
{
    const int result = scaledReading(mDevRegistry->GetModbusVal(itemid), len);
    qDebug().noquote() << QStringLiteral("GetModbusHumi ") + itemid + QLatin1Char(' ')
            + QString::number(result);
    return result;
}

void ChangeItemState::SetArcAutoTemp(const QString &devid, int temp)
{
    qDebug().noquote() << "SetArcAutoTemp running..." << devid + QLatin1Char(' ')
            + QString::number(temp);
    mDevRegistry->SetAutoTempture(devid, temp);
}

void ChangeItemState::SetArcAutoState(const QString &devid, int state)
{
    qDebug().noquote() << "SetArcAutoState running..." << devid + QLatin1Char(' ')
            + QString::number(state);
}

void ChangeItemState::SetSeason(const QString &season)
{
    qDebug().noquote() << "Setseason running..." << season;
}

int ChangeItemState::StartModbus(const QString &)
{
    return 0;
}

// ---- Device-layer bring-up ----

void ChangeItemState::InitHumitureClass(uchar id, int type, const QString &addr, int datatype,
                                        int decimallen)
{
    qDebug("InitHumitureClass running...%d", id);
    mDevRegistry->InitHumitureData(id, type, addr, datatype, decimallen);
}

void ChangeItemState::CreateHumitureClass()
{
    qDebug() << "CreateHumitureClass running...";
    // Takes no data of its own, so the InitHumitureClass calls have to come before it. The device
    // and scene pairs below follow the same pattern.
    mDevRegistry->CreateHumiture();
}

void ChangeItemState::InitDeviceClass(const QString &name, uchar id, const QString &location,
                                      int type, const QString &itemid, const QString &gid,
                                      int attr, const QString &privdata)
{
    mDevRegistry->InitDevicesData(name, id, location, type, itemid, gid, attr, privdata);
}

void ChangeItemState::CreateDevicesClass()
{
    mDevRegistry->CreateAllDevices();
}

void ChangeItemState::InitSceneClass(const QString &name, const QString &itemid,
                                     const QString &gid, int season, const QString &index,
                                     uchar deviceid, const QString &action, int delay)
{
    mDevRegistry->InitSceneData(name, itemid, gid, season, index, deviceid, action, delay);
}

void ChangeItemState::CreateSceneClass()
{
    mDevRegistry->CreateAllScene();
}

void ChangeItemState::InitGroupClass(const QString &gid, const QString &name, int gtype,
                                     const QString &itemid, int rtype, int rctrl)
{
    mDevRegistry->InitGroupData(gid, name, gtype, itemid, rtype, rctrl);
}

void ChangeItemState::InitDevicesList(const QString &title, int chooseState, int currentState,
                                      const QString &modelData, const QString &itemid, int status,
                                      int attr)
{
    // Fills the device-choice list, not the registry. doAddMeetingCustomSlot later takes the
    // devices of a booking from this list, so it must be filled before a meeting is booked.
    mDevList->initDevicesList(title, chooseState, currentState, modelData, itemid, status, attr);
}

void ChangeItemState::ComManagerStart()
{
    qDebug() << "comThreadStart ...";
    mComManager->comThreadStart();
}

// ---- Key sound and temporary unlock ----

void ChangeItemState::PlayKeySound()
{
    mPannelStatus->KeyStatusSound();
}

void ChangeItemState::SetTempCustomUnLock(bool temp)
{
    // Kept in this object only and not passed to the settings store, unlike the custom lock of
    // cfg_SetCustomLock, so it is lost with the instance.
    mTempCustomUnLock = temp;
}

bool ChangeItemState::GetTempCustomUnLock()
{
    return mTempCustomUnLock;
}

// ---- Settings ----

void ChangeItemState::cfg_SaveConfigFile() { mConfig->saveConfig(); }
void ChangeItemState::cfg_SetLangID(int id) { mConfig->setLangID(id); }
int ChangeItemState::cfg_GetLangID() { return mConfig->getLangID(); }
void ChangeItemState::cfg_SetCustomLock(int lock) { mConfig->setCustomLock(lock); }
int ChangeItemState::cfg_GetCustomLock() { return mConfig->getCustomLock(); }
QString ChangeItemState::cfg_GetSystem() { return mConfig->getSystem(); }
QString ChangeItemState::cfg_GetDefPwd() { return mConfig->getPassword(); }
QString ChangeItemState::cfg_GetTestPwd() { return mConfig->getTestPassword(); }
void ChangeItemState::cfg_SetDefPwd(const QString &pwd) { mConfig->setPassword(pwd); }
void ChangeItemState::cfg_SetScreenSave(int tmp) { mConfig->setScreenSave(tmp); }
int ChangeItemState::cfg_GetScreenSave() { return mConfig->getLocalScreenSave(); }
int ChangeItemState::GetCommonParam() { return mConfig->getCommonParam(); }
void ChangeItemState::SetCommonParam(int param) { mConfig->setCommonParam(param); }

void ChangeItemState::cfg_SetSeason(const QString &sea)
{
    // The device layer takes the season even when the file has no key for it.
    ReadWriteConfig::applySeason(sea);
    mConfig->setSeason(sea);
}

QString ChangeItemState::cfg_GetSeason()
{
    const QString season = mConfig->getSeason();
    qDebug().noquote() << "Season:" << season;
    // Reading has a side effect: the stored season is also made current in the device layer. A
    // page that only wants the text still changes what that layer works with.
    ReadWriteConfig::applySeason(season);
    return season;
}

// ---- Meetings ----

int ChangeItemState::GetMeetingCount() { return mConfig->getMeetingCount(); }

// Takes a timer index supplied by the caller and emits nothing. Booking from the user interface
// goes through doAddMeetingCustomSlot, which also passes the devices and announces the change.
int ChangeItemState::AddMeeting(int timerIndex, const QString &theme, const QString &date,
                                const QString &startTime, const QString &endTime,
                                const QString &linkMan, const QString &meetingCode)
{
    return mConfig->AddMeeting(timerIndex, theme, date, startTime, endTime, linkMan, meetingCode);
}

int ChangeItemState::GetMeetingTimerIndex(int index) { return mConfig->GetMeetingTimerIndex(index); }
QString ChangeItemState::GetMeetingTheme(int index) { return mConfig->GetMeetingTheme(index); }
QString ChangeItemState::GetMeetingDate(int index) { return mConfig->GetMeetingDate(index); }
QString ChangeItemState::GetMeetingStartTime(int index) { return mConfig->GetMeetingStartTime(index); }
QString ChangeItemState::GetMeetingEndTime(int index) { return mConfig->GetMeetingEndTime(index); }
QString ChangeItemState::GetMeetingLinkMan(int index) { return mConfig->GetMeetingLinkMan(index); }
QString ChangeItemState::GetMeetingCode(int index) { return mConfig->GetMeetingCode(index); }

void ChangeItemState::SetMeetingTimerIndex(int index, int timerIndex)
{
    mConfig->SetMeetingTimerIndex(index, timerIndex);
}

void ChangeItemState::SetMeetingTheme(int index, const QString &theme)
{
    mConfig->SetMeetingTheme(index, theme);
}

void ChangeItemState::SetMeetingDate(int index, const QString &date)
{
    mConfig->SetMeetingDate(index, date);
}

void ChangeItemState::SetMeetingStartTime(int index, const QString &startTime)
{
    mConfig->SetMeetingStartTime(index, startTime);
}

void ChangeItemState::SetMeetingEndTime(int index, const QString &endTime)
{
    mConfig->SetMeetingEndTime(index, endTime);
}

void ChangeItemState::SetMeetingLinkMan(int index, const QString &linkMan)
{
    mConfig->SetMeetingLinkMan(index, linkMan);
}

void ChangeItemState::SetMeetingCode(int index, const QString &meetingCode)
{
    mConfig->SetMeetingCode(index, meetingCode);
}

int ChangeItemState::doAddMeetingCustomSlot(const QString &m_theme, const QString &m_date,
                                            const QString &m_startTime, const QString &m_endTime,
                                            const QString &m_linkMan, const QString &m_code)
{
    const int index = mConfig->bookMeeting(
        m_theme, m_date, m_startTime, m_endTime, m_linkMan, m_code,
        mDevList->getDevicesListByInt(ReadWriteConfig::kMeetingItemKind));
    // Index 0 is a valid first meeting, so the test is >= 0 and only a negative answer counts as a
    // failure. The signal comes from this instance alone, unlike the timer-list signal, which
    // every instance relays.
    if (index >= 0)
        emit upDataMeetingListSignal();
    return index;
}

// ---- Timers and the week list ----

int ChangeItemState::GetTimerCount() { return mConfig->GetTimerCount(); }
// Asks the store for a different count than GetTimerCount does, so the two calls are not
// interchangeable as loop bounds.
int ChangeItemState::GetTimerTotalCount() { return mConfig->getControlTimerCount(); }

int ChangeItemState::AddTimer(int id, int type, int workStates, const QString &name,
                              const QString &date, const QString &time, const QString &week,
                              bool onoff)
{
    return mConfig->AddTimer(id, type, workStates, name, date, time, week, onoff);
}

void ChangeItemState::ClearDevicesList(int timerIndex) { mConfig->ClearDevicesList(timerIndex); }

int ChangeItemState::GetDevicesListCount(int timerIndex)
{
    return mConfig->GetDevicesListCount(timerIndex);
}

int ChangeItemState::GetDeviceIndex(int timerIndex, int deviceIndex)
{
    return mConfig->GetDeviceIndex(timerIndex, deviceIndex);
}

int ChangeItemState::GetDeviceCurState(int timerIndex, int deviceIndex)
{
    return mConfig->GetDeviceCurState(timerIndex, deviceIndex);
}

void ChangeItemState::AddTimerDevice(int timerIndex, int deviceIndex, const QString &itemid,
                                     int status, int itemattr, int currentState)
{
    mConfig->AddTimerDevice(timerIndex, deviceIndex, itemid, status, itemattr, currentState);
}

// The index arguments here and below are positions in the timer list. A removal can shift them, so
// an index kept from before upDataTimerListSignal may point at another timer afterwards.
int ChangeItemState::GetTimerId(int index) { return mConfig->GetTimerId(index); }
QString ChangeItemState::GetTimerName(int index) { return mConfig->GetTimerName(index); }
QString ChangeItemState::GetTimerTime(int index) { return mConfig->GetTimerTime(index); }
void ChangeItemState::SetTimerTime(int index, const QString &time) { mConfig->SetTimerTime(index, time); }
QString ChangeItemState::GetTimerWeek(int index) { return mConfig->GetTimerWeek(index); }
void ChangeItemState::SetTimerWeek(int index, const QString &week) { mConfig->SetTimerWeek(index, week); }
int ChangeItemState::GetWeekDayCount() { return mConfig->GetWeekDayCount(); }
void ChangeItemState::SetWeekList(const QString &weekStr) { mConfig->SetWeekList(weekStr); }
QString ChangeItemState::GetWeekListStr() { return mConfig->GetWeekListStr(); }
bool ChangeItemState::IsWeekExist(int index) { return mConfig->IsWeekExist(index); }
void ChangeItemState::ChangeWeekValue(int index, bool value) { mConfig->ChangeWeekValue(index, value); }
bool ChangeItemState::GetTimerState(int index) { return mConfig->GetTimerState(index); }

void ChangeItemState::SetTimerState(int index, bool onoffState)
{
    mConfig->SetTimerState(index, onoffState);
}

bool ChangeItemState::HasTimerOpen() { return mConfig->HasTimerOpen(); }
int ChangeItemState::GetCurTimerIndex() { return mConfig->getCurTimerIndex(); }
void ChangeItemState::SetCurTimerIndex(int index) { mConfig->setCurTimerIndex(index); }
int ChangeItemState::GetTimerType(int index) { return mConfig->GetTimerType(index); }
void ChangeItemState::SetTimerType(int index, int type) { mConfig->SetTimerType(index, type); }

// ---- System commands ----

void ChangeItemState::UpdateSystemDate(const QString &date)
{
    // The order matters: hwclock -w copies the system clock, so running it before date would store
    // the old time. The caller gets no result, so a date text that the program rejects is not
    // reported back from here.
    ExternalProgram::runInBackground({{QStringLiteral("date"), {QStringLiteral("-s"), date}},
                                      {QStringLiteral("hwclock"), {QStringLiteral("-w")}},
                                      {QStringLiteral("sync"), {}}},
                                     kClockProgramLimitMs);
}

QString ChangeItemState::RequestCMD(int type)
{
    // Only 0 selects the application update; 1, 3 or -1 all start a system update, so callers
    // should pass a deliberate value. The text that comes back has to be compared with
    // requestInProgress before it is shown as an error.
    return runRequest({QLatin1String(kUpdater),
                       {QLatin1String(type == 0 ? kUpdateApp : kUpdateSystem)}});
}

void ChangeItemState::RequestExeCMD()
{
    // A successful run logs "0", because runRequest hands back the printed text only when the
    // program failed.
    const QString result = runRequest(
        {QStringLiteral("netsh"), {QStringLiteral("wlan"), QStringLiteral("show"), QStringLiteral("networks")}});
    qDebug().noquote() << QStringLiteral("strTemp = ") + result;
}

void ChangeItemState::setRequestWaitMs(int startMs, int endMs)
{
    requestStartMs = startMs;
    requestEndMs = endMs;
}

// ---- Calendar queries ----
int ChangeItemState::GetWeekDay(int mYear, int mMonth) { return Date::getFirstDayOfWeek(mYear, mMonth); }
int ChangeItemState::GetMonthDays(int mYear, int mMonth) { return Date::getMonthDays(mYear, mMonth); }

int ChangeItemState::GetPreMonDays(int mYear, int mMonth)
{
    // January has no month 0 to fall back on, so it moves to December of the year before: (2024,
    // 1) asks for December 2023, 31 days. (2024, 3) asks for February 2024, and passing the year
    // along is what gives 29 there.
    if (mMonth == 1)
        return Date::getMonthDays(mYear - 1, 12);
    return Date::getMonthDays(mYear, mMonth - 1);
}

QString ChangeItemState::GetLunarDate(int year, int month, int day)
{
    return Date::getLunarDate(year, month, day);
}

QString ChangeItemState::GetLunarMonAndDay(int year, int month, int day)
{
    return Date::getLunarMonAndDay(year, month, day);
}

// ---- Wi-Fi operations ----

bool ChangeItemState::GetWiFiStatus()
{
    // State and address come from two separate queries, so the link can change between them.
    // Requiring both keeps a finished association that has no address yet from counting as
    // connected.
    const QString state = mNetManager->doGetWiFiStatus();
    const QString address = mNetManager->doGetCurIpAddress();
    qDebug().noquote() << QStringLiteral("gCurIpAddress = ") + address;
    // Any usable address counts, on a 10.x or 172.16/12 network as well as
    // on 192.168.x: the Wi-Fi page hides its connected row otherwise.
    return state == QLatin1String(kWifiCompleted) && isUsableIpv4(address);
}

QString ChangeItemState::GetCurWiFiSsid() { return mNetManager->doGetCurWiFiSsid(); }

bool ChangeItemState::DoConnectWiFi(const QString &ssid, const QString &password)
{
    // Queued to the Wi-Fi thread; the key goes no further than the manager.
    emit mNetManager->sigConnectWiFi(ssid, password);
    return false;
}

// Unlike DoConnectWiFi, this and the scan below are plain calls into the manager, made in the
// caller's thread.
void ChangeItemState::DoDisConnectWiFi() { mNetManager->doDisConnectWiFi(); }
void ChangeItemState::DoScanWiFi() { mNetManager->doScanWiFi(); }
int ChangeItemState::GetWiFiListCount() { return mNetManager->wifiList().size(); }

QString ChangeItemState::GetWiFiSSID(int index)
{
    // value() gives an empty row for an index outside the list, and an empty string for a missing
    // key, so nothing here can run out of range. That matters because each call takes a new copy:
    // a scan ending between GetWiFiListCount and this call may have shortened the list.
    return mNetManager->wifiList().value(index).value(QLatin1String(kRowName));
}

int ChangeItemState::GetWiFiSignal(int index)
{
    // A failed conversion gives 0.
    return mNetManager->wifiList().value(index).value(QLatin1String(kRowSignal)).toInt();
}

bool ChangeItemState::DoWiFiSsidExist(const QString &ssid)
{
    // One copy is held for the whole loop, so the search sees a single scan even if another ends
    // meanwhile. The comparison is case-sensitive.
    const QList<QTENetworkManager::Row> rows = mNetManager->wifiList();
    for (const QTENetworkManager::Row &row : rows) {
        if (row.value(QLatin1String(kRowName)) == ssid)
            return true;
    }
    return false;
}

bool ChangeItemState::DoCheckWiFiSsid(const QString &ssid) { return mNetManager->doCheckWiFiSsid(ssid); }
bool ChangeItemState::GetWiFiOnoffStates() { return mConfig->getWiFiStates(); }
void ChangeItemState::SetWiFiOnoffStates(bool on) { mConfig->setWiFiStates(on); }
// The name kept in the settings, which may differ from the network joined at the moment;
// GetCurWiFiSsid asks for that one.
QString ChangeItemState::GetWiFiSsid() { return mConfig->getWiFiSsid(); }
void ChangeItemState::SetWiFiSsid(const QString &ssid) { mConfig->setWiFiSsid(ssid); }
QString ChangeItemState::GetWiFiPassword() { return mConfig->getWiFiPassword(); }
void ChangeItemState::SetWiFiPassword(const QString &password) { mConfig->setWiFiPassword(password); }

// ---- Network bring-up ----

void ChangeItemState::wifiStatusChanged(const QString &status)
{
    // The coordinator keeps the state that onNetWorkSlot and DoInitConnectConfig test later, so a
    // new state has to be handed over here before onNetWorkSlot is called for it.
    mMqttConfig->wifiStatusChanged(status);
}

void ChangeItemState::onNetWorkSlot()
{
    qDebug() << "===============onNetWorkSlot===============";
    if (mMqttConfig->isDoConnectWork == QLatin1String(kWifiCompleted))
        checkNetWorkOnline();
}

void ChangeItemState::checkNetWorkOnline()
{
    const CloudSettings &cloud = mMqttConfig->cloudSettings();
    // Reachability only matters for the cloud session, which can't start
    // without its settings.
    if (!cloud.complete || cloud.reachabilityHost.isEmpty()) {
        qDebug() << "No cloud settings: no reachability check";
        // No sigLookUpHostResult is emitted on this path, neither true nor false, so a listener
        // must not wait for an answer to every onNetWorkSlot.
        return;
    }
    // Returns at once; the answer arrives through the event loop of this object's thread, and is
    // not delivered if the object is destroyed first. Each call starts a lookup of its own, so
    // several can be pending together.
    QHostInfo::lookupHost(cloud.reachabilityHost, this, &ChangeItemState::onLookupHost);
}

void ChangeItemState::onLookupHost(const QHostInfo &host)
{
    // A name that resolves counts as reachable; no connection to the host is opened for the test.
    if (host.error() == QHostInfo::NoError) {
        emit sigLookUpHostResult(true);
        return;
    }
    qDebug().noquote() << "Lookup failed:" << host.errorString();
    emit sigLookUpHostResult(false);
}

void ChangeItemState::CheckNetWorkResult(bool ret)
{
    // A failed lookup is ignored here, so a session that is already up is not dropped because of
    // one failed name query.
    if (ret)
        DoInitConnectConfig();
}

void ChangeItemState::DoInitConnectConfig()
{
    // Repeated lookups and several instances can all lead here. Only a client that reports the
    // disconnected state goes on, so a session in any other state is not started a second time.
    if (mMqttConfig->mqttClient()->connectState()
        != QLatin1String(QMqttClientClass::kStateDisconnected))
        return;
    // Read again because the lookup took time: the state was "COMPLETED" when it began but may
    // have changed before the answer came. That is how the down states below can be met on this
    // path.
    const QString state = mMqttConfig->isDoConnectWork;
    qDebug().noquote() << QStringLiteral("============== isDoConnectWork = ") + state;
    if (state == QLatin1String(kWifiCompleted)) {
        mMqttConfig->doConnectMqtt();
        mMqttConfig->doUserLoginAndRegisteDevice();
        return;
    }
    // A state that is neither "COMPLETED" nor in this list matches nothing, and the function ends
    // without touching the session; such states are left to a later call.
    for (const char *down : kWifiDownStates) {
        if (state == QLatin1String(down)) {
            mMqttConfig->doDisConnectMqtt();
            return;
        }
    }
}

void ChangeItemState::onNetWorkOnlineStates(bool isOnline)
{
    const auto text = [](bool value) { return QLatin1String(value ? "true" : "false"); };
    qDebug().noquote() << QStringLiteral("#####isOnline = ") + text(isOnline);
    // The flag is shared through the coordinator, so when several instances report the same
    // change, the first one stores it and the rest return here.
    if (isOnline == mMqttConfig->isNetworkOnline)
        return;
    // Logs the old value, so it has to stay ahead of the assignment. The slot only records the
    // flag and does not itself bring the session up or down.
    qDebug().noquote() << QStringLiteral("$$$$$$$isNetworkOnline = ")
            + text(mMqttConfig->isNetworkOnline);
    mMqttConfig->isNetworkOnline = isOnline;
}
