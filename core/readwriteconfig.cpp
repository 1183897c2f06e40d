#include "core/readwriteconfig.h"

#include "devices/shareprovider.h"
#include "devices/utils.h"

#include <QDate>
#include <QDomNodeList>
#include <QDebug>
#include <QMutexLocker>

#include <algorithm>

namespace {

const char kProperties[] = "properties";
const char kNetwork[] = "network";
const char kPanel[] = "panel";

const char kLangId[] = "langid";
const char kSeason[] = "season";
const char kCustomLock[] = "customlock";
const char kScreenSave[] = "screensave";
const char kDefPwd[] = "defpwd";
const char kSystem[] = "system";
const char kTestPwd[] = "testpwd";
const char kDeviceId[] = "deviceid";
const char kWifiStates[] = "wifistates";
const char kWifiSsid[] = "wifissid";
const char kWifiPassword[] = "wifipassword";
const char kIsRegister[] = "isregister";
const char kIsBound[] = "isbound";

const char kTimerTag[] = "timer";
// A timer's children in the file. Files from before device actions were
// kept hold only the first six; a reader that knows only those still reads
// every timer.
const char kTimerId[] = "id";
const char kTimerType[] = "type";
const char kTimerName[] = "name";
const char kTimerTime[] = "time";
const char kTimerRepeat[] = "repeat";
const char kTimerOnstart[] = "onstart";
// Kept since: files without them load as before (no date: see loadTimers).
const char kTimerDate[] = "date";
const char kTimerWorkStates[] = "workstates";
// One "device" child per device action, in order.
const char kTimerDevice[] = "device";
const char kDeviceItemId[] = "itemid";
const char kDeviceStatus[] = "status";
const char kDeviceItemAttr[] = "itemattr";
const char kDeviceIndex[] = "deviceindex";
const char kDeviceCurrentState[] = "currentstate";
const int kWeeklyTimer = 0;
const int kDatedTimer = 1;
const char kStartMeeting[] = "start_meeting";
const char kEndMeeting[] = "end_meeting";
// Meeting timers carry a week text that nothing reads.
const char kMeetingWeek[] = "1:2:3:4:5:6:0";
const char kDateFormat[] = "yyyy-MM-dd";

// Every "timer" element below the root is a timer of its own, wherever the
// file keeps it, even inside a setting or inside another timer. Its text is
// never part of what holds it, and nothing that changes what holds it may
// drop it.
bool isTimer(const QDomNode &node)
{
    return node.isElement() && node.nodeName() == QLatin1String(kTimerTag);
}

// The node after `node` in document order, without leaving `top`; past
// `node`'s children when `enter` is false. Null at the end. Walks without
// recursion.
QDomNode nextWithin(const QDomNode &top, QDomNode node, bool enter)
{
    if (enter && node.hasChildNodes())
        return node.firstChild();
    while (node != top) {
        const QDomNode sibling = node.nextSibling();
        if (!sibling.isNull())
            return sibling;
        node = node.parentNode();
    }
    return QDomNode();
}

// The timers inside the node that no other timer inside it holds, in
// document order.
QList<QDomNode> timersWithin(const QDomNode &top)
{
    QList<QDomNode> timers;
    for (QDomNode node = top.firstChild(); !node.isNull();
         node = nextWithin(top, node, !isTimer(node))) {
        if (isTimer(node))
            timers << node;
    }
    return timers;
}

// What a setting or a timer field holds as its value: the text of
// everything inside the element but the timers in it.
QString ownText(const QDomElement &element)
{
    QString text;
    for (QDomNode node = element.firstChild(); !node.isNull();
         node = nextWithin(element, node, node.isElement() && !isTimer(node))) {
        if (node.isText()) // CDATA sections too
            text += node.nodeValue();
    }
    return text;
}

// Takes the node out of its parent; the timers inside it take its place.
void removeKeepingTimers(const QDomNode &node)
{
    QDomNode parent = node.parentNode();
    for (const QDomNode &timer : timersWithin(node))
        parent.insertBefore(timer, node);
    parent.removeChild(node);
}

// The element's value becomes the text, in front of the timers it holds;
// whatever else it held goes, the timers inside that staying in its place.
void setOwnText(QDomDocument &document, QDomElement &element, const QString &text)
{
    for (QDomNode child = element.firstChild(); !child.isNull();) {
        const QDomNode next = child.nextSibling();
        if (!isTimer(child))
            removeKeepingTimers(child);
        child = next;
    }
    element.insertBefore(SettingsFile::valueNode(document, text), element.firstChild());
}

// The timer elements of a document and of its deep copy, pairwise, in
// document order.
void timersOfBoth(const QDomDocument &document, const QDomDocument &copy,
                  QList<QDomNode> *timers, QList<QDomNode> *copies)
{
    const QDomElement root = document.documentElement();
    const QDomElement copyRoot = copy.documentElement();
    for (QDomNode node = root.firstChild(), other = copyRoot.firstChild(); !node.isNull();
         node = nextWithin(root, node, true), other = nextWithin(copyRoot, other, true)) {
        if (isTimer(node)) {
            *timers << node;
            *copies << other;
        }
    }
}

t_timer makeTimer(int id, int type, int workStates, const QString &timerName, const QString &date,
                  const QString &time, const QString &week, bool onoff)
{
    t_timer timer;
    timer.id = id;
    timer.type = type;
    timer.workStates = workStates;
    timer.name = timerName;
    timer.date = date;
    timer.time = time;
    timer.week = week;
    timer.onoff = onoff;
    return timer;
}

} // namespace

