#ifndef READWRITECONFIG_H
#define READWRITECONFIG_H

// The panel's one settings store: "config.xml" loaded once into a document
// that getters read and setters change, written back whole by saveConfig.
// The same store keeps the control timers and the meetings, under the same
// lock, plus a few scratch values that the pages hand to each other. What
// the settings mean is this class's; the file itself, what it refuses and
// how it is written safely, is SettingsFile's.
//
// Threads: everything runs in the GUI thread except the UDP discovery thread,
// which reads the registration flags. The document and the two lists are
// reached only through functions that take the lock; records go in and out
// as copies. The lock is not recursive, so no function calls another one
// while holding it. The week list, the current timer index, the common
// parameter and the screensave cache belong to the GUI thread and have no lock.

#include "core/deviceslist.h"
#include "core/settingsfile.h"

#include <QDomDocument>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>

#include <array>

// Tells whoever holds a timer's position (the timer pages, through every
// ItemState) that the timer list lost a timer: the timer engine removes
// expired dated timers while pages are open.
class TimerListNotifier : public QObject
{
    Q_OBJECT
signals:
    // The timer at index was removed; the timers behind it moved up by one.
    void timerRemoved(int index);
};

// One action of a control timer.
struct t_timerdevice
{
    int deviceIndex = 0;  // position in the device list of the page that chose it
    QString itemid;       // the item that is switched
    int status = 0;       // state given to the item: 0 off, 1 on
    int itemattr = 0;     // item kind of that state
    int currentState = 0; // index of the chosen state among the device's states
};

// A control timer: weekly (type 0) or dated (type 1).
struct t_timer
{
    int id = 0;         // number given by its creator, not an index
    int type = 0;       // 0 weekly, 1 dated; other values never fire
    int workStates = 0; // 0 a meeting's start timer, 1 its end timer
    QString name;       // "clock", "start_meeting" or "end_meeting"
    QString date;       // "yyyy-MM-dd", dated timers only
    QString time;       // "hh:mm"
    QString week;       // day numbers 1 (Monday) to 7 joined by ":"
    bool onoff = false; // enabled
    bool executed = false; // fired in the current minute
    QList<t_timerdevice> devices;
};
Q_DECLARE_METATYPE(t_timer)

// A booked meeting.
struct name
{
    int timerIndex = 0; // index of its start timer at booking, not kept up to date
    QString theme;
    QString date;       // "yyyy-MM-dd"
    QString startTime;  // "hh:mm"
    QString endTime;    // "hh:mm"
    QString linkMan;
    QString meetingCode;
};

class ReadWriteConfig
{
public:
    // Loads the file. A missing or malformed file leaves an empty store whose
    // saveConfig never writes, so a file it could not read is never replaced.
    explicit ReadWriteConfig(const QString &fileName);
    ReadWriteConfig(const ReadWriteConfig &) = delete;
    ReadWriteConfig &operator=(const ReadWriteConfig &) = delete;

    // The process-wide store; the name counts only on the first call.
    static ReadWriteConfig *GetInstance(const QString &fileName = QStringLiteral("config.xml"));

    // ---- Settings. Getters read the document at every call. ----
    int getLangID() const;
    int getCustomLock() const;
    int getScreenSave() const;
    // Also makes the text's first byte the device layer's current season.
    QString getSeason() const;
    // Also makes the text's first byte the panel's bus address.
    QString getDeviceID() const;
    QString getPassword() const;
    QString getSystem() const;
    // The factory test code of the code entry page: "properties" /
    // "testpwd", kDefaultTestPassword when the file has no such key.
    QString getTestPassword() const;
    static constexpr const char *kDefaultTestPassword = "7315";
    QString getWiFiSsid() const;
    QString getWiFiPassword() const;
    bool getWiFiStates() const;
    bool getRegisterStates() const;
    bool getBindStates() const;
    // The screensaver setting from the cache, read once from the document.
    int getLocalScreenSave();

    // Setters change the document only. A setter on an absent section or key
    // does nothing; integer setters take only 0 and 1; a setter refuses, with
    // a log line, a value that would stop the next save (the file, written
    // as a save writes it, would not read back with it).
    void setLangID(int id);
    void setCustomLock(int lock);
    void setScreenSave(int on);
    void setSeason(const QString &season);
    void setPassword(const QString &password);
    void setWiFiSsid(const QString &ssid);
    void setWiFiPassword(const QString &key);
    void setWiFiStates(bool on);
    void setRegisterStates(bool registered);

