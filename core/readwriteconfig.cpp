#include "core/readwriteconfig.h"

#include "devices/shareprovider.h"
#include "devices/utils.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>
#include <QXmlStreamReader>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

const int kIndent = 4;

// A settings file is a few kilobytes, three levels deep. The document
// reader and writer descend into nested elements by recursion, so a file
// beyond these limits is refused before it is parsed.
constexpr qint64 kMaxFileBytes = 1024 * 1024;
constexpr int kMaxDepth = 32;

// Why the bytes are no text in their encoding that a save could write back
// unchanged, or an empty text when they are: the encoding is the declared
// one, else UTF-8 or the one a byte-order mark names.
QString encodingRefusal(const QByteArray &bytes, const QString &declared)
{
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec *codec = declared.isEmpty() ? QTextCodec::codecForUtfText(bytes, utf8)
                                           : QTextCodec::codecForName(declared.toLatin1());
    if (codec == nullptr)
        return QStringLiteral("its encoding ") + declared + QStringLiteral(" is unknown");
    // Invalid bytes decode to replacement characters, which encode back as
    // something else; some codecs don't count them as invalid.
    QTextCodec::ConverterState state;
    const QString text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars != 0 || state.remainingChars != 0
        || codec->toUnicode(codec->fromUnicode(text)) != text)
        return QStringLiteral("it holds bytes that are no ") + QLatin1String(codec->name());
    return QString();
}

// Why the bytes can't be taken as a settings file, or an empty text when
// they can: too large, nested too deep, entity declarations (a few lines of
// them expand into gigabytes), bytes that aren't valid in the file's
// encoding, or whatever else the stream reader can't read. Reads without
// recursion, so nothing of it can overflow the stack.
QString fileRefusal(const QByteArray &bytes)
{
    if (bytes.size() > kMaxFileBytes)
        return QStringLiteral("it is larger than %1 bytes").arg(kMaxFileBytes);
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false); // as the document reader
    QString declared;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            declared = reader.documentEncoding().toString();
            break;
        case QXmlStreamReader::DTD:
            if (!reader.entityDeclarations().isEmpty()
                || reader.text().contains(QLatin1String("<!ENTITY")))
                return QStringLiteral("it declares entities");
            break;
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxDepth)
                return QStringLiteral("it is nested deeper than %1 levels").arg(kMaxDepth);
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Invalid:
            return reader.errorString();
        default:
            break;
        }
    }
    return encodingRefusal(bytes, declared);
}

// The codec named by the XML declaration; null means UTF-8.
QTextCodec *declaredCodec(const QDomDocument &document)
{
    const QDomProcessingInstruction declaration = document.firstChild().toProcessingInstruction();
    if (declaration.isNull() || declaration.target() != QLatin1String("xml"))
        return nullptr;
    static const QRegularExpression encoding(
        QStringLiteral("encoding\\s*=\\s*(['\"])([^'\"]+)\\1"));
    const QRegularExpressionMatch match = encoding.match(declaration.data());
    if (!match.hasMatch())
        return nullptr;
    return QTextCodec::codecForName(match.captured(2).toLatin1());
}

// Parses a settings file that passes the checks above.
bool parseSettings(const QByteArray &bytes, QDomDocument *document, QString *why)
{
    *why = fileRefusal(bytes);
    return why->isEmpty() && document->setContent(bytes);
}

// The document as saveConfig writes it: indented, in the declared encoding.
QByteArray serialize(const QDomDocument &document)
{
    QByteArray text;
    QBuffer buffer(&text);
    buffer.open(QIODevice::WriteOnly);
    QTextStream stream(&buffer);
    document.save(stream, kIndent); // the codec comes from the declaration
    stream.flush();
    return text;
}

// An empty text node is written as nothing and so reads back as none.
QDomNode keptNode(QDomNode node)
{
    while (!node.isNull() && node.isText() && node.nodeValue().isEmpty())
        node = node.nextSibling();
    return node;
}

bool sameNode(const QDomNode &a, const QDomNode &b)
{
    if (a.nodeType() != b.nodeType() || a.nodeName() != b.nodeName()
        || a.nodeValue() != b.nodeValue())
        return false;
    const QDomNamedNodeMap attributesA = a.attributes();
    const QDomNamedNodeMap attributesB = b.attributes();
    if (attributesA.count() != attributesB.count())
        return false;
    for (int i = 0; i < attributesA.count(); ++i) {
        const QDomNode attribute = attributesA.item(i);
        const QDomNode other = attributesB.namedItem(attribute.nodeName());
        if (other.isNull() || other.nodeValue() != attribute.nodeValue())
            return false;
    }
    return true;
}