ReadWriteConfig *ReadWriteConfig::m_Config = nullptr;

ReadWriteConfig *ReadWriteConfig::GetInstance(const QString &fileName)
{
    if (m_Config == nullptr) {
        qDebug() << "==================ReadWriteConfig::GetInstance==================";
        m_Config = new ReadWriteConfig(fileName);
    }
    return m_Config;
}

ReadWriteConfig::ReadWriteConfig(const QString &fileName)
    : mFile(fileName)
{
    {
        QWriteLocker locker(&mLock);
        mLoaded = mFile.load(&mDocument);
    }
    if (!mLoaded)
        return;
    mScreenSaveCache = getScreenSave();
    loadTimers();
}

// ---- Settings ----

QString ReadWriteConfig::value(const char *section, const char *key) const
{
    QReadLocker locker(&mLock);
    return ownText(mDocument.documentElement()
                       .firstChildElement(QLatin1String(section))
                       .firstChildElement(QLatin1String(key)));
}

int ReadWriteConfig::intValue(const char *section, const char *key) const
{
    return value(section, key).toInt(nullptr, 10);
}

bool ReadWriteConfig::flagValue(const char *section, const char *key) const
{
    return value(section, key) == QLatin1String("true");
}

void ReadWriteConfig::setValue(const char *section, const char *key, const QString &text)
{
    QWriteLocker locker(&mLock);
    QDomElement element = mDocument.documentElement()
                              .firstChildElement(QLatin1String(section))
                              .firstChildElement(QLatin1String(key));
    if (element.isNull())
        return;
    // The getter reads the text of everything inside the key but the timers
    // there, so the value must be all of that. Other markup inside a setting
    // is no form the panel writes: left as it is. Timers stay where they
    // stand, behind the value.
    QList<QDomNode> before;
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!child.isText() && !isTimer(child)) {
            qDebug().noquote() << QStringLiteral("Value for ") + QLatin1String(key)
                                      + QStringLiteral(" not set: the settings file holds markup there");
            return;
        }
        before << child;
    }
    const auto holdOnly = [&element](const QList<QDomNode> &nodes) {
        while (element.hasChildNodes())
            element.removeChild(element.firstChild());
        for (const QDomNode &node : nodes)
            element.appendChild(node);
    };
    QList<QDomNode> after{SettingsFile::valueNode(mDocument, text)};
    for (const QDomNode &child : qAsConst(before)) {
        if (isTimer(child))
            after << child;
    }
    holdOnly(after);
    // A value that a save could not write so that it reads back would stop
    // every later save: it is refused here, and the key keeps what it held.
    // The check writes the document exactly as a save does and reads it back
    // as the next start will. Where the file can't be saved whatever the
    // value, the key alone is checked, under the file's own first line.
    if (saveReadsBackLocked())
        return;
    holdOnly(before);
    if (!saveReadsBackLocked()) {
        QDomElement alone = mDocument.createElement(QLatin1String(key));
        alone.appendChild(SettingsFile::valueNode(mDocument, text));
        if (SettingsFile::carries(mDocument, alone)) {
            holdOnly(after);
            return;
        }
    }
    logRefusal(key);
}

void ReadWriteConfig::setBinaryValue(const char *section, const char *key, int value)
{
    if (value != 0 && value != 1)
        return;
    setValue(section, key, QString::number(value));
}

bool ReadWriteConfig::canCarry(const char *key, const QString &text) const
{
    // What else the writer makes of a character depends on the file's
    // encoding (one it can't encode may come out as "?" or as a broken
    // character reference); setValue checks that on the whole document.
    const bool carried = mFile.canHold(text);
    if (!carried)
        logRefusal(key);
    return carried;
}

void ReadWriteConfig::logRefusal(const char *key)
{
    qDebug().noquote() << QStringLiteral("Value for ") + QLatin1String(key)
                              + QStringLiteral(" refused: the settings file cannot hold its characters");
}

int ReadWriteConfig::getLangID() const { return intValue(kProperties, kLangId); }
int ReadWriteConfig::getCustomLock() const { return intValue(kProperties, kCustomLock); }
int ReadWriteConfig::getScreenSave() const { return intValue(kProperties, kScreenSave); }
QString ReadWriteConfig::getPassword() const { return value(kProperties, kDefPwd); }
QString ReadWriteConfig::getSystem() const { return value(kProperties, kSystem); }