    // Hands the first byte of the season text to the device layer (0, and so
    // nothing, when the text gives none). Answers setSenceSeason's result.
    static int applySeason(const QString &season);

    // Writes the whole document, 4-space indented, in its declared encoding,
    // by way of a temporary file that replaces the old one only once it is
    // complete and on disk. Owner-only permissions. Each timer the file holds
    // is written over its own element, where the file keeps it; a timer made
    // while the panel runs goes in as a new "timer" element of the root.
    // Meetings and their two timers stay in memory. A timer the file holds
    // is never left out: when it can't be written the save is refused.
    // 0 written, -1 not.
    int saveConfig();

    // Page scratch values.
    int getCommonParam() const { return mCommonParam; }
    void setCommonParam(int param) { mCommonParam = param; }
    // The timer the pages are editing. It follows removals: cleared when its
    // timer is removed, one less when a timer before it is.
    int getCurTimerIndex() const { return mCurTimerIndex; }
    void setCurTimerIndex(int index) { mCurTimerIndex = index; }
    // Emits timerRemoved after every removal from the timer list.
    TimerListNotifier *timerNotifier() { return &mTimerNotifier; }

    // ---- Control timers. Indexes count from 0; one outside the list changes
    // nothing and reads an empty record. A timer the file could not hold is
    // refused where it is made or changed, with a log line: addControlTimer
    // and AddTimer answer -1, a change leaves the timer as it was. ----
    int getControlTimerCount() const;
    t_timer getControlTimer(int index) const;
    int addControlTimer(const t_timer &timer);
    // Every field; the timer keeps its place in the file.
    void setControlTimer(int index, const t_timer &timer);
    // Also takes the timer's element out of the document; timers the file
    // nested inside it stay, in its place.
    void deleteControlTimer(int index);
    // True when the settings file holds the timer: it was loaded from the
    // file, or a save has written it since.
    bool timerInFile(int index) const;

    // ---- Meetings, kept in order of date and start time. ----
    int getMeetingCount() const;
    name getMeeting(int index) const;
    void setMeeting(int index, const name &meeting);
    // Inserts before the first meeting that starts later; ties go behind.
    int addMeeting(const name &meeting);
    // Removes the earliest meeting; the argument selects nothing.
    void deleteMeeting(int index);

    // 0 when a > b, 1 when equal, 2 when a < b; texts read as decimal numbers.
    static int compareString(const QString &a, const QString &b);
    // The same for "hh:mm" times: hours first, minutes only on equal hours.
    // A missing minute part counts as 0.
    static int compareTime(const QString &a, const QString &b);

    // ---- The controller's timer operations (same names as on ItemState).
    // Out of range: 0, "", false, and -1 for GetDeviceIndex. AddTimer
    // answers the new timer's index, or -1 when it was refused. ----
    int GetTimerCount() const; // weekly timers only
    bool HasTimerOpen() const; // an enabled weekly timer exists
    int AddTimer(int id, int type, int workStates, const QString &timerName, const QString &date,
                 const QString &time, const QString &week, bool onoff);
    int GetTimerId(int index) const;
    int GetTimerType(int index) const;
    QString GetTimerName(int index) const;
    QString GetTimerTime(int index) const;
    QString GetTimerWeek(int index) const;
    bool GetTimerState(int index) const;
    void SetTimerTime(int index, const QString &time);
    void SetTimerWeek(int index, const QString &week);
    void SetTimerState(int index, bool onoffState);
    void SetTimerType(int index, int type);
    void ClearDevicesList(int timerIndex);
    void AddTimerDevice(int timerIndex, int deviceIndex, const QString &itemid, int status,
                        int itemattr, int currentState);
    int GetDevicesListCount(int timerIndex) const;
    int GetDeviceIndex(int timerIndex, int deviceIndex) const;
    int GetDeviceCurState(int timerIndex, int deviceIndex) const;

    // ---- The week days being edited on the timer page (index 0 Monday). ----
    // "1:3:5" selects Monday, Wednesday and Friday; other parts are skipped.
    void SetWeekList(const QString &weekStr);
    // The selected day numbers without separator: "135".
    QString GetWeekListStr() const;
    int GetWeekDayCount() const;
    bool IsWeekExist(int index) const;
    void ChangeWeekValue(int index, bool value);