// True when the two trees hold the same nodes with the same names, values
// and attributes. Walks both side by side without recursion.
bool sameTree(const QDomNode &rootA, const QDomNode &rootB)
{
    QDomNode parentA = rootA;
    QDomNode parentB = rootB;
    QDomNode a = keptNode(rootA.firstChild());
    QDomNode b = keptNode(rootB.firstChild());
    for (;;) {
        if (a.isNull() != b.isNull())
            return false;
        if (a.isNull()) {
            if (parentA == rootA)
                return true;
            a = keptNode(parentA.nextSibling());
            b = keptNode(parentB.nextSibling());
            parentA = parentA.parentNode();
            parentB = parentB.parentNode();
            continue;
        }
        if (!sameNode(a, b))
            return false;
        // A document type is compared by its name; what it declares is
        // written out by the document, not kept as children.
        if (a.isDocumentType()) {
            a = keptNode(a.nextSibling());
            b = keptNode(b.nextSibling());
            continue;
        }
        parentA = a;
        parentB = b;
        a = keptNode(a.firstChild());
        b = keptNode(b.firstChild());
    }
}

// What the next start makes of the document once a save has written it:
// the text a save writes goes to *text; *why says why a refused text is.
enum class Reread { Same, Refused, Changed };
Reread rereadAfterSave(const QDomDocument &document, QByteArray *text, QString *why)
{
    *text = serialize(document);
    QDomDocument back;
    if (!parseSettings(*text, &back, why))
        return why->isEmpty() ? Reread::Changed : Reread::Refused;
    return sameTree(document, back) ? Reread::Same : Reread::Changed;
}

// XML 1.0 allows tab, line feed, carriage return and everything from blank
// upwards except lone surrogates and U+FFFE / U+FFFF.
bool isXmlChar(uint cp)
{
    if (cp < 0x20)
        return cp == 0x9 || cp == 0xA || cp == 0xD;
    if (cp >= 0xD800 && cp <= 0xDFFF)
        return false;
    return cp != 0xFFFE && cp != 0xFFFF;
}

// The reader drops text made only of white space as layout, and it counts
// every Unicode blank (no-break space, ideographic space, line separator,
// next line ...) as white space, not only the four of XML.
bool isDroppedAsBlank(const QString &text)
{
    return !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// The node that holds a value: blank text goes into a CDATA section, where
// the reader keeps it.
QDomNode valueNode(QDomDocument &document, const QString &text)
{
    if (isDroppedAsBlank(text))
        return document.createCDATASection(text);
    return document.createTextNode(text);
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

// A save writes a temporary file beside the settings file and renames it
// into place. Where the filesystem can't make a file without a name (flash
// filesystems may not), the temporary file is the settings file's name, a
// dot and six random letters, and a save cut short by a kill or a power cut
// leaves it behind, codes and network key included. The panel makes no
// other files of that name: they are removed before the settings are read.
// A save gives its file owner-only permissions before the first byte, so a
// file of that name with other permissions and something in it is a copy
// someone made, and it stays.
void removeUnfinishedSaves(const QString &filePath)
{
    const QFileInfo settings(filePath);
    const QString prefix = settings.fileName() + QLatin1Char('.');
    static const QRegularExpression sixLetters(QStringLiteral("^[A-Za-z]{6}$"));
    const QDir folder = settings.absoluteDir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!name.startsWith(prefix) || !sixLetters.match(name.mid(prefix.size())).hasMatch())
            continue;
        const QString path = folder.filePath(name);
        struct stat st{};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)
            || st.st_uid != ::geteuid())
            continue;
        if ((st.st_mode & 07777) != (S_IRUSR | S_IWUSR) && st.st_size != 0)
            continue;
        if (QFile::remove(path))
            qDebug().noquote() << QStringLiteral("Removed an unfinished save: ") + name;
    }
}