QString ReadWriteConfig::getTestPassword() const
{
    QReadLocker locker(&mLock);
    const QDomElement key = mDocument.documentElement()
                                .firstChildElement(QLatin1String(kProperties))
                                .firstChildElement(QLatin1String(kTestPwd));
    // Panels whose file names no test code keep the one they always had.
    return key.isNull() ? QString::fromLatin1(kDefaultTestPassword) : ownText(key);
}
QString ReadWriteConfig::getWiFiSsid() const { return value(kNetwork, kWifiSsid); }
QString ReadWriteConfig::getWiFiPassword() const { return value(kNetwork, kWifiPassword); }
bool ReadWriteConfig::getRegisterStates() const { return flagValue(kPanel, kIsRegister); }
bool ReadWriteConfig::getBindStates() const { return flagValue(kPanel, kIsBound); }

QString ReadWriteConfig::getSeason() const
{
    const QString season = value(kProperties, kSeason);
    applySeason(season);
    return season;
}

QString ReadWriteConfig::getDeviceID() const
{
    const QString id = value(kProperties, kDeviceId);
    setPannelDeviceID(FirstHexByte(id));
    return id;
}

bool ReadWriteConfig::getWiFiStates() const
{
    const QString text = value(kNetwork, kWifiStates);
    qDebug().noquote() << QStringLiteral("text = ") + text;
    return text == QLatin1String("true");
}

int ReadWriteConfig::getLocalScreenSave()
{
    if (mScreenSaveCache == -1)
        mScreenSaveCache = getScreenSave();
    return mScreenSaveCache;
}

int ReadWriteConfig::applySeason(const QString &season)
{
    return setSenceSeason(FirstHexByte(season));
}

void ReadWriteConfig::setLangID(int id) { setBinaryValue(kProperties, kLangId, id); }
void ReadWriteConfig::setCustomLock(int lock) { setBinaryValue(kProperties, kCustomLock, lock); }

void ReadWriteConfig::setScreenSave(int on)
{
    if (on != 0 && on != 1)
        return;
    setBinaryValue(kProperties, kScreenSave, on);
    mScreenSaveCache = on;
}

void ReadWriteConfig::setSeason(const QString &season)
{
    if (canCarry(kSeason, season))
        setValue(kProperties, kSeason, season);
}

void ReadWriteConfig::setPassword(const QString &password)
{
    if (canCarry(kDefPwd, password))
        setValue(kProperties, kDefPwd, password);
}

void ReadWriteConfig::setWiFiSsid(const QString &ssid)
{
    if (canCarry(kWifiSsid, ssid))
        setValue(kNetwork, kWifiSsid, ssid);
}

void ReadWriteConfig::setWiFiPassword(const QString &key)
{
    if (canCarry(kWifiPassword, key))
        setValue(kNetwork, kWifiPassword, key);
}

void ReadWriteConfig::setWiFiStates(bool on)
{
    setValue(kNetwork, kWifiStates, on ? QStringLiteral("true") : QStringLiteral("false"));
}

void ReadWriteConfig::setRegisterStates(bool registered)
{
    setValue(kPanel, kIsRegister, registered ? QStringLiteral("true") : QStringLiteral("false"));
}

int ReadWriteConfig::saveConfig()
{
    // One save at a time, so an older document never lands after a newer one;
    // the document lock is held only while the text is made, not while the
    // disk is busy.
    QMutexLocker saving(&mSaveLock);
    QByteArray text;
    QDomDocument document;
    QList<QPair<int, QDomElement>> written;
    {
        QReadLocker locker(&mLock);
        if (!mLoaded)
            return -1;
        QStringList notes;
        const bool made = saveDocumentLocked(&document, &written, &notes);
        for (const QString &note : qAsConst(notes))
            qDebug().noquote() << note;
        if (!made || !SettingsFile::textToSave(document, &text))
            return -1;
    }
    if (mFile.write(text) != 0)
        return -1;
    // The timers made since the start are in the file now, behind the root's
    // last child, and from here on kept in it like the ones it was loaded
    // with. Timer changes run in the GUI thread, as saves do, so the
    // positions are the ones just written.
    QWriteLocker locker(&mLock);
    QDomElement root = mDocument.documentElement();
    for (const auto &timer : qAsConst(written)) {
        if (timer.first < mTimers.size() && mTimers.at(timer.first).element.isNull())
            mTimers[timer.first].element =
                root.appendChild(mDocument.importNode(timer.second, true)).toElement();
    }
    return 0;
}

// ---- Control timers ----

void ReadWriteConfig::loadTimers()
{
    QWriteLocker locker(&mLock);
    // Every timer element below the root, inside a section, a setting or a
    // wrapper of its own as much as beside them; a timer inside another one
    // comes right behind it.
    const QDomNodeList found = mDocument.documentElement().elementsByTagName(QLatin1String(kTimerTag));
    for (int i = 0; i < found.size(); ++i) {
        const QDomElement element = found.at(i).toElement();
        mTimers.append({timerFromElement(element), element});
    }
}