    // ---- The controller's meeting operations. ----
    int AddMeeting(int timerIndex, const QString &theme, const QString &date,
                   const QString &startTime, const QString &endTime, const QString &linkMan,
                   const QString &meetingCode);
    int GetMeetingTimerIndex(int index) const;
    QString GetMeetingTheme(int index) const;
    QString GetMeetingDate(int index) const;
    QString GetMeetingStartTime(int index) const;
    QString GetMeetingEndTime(int index) const;
    QString GetMeetingLinkMan(int index) const;
    QString GetMeetingCode(int index) const;
    void SetMeetingTimerIndex(int index, int timerIndex);
    void SetMeetingTheme(int index, const QString &theme);
    void SetMeetingDate(int index, const QString &date);
    void SetMeetingStartTime(int index, const QString &startTime);
    void SetMeetingEndTime(int index, const QString &endTime);
    void SetMeetingLinkMan(int index, const QString &linkMan);
    void SetMeetingCode(int index, const QString &meetingCode);

    // Books a meeting with a start timer that switches every status-1 state of
    // the given devices on and an end timer that switches them off again
    // (the devices are DevicesList's getDevicesListByInt(kMeetingItemKind)).
    // Answers the meeting's index, or -1 when nothing was added: kMaxMeetings
    // are booked already, or the file could not hold one of the two timers.
    int bookMeeting(const QString &theme, const QString &date, const QString &startTime,
                    const QString &endTime, const QString &linkMan, const QString &meetingCode,
                    const QList<m_deviceObject> &meetingDevices);

    static constexpr int kMeetingItemKind = 8;
    static constexpr int kMaxMeetings = 10;

private:
    QString value(const char *section, const char *key) const;
    int intValue(const char *section, const char *key) const;
    bool flagValue(const char *section, const char *key) const;
    void setValue(const char *section, const char *key, const QString &text);
    void setBinaryValue(const char *section, const char *key, int value);
    bool canCarry(const char *key, const QString &text) const;
    static void logRefusal(const char *key);

    // A timer of the list and its "timer" element in the document, which
    // stays where the file keeps it; null while the file doesn't hold it.
    struct KeptTimer
    {
        t_timer timer;
        QDomElement element;
    };

    // The timers in the file: every "timer" element below the root, wherever
    // it stands, in document order, each with its device actions as "device"
    // children.
    void loadTimers();
    static t_timer timerFromElement(const QDomElement &element);
    // Writes the timer's fields into its element, which belongs to the
    // document; `fresh` for an element that holds nothing yet.
    static void writeTimerFields(QDomDocument &document, QDomElement element,
                                 const t_timer &timer, bool fresh);
    // The document that saveConfig writes: the settings as they stand, each
    // timer the file holds written over its own element and the others
    // (meeting timers aside) behind the root's last child; the timers
    // written anew go to *written with their positions. False, with the log
    // lines in *notes, when a timer the file holds can't be written. Called
    // under the lock.
    bool saveDocumentLocked(QDomDocument *document, QList<QPair<int, QDomElement>> *written,
                            QStringList *notes) const;
    // True when the document that saveConfig writes reads back the same.
    bool saveReadsBackLocked() const;
    // True when the file can hold the timer as `kept` with the fields of
    // `timer`.
    bool timerCarriedLocked(const KeptTimer &kept, const t_timer &timer) const;
    template <typename F> void changeTimer(int index, F change);
    template <typename R, typename F> R readTimer(int index, R outside, F field) const;

    // One entry of a list under the lock: read (outside when the index is
    // not in the list) or changed in place (nothing when it is not).
    template <typename T, typename R, typename F>
    R readEntry(const QList<T> &list, int index, R outside, F field) const;
    template <typename T, typename F> void changeEntry(QList<T> &list, int index, F change);
    int insertMeetingLocked(const name &meeting);

    static ReadWriteConfig *m_Config;

    mutable QReadWriteLock mLock; // the document and both lists
    QMutex mSaveLock;             // one save at a time, taken before mLock
    SettingsFile mFile;
    QDomDocument mDocument;
    bool mLoaded = false;
    QList<KeptTimer> mTimers;
    QList<name> mMeetings;

    std::array<bool, 7> mWeekList{};
    int mCurTimerIndex = -1;
    TimerListNotifier mTimerNotifier;
    int mCommonParam = 1;
    int mScreenSaveCache = -1; // -1: not read yet
};

#endif // READWRITECONFIG_H