// The rename only lasts a power cut once the folder itself is on disk.
void syncFolder(const QString &filePath)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(filePath).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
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
    : mFileName(fileName)
{
    removeUnfinishedSaves(mFileName);
    QFile file(mFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << QStringLiteral("Error opening file...") + mFileName;
        return;
    }
    // One byte past the limit is enough to know the file is too large.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    file.close();
    {
        QWriteLocker locker(&mLock);
        QString why;
        if (!parseSettings(bytes, &mDocument, &why)) {
            if (!why.isEmpty())
                qDebug().noquote() << QStringLiteral("Settings file refused: ") + why;
            qDebug() << "Failed to load document...";
            mDocument.clear();
            return;
        }
        mLoaded = true;
        mCodec = declaredCodec(mDocument);
    }
    mScreenSaveCache = getScreenSave();
    loadTimers();
}

// ---- Settings ----

QString ReadWriteConfig::value(const char *section, const char *key) const
{
    QReadLocker locker(&mLock);
    return mDocument.documentElement()
        .firstChildElement(QLatin1String(section))
        .firstChildElement(QLatin1String(key))
        .text();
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
    // The getter reads the text of everything inside the key, so the value
    // must be all of it. Markup inside a setting is no form the panel
    // writes: left as it is.
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!child.isText()) {
            qDebug().noquote() << QStringLiteral("Value for ") + QLatin1String(key)
                                      + QStringLiteral(" not set: the settings file holds markup there");
            return;
        }
    }
    QList<QDomNode> before;
    while (element.hasChildNodes())
        before << element.removeChild(element.firstChild());
    const QDomNode put = element.appendChild(valueNode(mDocument, text));
    // A value that a save could not write so that it reads back would stop
    // every later save: it is refused here, and the key keeps what it held.
    // The check writes the whole document as a save does, under the file's
    // own first line, and reads it back as the next start will.
    QByteArray written;
    QString why;
    if (rereadAfterSave(mDocument, &written, &why) == Reread::Same)
        return;
    element.removeChild(put);
    for (const QDomNode &node : qAsConst(before))
        element.appendChild(node);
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
    bool carried = true;
    for (int i = 0; i < text.size() && carried; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // The writer falls back on a character reference for each UTF-16
            // unit, which XML doesn't allow for the halves of a pair: a
            // character beyond them must be in the encoding itself.
            const QString pair = text.mid(i, 2);
            carried = mCodec == nullptr || mCodec->toUnicode(mCodec->fromUnicode(pair)) == pair;
            ++i;
        } else {
            carried = isXmlChar(c.unicode());
        }
    }
    // What else the writer makes of a character depends on the file's
    // encoding (one it can't encode may come out as "?" or as a broken
    // character reference); setValue checks that on the whole document.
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
    return key.isNull() ? QString::fromLatin1(kDefaultTestPassword) : key.text();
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
    {
        QReadLocker locker(&mLock);
        if (!mLoaded)
            return -1;
        const QDomDocument saved = documentWithTimersLocked();
        // A file that the next start can't load, or loads as something
        // else, would lose the settings: it is never written.
        QString why;
        switch (rereadAfterSave(saved, &text, &why)) {
        case Reread::Same:
            break;
        case Reread::Refused:
            qDebug().noquote()
                << QStringLiteral("Settings not saved: the next start would refuse the file: ") + why;
            return -1;
        case Reread::Changed:
            qDebug() << "Settings not saved: the file would not read back as written";
            return -1;
        }
    }

    // The old file stays whole until the new one is complete and on disk.
    QSaveFile file(mFileName);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    // The file holds the codes and the Wi-Fi key: owner only, before any byte.
    const bool written = ::fchmod(file.handle(), S_IRUSR | S_IWUSR) == 0
        && file.write(text) == text.size() && file.flush() && ::fsync(file.handle()) == 0;
    if (!written || !file.commit()) {
        file.cancelWriting();
        qDebug().noquote() << QStringLiteral("Error saving file...") + mFileName;
        return -1;
    }
    syncFolder(mFileName);
    return 0;
}

// ---- Control timers ----

void ReadWriteConfig::loadTimers()
{
    QWriteLocker locker(&mLock);
    const QDomNodeList elements = mDocument.documentElement().elementsByTagName(kTimerTag);
    for (int i = 0; i < elements.size(); ++i)
        mTimers.append(timerFromElement(elements.at(i).toElement()));
}