namespace {

// The value of an element's first child of that name; empty when it has none.
QString childText(const QDomElement &element, const char *tag)
{
    return ownText(element.firstChildElement(QLatin1String(tag)));
}

int childNumber(const QDomElement &element, const char *tag)
{
    return childText(element, tag).toInt(nullptr, 10);
}

// Writes one field of a timer or of a device action: the value of the
// element's first child of that name, or, where one is needed, a new child
// behind *previous (first of all when null). The field becomes *previous.
void putField(QDomDocument &document, QDomElement &element, QDomNode *previous, const char *tag,
              const QString &text, bool needed)
{
    QDomElement field = element.firstChildElement(QLatin1String(tag));
    if (!field.isNull()) {
        setOwnText(document, field, text);
    } else if (!needed) {
        return;
    } else {
        field = document.createElement(QLatin1String(tag));
        field.appendChild(SettingsFile::valueNode(document, text));
        if (previous->isNull())
            element.insertBefore(field, QDomNode()); // first of all
        else
            element.insertAfter(field, *previous);
    }
    *previous = field;
}

void writeAction(QDomDocument &document, QDomElement &device, const t_timerdevice &action,
                 bool fresh)
{
    QDomNode previous;
    const auto put = [&](const char *tag, const QString &text, bool needed) {
        putField(document, device, &previous, tag, text, needed);
    };
    put(kDeviceItemId, action.itemid, fresh || !action.itemid.isEmpty());
    put(kDeviceStatus, QString::number(action.status), fresh || action.status != 0);
    put(kDeviceItemAttr, QString::number(action.itemattr), fresh || action.itemattr != 0);
    put(kDeviceIndex, QString::number(action.deviceIndex), fresh || action.deviceIndex != 0);
    put(kDeviceCurrentState, QString::number(action.currentState),
        fresh || action.currentState != 0);
}

QList<t_timerdevice> actionsOf(const QDomElement &element)
{
    QList<t_timerdevice> actions;
    for (QDomElement device = element.firstChildElement(QLatin1String(kTimerDevice));
         !device.isNull(); device = device.nextSiblingElement(QLatin1String(kTimerDevice))) {
        actions.append({childNumber(device, kDeviceIndex), childText(device, kDeviceItemId),
                        childNumber(device, kDeviceStatus), childNumber(device, kDeviceItemAttr),
                        childNumber(device, kDeviceCurrentState)});
    }
    return actions;
}

bool sameActions(const QList<t_timerdevice> &a, const QList<t_timerdevice> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const t_timerdevice &x, const t_timerdevice &y) {
                          return x.deviceIndex == y.deviceIndex && x.itemid == y.itemid
                              && x.status == y.status && x.itemattr == y.itemattr
                              && x.currentState == y.currentState;
                      });
}

// Meetings live in memory only, and their two timers with them.
bool isMeetingTimer(const t_timer &timer)
{
    return timer.name == QLatin1String(kStartMeeting) || timer.name == QLatin1String(kEndMeeting);
}

// True when a timer's element, written alone under the file's declaration,
// reads back the same. The timers inside it are no part of it: they are
// checked on their own.
bool timerFits(const QDomDocument &file, const QDomElement &element)
{
    QDomElement alone = element.cloneNode(true).toElement();
    for (const QDomNode &inner : timersWithin(alone))
        inner.parentNode().removeChild(inner);
    return SettingsFile::carries(file, alone);
}

} // namespace

t_timer ReadWriteConfig::timerFromElement(const QDomElement &element)
{
    t_timer timer;
    timer.id = childNumber(element, kTimerId);
    timer.type = childNumber(element, kTimerType);
    timer.workStates = childNumber(element, kTimerWorkStates);
    timer.name = childText(element, kTimerName);
    // A dated timer without a date, as every one of a file from before dates
    // were kept, has no day: it stays in the list and never fires.
    timer.date = childText(element, kTimerDate);
    timer.time = childText(element, kTimerTime);
    timer.week = childText(element, kTimerRepeat);
    const QString onstart = childText(element, kTimerOnstart);
    timer.onoff = !(onstart.isEmpty() || onstart == QLatin1String("0")
                    || onstart.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
    timer.devices = actionsOf(element);
    return timer;
}

void ReadWriteConfig::writeTimerFields(QDomDocument &document, QDomElement element,
                                       const t_timer &timer, bool fresh)
{
    // A timer the file holds is written over its own element, so that what
    // else the element holds stays. A field the element lacks is added only
    // where a missing child would read as something else, so a file that
    // gains nothing keeps its form; a new element gets the six children that
    // files always had, as readers that know only those expect them.
    QDomNode previous;
    const auto put = [&](const char *tag, const QString &text, bool needed) {
        putField(document, element, &previous, tag, text, needed);
    };
    put(kTimerId, QString::number(timer.id), fresh || timer.id != 0);
    put(kTimerType, QString::number(timer.type), fresh || timer.type != 0);
    put(kTimerName, timer.name, fresh || !timer.name.isEmpty());
    put(kTimerTime, timer.time, fresh || !timer.time.isEmpty());
    put(kTimerRepeat, timer.week, fresh || !timer.week.isEmpty());
    put(kTimerOnstart, timer.onoff ? QStringLiteral("true") : QStringLiteral("false"),
        fresh || timer.onoff);
    put(kTimerDate, timer.date, !timer.date.isEmpty());
    put(kTimerWorkStates, QString::number(timer.workStates), timer.workStates != 0);

    // Device actions the element holds as they are stay as they are. Else
    // each action is written over the device element in its position, so
    // what else that holds stays too; actions beyond them follow the last
    // one, and device elements beyond the actions go.
    if (sameActions(actionsOf(element), timer.devices))
        return;
    QList<QDomElement> old;
    for (QDomElement device = element.firstChildElement(QLatin1String(kTimerDevice));
         !device.isNull(); device = device.nextSiblingElement(QLatin1String(kTimerDevice)))
        old << device;
    QDomNode last = old.isEmpty() ? QDomNode() : old.last();
    for (int i = 0; i < timer.devices.size(); ++i) {
        const bool freshDevice = i >= old.size();
        QDomElement device =
            freshDevice ? document.createElement(QLatin1String(kTimerDevice)) : old.at(i);
        writeAction(document, device, timer.devices.at(i), freshDevice);
        if (!freshDevice)
            continue;
        if (last.isNull())
            element.appendChild(device);
        else
            element.insertAfter(device, last);
        last = device;
    }
    for (int i = timer.devices.size(); i < old.size(); ++i)
        removeKeepingTimers(old.at(i));
}

bool ReadWriteConfig::saveDocumentLocked(QDomDocument *document,
                                         QList<QPair<int, QDomElement>> *written,
                                         QStringList *notes) const
{
    // The copy has the document's shape: each timer's element is found in
    // it where it stands in the document, before anything in it moves. The
    // list keeps the document's order of timers, so each search goes on
    // where the one before stopped.
    *document = mDocument.cloneNode(true).toDocument();
    QList<QDomNode> timers;
    QList<QDomNode> copies;
    timersOfBoth(mDocument, *document, &timers, &copies);
    QList<QDomElement> elements;
    int next = 0;
    for (const KeptTimer &kept : mTimers) {
        int found = -1;
        for (int k = 0; k < timers.size() && found < 0 && !kept.element.isNull(); ++k) {
            const int at = (next + k) % timers.size();
            if (timers.at(at) == kept.element)
                found = at;
        }
        elements << (found < 0 ? QDomElement() : copies.at(found).toElement());
        next = found < 0 ? next : found + 1;
    }

    QDomElement root = document->documentElement();
    for (int i = 0; i < mTimers.size(); ++i) {
        const t_timer &timer = mTimers.at(i).timer;
        QDomElement element = elements.at(i);
        const bool inFile = !element.isNull();
        if (!inFile && isMeetingTimer(timer))
            continue;
        if (!inFile)
            element = document->createElement(QLatin1String(kTimerTag));
        writeTimerFields(*document, element, timer, !inFile);
        if (!timerFits(*document, element)) {
            if (inFile) {
                // Leaving it out would delete it from the file.
                notes->append(QStringLiteral("Settings not saved: the settings file cannot hold "
                                             "timer %1").arg(i));
                return false;
            }
            // Timers are refused where they are made when the file can't
            // hold them; should one come here all the same, it stays out
            // rather than stop the whole save.
            notes->append(QStringLiteral("Timer not saved: ") + timer.time
                          + QStringLiteral(" holds characters the settings file cannot hold"));
            continue;
        }
        if (!inFile) {
            // Behind everything the file holds, so the file's order of
            // timers stays the list's.
            root.appendChild(element);
            written->append({i, element});
        }
    }
    return true;
}

bool ReadWriteConfig::saveReadsBackLocked() const
{
    QDomDocument document;
    QList<QPair<int, QDomElement>> written;
    QStringList notes;
    return saveDocumentLocked(&document, &written, &notes)
        && SettingsFile::readsBackSame(document);
}

bool ReadWriteConfig::timerCarriedLocked(const KeptTimer &kept, const t_timer &timer) const
{
    QDomDocument scratch;
    const bool fresh = kept.element.isNull();
    const QDomElement element = fresh ? scratch.createElement(QLatin1String(kTimerTag))
                                      : scratch.importNode(kept.element, true).toElement();
    writeTimerFields(scratch, element, timer, fresh);
    return timerFits(mDocument, element);
}

template <typename F>
void ReadWriteConfig::changeTimer(int index, F change)
{
    QWriteLocker locker(&mLock);
    if (index < 0 || index >= mTimers.size())
        return;
    KeptTimer &kept = mTimers[index];
    t_timer changed = kept.timer;
    change(changed);
    // Every timer must still go into the file, unless it couldn't before
    // the change either.
    if (!timerCarriedLocked(kept, changed) && timerCarriedLocked(kept, kept.timer)) {
        qDebug() << "Timer change refused: the settings file cannot hold its characters";
        return;
    }
    kept.timer = changed;
}

template <typename R, typename F>
R ReadWriteConfig::readTimer(int index, R outside, F field) const
{
    return readEntry(mTimers, index, outside,
                     [&field](const KeptTimer &kept) { return field(kept.timer); });
}

template <typename T, typename R, typename F>
R ReadWriteConfig::readEntry(const QList<T> &list, int index, R outside, F field) const
{
    QReadLocker locker(&mLock);
    if (index < 0 || index >= list.size())
        return outside;
    return field(list.at(index));
}

template <typename T, typename F>
void ReadWriteConfig::changeEntry(QList<T> &list, int index, F change)
{
    QWriteLocker locker(&mLock);
    if (index >= 0 && index < list.size())
        change(list[index]);
}

int ReadWriteConfig::getControlTimerCount() const
{
    QReadLocker locker(&mLock);
    return mTimers.size();
}

t_timer ReadWriteConfig::getControlTimer(int index) const
{
    return readTimer(index, t_timer(), [](const t_timer &t) { return t; });
}

bool ReadWriteConfig::timerInFile(int index) const
{
    return readEntry(mTimers, index, false,
                     [](const KeptTimer &kept) { return !kept.element.isNull(); });
}

int ReadWriteConfig::addControlTimer(const t_timer &timer)
{
    QWriteLocker locker(&mLock);
    const KeptTimer kept{timer, QDomElement()};
    if (!timerCarriedLocked(kept, timer)) {
        // Made here, it would be lost at the next save.
        qDebug() << "Timer refused: the settings file cannot hold its characters";
        return -1;
    }
    mTimers.append(kept);
    return mTimers.size() - 1;
}

void ReadWriteConfig::setControlTimer(int index, const t_timer &timer)
{
    changeTimer(index, [&timer](t_timer &t) { t = timer; });
}

void ReadWriteConfig::deleteControlTimer(int index)
{
    {
        QWriteLocker locker(&mLock);
        if (index < 0 || index >= mTimers.size())
            return;
        // Gone from where the file keeps it too; a timer the file nested
        // inside it is a timer of its own and stays.
        const QDomElement element = mTimers.at(index).element;
        if (!element.isNull())
            removeKeepingTimers(element);
        mTimers.removeAt(index);
    }
    // Pages address timers by position: the one they edit keeps pointing at
    // its own timer, or at none once that timer is gone.
    if (mCurTimerIndex == index)
        mCurTimerIndex = -1;
    else if (mCurTimerIndex > index)
        --mCurTimerIndex;
    emit mTimerNotifier.timerRemoved(index);
}

int ReadWriteConfig::GetTimerCount() const
{
    QReadLocker locker(&mLock);
    int weekly = 0;
    for (const KeptTimer &kept : mTimers) {
        if (kept.timer.type == kWeeklyTimer)
            ++weekly;
    }
    return weekly;
}

bool ReadWriteConfig::HasTimerOpen() const
{
    QReadLocker locker(&mLock);
    for (const KeptTimer &kept : mTimers) {
        if (kept.timer.type == kWeeklyTimer && kept.timer.onoff)
            return true;
    }
    return false;
}

int ReadWriteConfig::AddTimer(int id, int type, int workStates, const QString &timerName,
                              const QString &date, const QString &time, const QString &week,
                              bool onoff)
{
    return addControlTimer(makeTimer(id, type, workStates, timerName, date, time, week, onoff));
}

int ReadWriteConfig::GetTimerId(int index) const
{
    return readTimer(index, 0, [](const t_timer &t) { return t.id; });
}

int ReadWriteConfig::GetTimerType(int index) const
{
    return readTimer(index, 0, [](const t_timer &t) { return t.type; });
}

QString ReadWriteConfig::GetTimerName(int index) const
{
    return readTimer(index, QString(), [](const t_timer &t) { return t.name; });
}

QString ReadWriteConfig::GetTimerTime(int index) const
{
    return readTimer(index, QString(), [](const t_timer &t) { return t.time; });
}

QString ReadWriteConfig::GetTimerWeek(int index) const
{
    return readTimer(index, QString(), [](const t_timer &t) { return t.week; });
}

bool ReadWriteConfig::GetTimerState(int index) const
{
    return readTimer(index, false, [](const t_timer &t) { return t.onoff; });
}

void ReadWriteConfig::SetTimerTime(int index, const QString &time)
{
    changeTimer(index, [&time](t_timer &t) { t.time = time; });
}

void ReadWriteConfig::SetTimerWeek(int index, const QString &week)
{
    changeTimer(index, [&week](t_timer &t) { t.week = week; });
}

void ReadWriteConfig::SetTimerState(int index, bool onoffState)
{
    changeTimer(index, [onoffState](t_timer &t) { t.onoff = onoffState; });
}

void ReadWriteConfig::SetTimerType(int index, int type)
{
    changeTimer(index, [type](t_timer &t) { t.type = type; });
}

void ReadWriteConfig::ClearDevicesList(int timerIndex)
{
    changeTimer(timerIndex, [](t_timer &t) { t.devices.clear(); });
}

void ReadWriteConfig::AddTimerDevice(int timerIndex, int deviceIndex, const QString &itemid,
                                     int status, int itemattr, int currentState)
{
    const t_timerdevice action{deviceIndex, itemid, status, itemattr, currentState};
    changeTimer(timerIndex, [&action](t_timer &t) { t.devices.append(action); });
}

int ReadWriteConfig::GetDevicesListCount(int timerIndex) const
{
    return readTimer(timerIndex, 0, [](const t_timer &t) { return t.devices.size(); });
}

int ReadWriteConfig::GetDeviceIndex(int timerIndex, int deviceIndex) const
{
    return readTimer(timerIndex, -1, [deviceIndex](const t_timer &t) {
        return t.devices.value(deviceIndex, t_timerdevice{-1, {}, 0, 0, 0}).deviceIndex;
    });
}

int ReadWriteConfig::GetDeviceCurState(int timerIndex, int deviceIndex) const
{
    return readTimer(timerIndex, 0, [deviceIndex](const t_timer &t) {
        return t.devices.value(deviceIndex).currentState;
    });
}

// ---- Week list ----

void ReadWriteConfig::SetWeekList(const QString &weekStr)
{
    mWeekList.fill(false);
    const QStringList parts = weekStr.split(QLatin1Char(':'));
    for (const QString &part : parts) {
        bool ok = false;
        const int day = part.toInt(&ok, 10);
        if (ok && day >= 1 && day <= 7)
            mWeekList[size_t(day - 1)] = true;
    }
}

QString ReadWriteConfig::GetWeekListStr() const
{
    QString days;
    for (size_t i = 0; i < mWeekList.size(); ++i) {
        if (mWeekList[i])
            days += QString::number(i + 1);
    }
    return days;
}

int ReadWriteConfig::GetWeekDayCount() const
{
    return int(std::count(mWeekList.begin(), mWeekList.end(), true));
}

bool ReadWriteConfig::IsWeekExist(int index) const
{
    return index >= 0 && index < int(mWeekList.size()) && mWeekList[size_t(index)];
}

void ReadWriteConfig::ChangeWeekValue(int index, bool value)
{
    if (index >= 0 && index < int(mWeekList.size()))
        mWeekList[size_t(index)] = value;
}

// ---- Meetings ----

int ReadWriteConfig::compareString(const QString &a, const QString &b)
{
    const int x = a.toInt(nullptr, 10);
    const int y = b.toInt(nullptr, 10);
    if (x > y)
        return 0;
    return x == y ? 1 : 2;
}

int ReadWriteConfig::compareTime(const QString &a, const QString &b)
{
    const QStringList partsA = a.split(QLatin1Char(':'));
    const QStringList partsB = b.split(QLatin1Char(':'));
    const int hours = compareString(partsA.value(0), partsB.value(0));
    if (hours != 1)
        return hours;
    // value() gives an empty text, so 0, for a missing minute part.
    return compareString(partsA.value(1), partsB.value(1));
}

int ReadWriteConfig::getMeetingCount() const
{
    QReadLocker locker(&mLock);
    return mMeetings.size();
}

name ReadWriteConfig::getMeeting(int index) const
{
    return readEntry(mMeetings, index, name(), [](const name &m) { return m; });
}

void ReadWriteConfig::setMeeting(int index, const name &meeting)
{
    changeEntry(mMeetings, index, [&meeting](name &m) { m = meeting; });
}

int ReadWriteConfig::insertMeetingLocked(const name &meeting)
{
    const QDate day = QDate::fromString(meeting.date, QLatin1String(kDateFormat));
    for (int i = 0; i < mMeetings.size(); ++i) {
        const QDate booked = QDate::fromString(mMeetings.at(i).date, QLatin1String(kDateFormat));
        const qint64 days = day.isValid() && booked.isValid() ? booked.daysTo(day) : 0;
        if (days < 0
            || (days == 0 && compareTime(meeting.startTime, mMeetings.at(i).startTime) == 2)) {
            mMeetings.insert(i, meeting);
            return i;
        }
    }
    mMeetings.append(meeting);
    return mMeetings.size() - 1;
}

int ReadWriteConfig::addMeeting(const name &meeting)
{
    QWriteLocker locker(&mLock);
    return insertMeetingLocked(meeting);
}

void ReadWriteConfig::deleteMeeting(int)
{
    QWriteLocker locker(&mLock);
    if (!mMeetings.isEmpty())
        mMeetings.removeFirst();
}

int ReadWriteConfig::AddMeeting(int timerIndex, const QString &theme, const QString &date,
                                const QString &startTime, const QString &endTime,
                                const QString &linkMan, const QString &meetingCode)
{
    return addMeeting(name{timerIndex, theme, date, startTime, endTime, linkMan, meetingCode});
}

int ReadWriteConfig::GetMeetingTimerIndex(int index) const
{
    return readEntry(mMeetings, index, 0, [](const name &m) { return m.timerIndex; });
}

QString ReadWriteConfig::GetMeetingTheme(int index) const
{
    return readEntry(mMeetings, index, QString(), [](const name &m) { return m.theme; });
}

QString ReadWriteConfig::GetMeetingDate(int index) const
{
    return readEntry(mMeetings, index, QString(), [](const name &m) { return m.date; });
}

QString ReadWriteConfig::GetMeetingStartTime(int index) const
{
    return readEntry(mMeetings, index, QString(), [](const name &m) { return m.startTime; });
}

QString ReadWriteConfig::GetMeetingEndTime(int index) const
{
    return readEntry(mMeetings, index, QString(), [](const name &m) { return m.endTime; });
}

QString ReadWriteConfig::GetMeetingLinkMan(int index) const
{
    return readEntry(mMeetings, index, QString(), [](const name &m) { return m.linkMan; });
}

QString ReadWriteConfig::GetMeetingCode(int index) const
{
    return readEntry(mMeetings, index, QString(), [](const name &m) { return m.meetingCode; });
}

void ReadWriteConfig::SetMeetingTimerIndex(int index, int timerIndex)
{
    changeEntry(mMeetings, index, [timerIndex](name &m) { m.timerIndex = timerIndex; });
}

void ReadWriteConfig::SetMeetingTheme(int index, const QString &theme)
{
    changeEntry(mMeetings, index, [&theme](name &m) { m.theme = theme; });
}

void ReadWriteConfig::SetMeetingDate(int index, const QString &date)
{
    changeEntry(mMeetings, index, [&date](name &m) { m.date = date; });
}

void ReadWriteConfig::SetMeetingStartTime(int index, const QString &startTime)
{
    changeEntry(mMeetings, index, [&startTime](name &m) { m.startTime = startTime; });
}

void ReadWriteConfig::SetMeetingEndTime(int index, const QString &endTime)
{
    changeEntry(mMeetings, index, [&endTime](name &m) { m.endTime = endTime; });
}

void ReadWriteConfig::SetMeetingLinkMan(int index, const QString &linkMan)
{
    changeEntry(mMeetings, index, [&linkMan](name &m) { m.linkMan = linkMan; });
}

void ReadWriteConfig::SetMeetingCode(int index, const QString &meetingCode)
{
    changeEntry(mMeetings, index, [&meetingCode](name &m) { m.meetingCode = meetingCode; });
}

int ReadWriteConfig::bookMeeting(const QString &theme, const QString &date,
                                 const QString &startTime, const QString &endTime,
                                 const QString &linkMan, const QString &meetingCode,
                                 const QList<m_deviceObject> &meetingDevices)
{
    // The meeting code is the card's secret and stays out of the log.
    qDebug().noquote() << QStringLiteral("m_theme = ") + theme + QStringLiteral(", m_date = ")
            + date + QStringLiteral(", m_startTime = ") + startTime
            + QStringLiteral(", m_endTime = ") + endTime + QStringLiteral(", m_linkMan = ")
            + linkMan;

    int startIndex = 0;
    int index = 0;
    {
        // One step under one lock: the timer indexes the meeting points at
        // are the ones it was booked with.
        QWriteLocker locker(&mLock);
        if (mMeetings.size() >= kMaxMeetings)
            return -1;
        startIndex = mTimers.size();
        t_timer start = makeTimer(startIndex, kDatedTimer, 0, QLatin1String(kStartMeeting), date,
                                  startTime, QLatin1String(kMeetingWeek), true);
        t_timer end = makeTimer(startIndex + 1, kDatedTimer, 1, QLatin1String(kEndMeeting), date,
                                endTime, QLatin1String(kMeetingWeek), true);
        for (const m_deviceObject &device : meetingDevices) {
            for (const d_device &state : device.attributes) {
                if (state.status != 1)
                    continue;
                start.devices.append({0, state.itemid, 1, state.attr, device.currentState});
                end.devices.append({0, state.itemid, 0, state.attr, device.currentState});
            }
        }
        // Its timers are made here, and held to the rule of every timer.
        const KeptTimer startKept{start, QDomElement()};
        const KeptTimer endKept{end, QDomElement()};
        if (!timerCarriedLocked(startKept, start) || !timerCarriedLocked(endKept, end)) {
            qDebug() << "Meeting refused: the settings file cannot hold its timers' characters";
            return -1;
        }
        mTimers.append(startKept);
        mTimers.append(endKept);
        index = insertMeetingLocked(
            name{startIndex, theme, date, startTime, endTime, linkMan, meetingCode});
    }
    qDebug().noquote() << QStringLiteral("id = ") + QString::number(index)
            + QStringLiteral(", timerIndex = ") + QString::number(startIndex);
    return index;
}