namespace {

// The text of an element's first child of that name; empty when it has none.
QString childText(const QDomElement &element, const char *tag)
{
    return element.firstChildElement(QLatin1String(tag)).text();
}

int childNumber(const QDomElement &element, const char *tag)
{
    return childText(element, tag).toInt(nullptr, 10);
}

void appendChild(QDomDocument &document, QDomElement &parent, const char *tag, const QString &text)
{
    parent.appendChild(document.createElement(QLatin1String(tag)))
        .appendChild(valueNode(document, text));
}

// True when the element, written alone under the document's declaration as
// a save writes it, reads back the same.
bool carried(const QDomDocument &document, const QDomElement &element)
{
    QDomDocument probe;
    const QDomNode declaration = document.firstChild();
    if (declaration.isProcessingInstruction())
        probe.appendChild(probe.importNode(declaration, false));
    probe.appendChild(probe.importNode(element, true));
    QByteArray text;
    QString why;
    return rereadAfterSave(probe, &text, &why) == Reread::Same;
}

// Meetings live in memory only, and their two timers with them.
bool isMeetingTimer(const t_timer &timer)
{
    return timer.name == QLatin1String(kStartMeeting) || timer.name == QLatin1String(kEndMeeting);
}

} // namespace

t_timer ReadWriteConfig::timerFromElement(const QDomElement &element)
{
    t_timer timer;
    timer.id = childNumber(element, kTimerId);
    timer.type = childNumber(element, kTimerType);
    timer.name = childText(element, kTimerName);
    timer.time = childText(element, kTimerTime);
    timer.week = childText(element, kTimerRepeat);
    const QString onstart = childText(element, kTimerOnstart);
    timer.onoff = !(onstart.isEmpty() || onstart == QLatin1String("0")
                    || onstart.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
    for (QDomElement device = element.firstChildElement(QLatin1String(kTimerDevice));
         !device.isNull(); device = device.nextSiblingElement(QLatin1String(kTimerDevice))) {
        timer.devices.append({childNumber(device, kDeviceIndex), childText(device, kDeviceItemId),
                              childNumber(device, kDeviceStatus),
                              childNumber(device, kDeviceItemAttr),
                              childNumber(device, kDeviceCurrentState)});
    }
    return timer;
}

QDomElement ReadWriteConfig::timerElement(QDomDocument &document, const t_timer &timer)
{
    QDomElement element = document.createElement(QLatin1String(kTimerTag));
    appendChild(document, element, kTimerId, QString::number(timer.id));
    appendChild(document, element, kTimerType, QString::number(timer.type));
    appendChild(document, element, kTimerName, timer.name);
    appendChild(document, element, kTimerTime, timer.time);
    appendChild(document, element, kTimerRepeat, timer.week);
    appendChild(document, element, kTimerOnstart,
                timer.onoff ? QStringLiteral("true") : QStringLiteral("false"));
    for (const t_timerdevice &action : timer.devices) {
        QDomElement device = document.createElement(QLatin1String(kTimerDevice));
        appendChild(document, device, kDeviceItemId, action.itemid);
        appendChild(document, device, kDeviceStatus, QString::number(action.status));
        appendChild(document, device, kDeviceItemAttr, QString::number(action.itemattr));
        appendChild(document, device, kDeviceIndex, QString::number(action.deviceIndex));
        appendChild(document, device, kDeviceCurrentState, QString::number(action.currentState));
        element.appendChild(device);
    }
    return element;
}

QDomDocument ReadWriteConfig::documentWithTimersLocked() const
{
    QDomDocument document = mDocument.cloneNode(true).toDocument();
    QDomElement root = document.documentElement();
    QList<QDomElement> loaded;
    const QDomNodeList elements = root.elementsByTagName(kTimerTag);
    for (int i = 0; i < elements.size(); ++i)
        loaded.append(elements.at(i).toElement());
    // The timers go where the file's first timer stood, else at the end.
    QDomNode parent = loaded.isEmpty() ? QDomNode(root) : loaded.first().parentNode();
    QDomNode place = loaded.isEmpty() ? QDomNode() : loaded.first().nextSibling();
    while (!place.isNull() && loaded.contains(place.toElement()))
        place = place.nextSibling();
    for (QDomElement &element : loaded)
        element.parentNode().removeChild(element);

    for (const t_timer &timer : mTimers) {
        if (isMeetingTimer(timer))
            continue;
        const QDomElement element = timerElement(document, timer);
        if (!carried(document, element)) {
            // It would stop the whole save: this timer stays out instead.
            qDebug().noquote() << QStringLiteral("Timer not saved: ") + timer.time
                    + QStringLiteral(" holds characters the settings file cannot hold");
            continue;
        }
        if (place.isNull())
            parent.appendChild(element);
        else
            parent.insertBefore(element, place);
    }
    return document;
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
    return readEntry(mTimers, index, t_timer(), [](const t_timer &t) { return t; });
}

int ReadWriteConfig::addControlTimer(const t_timer &timer)
{
    QWriteLocker locker(&mLock);
    mTimers.append(timer);
    return mTimers.size() - 1;
}

void ReadWriteConfig::setControlTimer(int index, const t_timer &timer)
{
    changeEntry(mTimers, index, [&timer](t_timer &t) { t = timer; });
}

void ReadWriteConfig::deleteControlTimer(int index)
{
    {
        QWriteLocker locker(&mLock);
        if (index < 0 || index >= mTimers.size())
            return;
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
    for (const t_timer &t : mTimers) {
        if (t.type == kWeeklyTimer)
            ++weekly;
    }
    return weekly;
}

bool ReadWriteConfig::HasTimerOpen() const
{
    QReadLocker locker(&mLock);
    for (const t_timer &t : mTimers) {
        if (t.type == kWeeklyTimer && t.onoff)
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
    return readEntry(mTimers, index, 0, [](const t_timer &t) { return t.id; });
}

int ReadWriteConfig::GetTimerType(int index) const
{
    return readEntry(mTimers, index, 0, [](const t_timer &t) { return t.type; });
}

QString ReadWriteConfig::GetTimerName(int index) const
{
    return readEntry(mTimers, index, QString(), [](const t_timer &t) { return t.name; });
}

QString ReadWriteConfig::GetTimerTime(int index) const
{
    return readEntry(mTimers, index, QString(), [](const t_timer &t) { return t.time; });
}

QString ReadWriteConfig::GetTimerWeek(int index) const
{
    return readEntry(mTimers, index, QString(), [](const t_timer &t) { return t.week; });
}

bool ReadWriteConfig::GetTimerState(int index) const
{
    return readEntry(mTimers, index, false, [](const t_timer &t) { return t.onoff; });
}

void ReadWriteConfig::SetTimerTime(int index, const QString &time)
{
    changeEntry(mTimers, index, [&time](t_timer &t) { t.time = time; });
}

void ReadWriteConfig::SetTimerWeek(int index, const QString &week)
{
    changeEntry(mTimers, index, [&week](t_timer &t) { t.week = week; });
}

void ReadWriteConfig::SetTimerState(int index, bool onoffState)
{
    changeEntry(mTimers, index, [onoffState](t_timer &t) { t.onoff = onoffState; });
}

void ReadWriteConfig::SetTimerType(int index, int type)
{
    changeEntry(mTimers, index, [type](t_timer &t) { t.type = type; });
}

void ReadWriteConfig::ClearDevicesList(int timerIndex)
{
    changeEntry(mTimers, timerIndex, [](t_timer &t) { t.devices.clear(); });
}

void ReadWriteConfig::AddTimerDevice(int timerIndex, int deviceIndex, const QString &itemid,
                                     int status, int itemattr, int currentState)
{
    const t_timerdevice action{deviceIndex, itemid, status, itemattr, currentState};
    changeEntry(mTimers, timerIndex, [&action](t_timer &t) { t.devices.append(action); });
}

int ReadWriteConfig::GetDevicesListCount(int timerIndex) const
{
    return readEntry(mTimers, timerIndex, 0, [](const t_timer &t) { return t.devices.size(); });
}

int ReadWriteConfig::GetDeviceIndex(int timerIndex, int deviceIndex) const
{
    return readEntry(mTimers, timerIndex, -1, [deviceIndex](const t_timer &t) {
        return t.devices.value(deviceIndex, t_timerdevice{-1, {}, 0, 0, 0}).deviceIndex;
    });
}

int ReadWriteConfig::GetDeviceCurState(int timerIndex, int deviceIndex) const
{
    return readEntry(mTimers, timerIndex, 0, [deviceIndex](const t_timer &t) {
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
        mTimers.append(start);
        mTimers.append(end);
        index = insertMeetingLocked(
            name{startIndex, theme, date, startTime, endTime, linkMan, meetingCode});
    }
    qDebug().noquote() << QStringLiteral("id = ") + QString::number(index)
            + QStringLiteral(", timerIndex = ") + QString::number(startIndex);
    return index;
}
