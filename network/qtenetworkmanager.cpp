#include "network/qtenetworkmanager.h"

#include "core/externalprogram.h"

#include <QDebug>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cctype>

namespace {

const char kOk[] = "OK";

// Keys of the status map and the status answer's fields that fill them.
struct StatusField
{
    const char *field;
    const char *key;
};
const StatusField kStatusFields[] = {
    {"wpa_state", "status"}, {"bssid", "bssid"},           {"ssid", "name"},
    {"id", "networkid"},     {"ip_address", "ip_address"}, {"address", "address"},
};

// The answer's lines without their line ends; the piece after the last line
// end is no line.
QStringList linesOf(const QByteArray &output)
{
    QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

// Text of the first line up to the first blank, tab or line end.
QString firstWord(const QByteArray &output)
{
    const QString text = QString::fromUtf8(output);
    int end = 0;
    while (end < text.size()) {
        const QChar c = text.at(end);
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
            || c == QLatin1Char('\r'))
            break;
        ++end;
    }
    return text.left(end);
}

// wpa_cli takes SSIDs and keys between double quotes; the text itself is
// passed as it is.
QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// wpa_cli prints an SSID with printf-style escapes: a backslash, a quote
// and the control characters as \\, \", \e, \n, \r, \t, every other byte
// outside printable ASCII as \xHH. These are the bytes it stands for; an
// escape wpa_cli does not make is kept as it is.
QByteArray unescaped(const QByteArray &printed)
{
    QByteArray bytes;
    bytes.reserve(printed.size());
    for (int i = 0; i < printed.size(); ++i) {
        const char c = printed.at(i);
        if (c != '\\' || i + 1 == printed.size()) {
            bytes += c;
            continue;
        }
        const char e = printed.at(++i);
        switch (e) {
        case '\\': bytes += '\\'; break;
        case '"': bytes += '"'; break;
        case 'e': bytes += '\033'; break;
        case 'n': bytes += '\n'; break;
        case 'r': bytes += '\r'; break;
        case 't': bytes += '\t'; break;
        case 'x': {
            int digits = 0;
            while (digits < 2 && i + 1 + digits < printed.size()
                   && std::isxdigit(uchar(printed.at(i + 1 + digits))))
                ++digits;
            if (digits == 0)
                bytes += "\\x";
            else
                bytes += char(printed.mid(i + 1, digits).toInt(nullptr, 16));
            i += digits;
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                int value = e - '0';
                for (int digits = 1; digits < 3 && i + 1 < printed.size()
                     && printed.at(i + 1) >= '0' && printed.at(i + 1) <= '7'; ++digits)
                    value = value * 8 + (printed.at(++i) - '0');
                bytes += char(value);
            } else {
                bytes += '\\';
                bytes += e;
            }
            break;
        }
    }
    return bytes;
}

// SSIDs are bytes, mostly UTF-8. A byte that is no part of valid UTF-8 is
// shown as the code unit U+DC00 + byte (never valid on its own in UTF-8,
// so no name is taken for another) and goes back to the same byte.
constexpr ushort kRawByteBase = 0xDC00;

// The length of the valid UTF-8 sequence at bytes[i], or 0 when there is none.
int utf8SequenceAt(const QByteArray &bytes, int i, uint *codePoint)
{
    const uchar lead = uchar(bytes.at(i));
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }
    // Sequence length, the lead byte's bits and the least code point that
    // needs that length (anything less is an overlong form).
    struct Form
    {
        uchar first, last;
        int length;
        uchar bits;
        uint least;
    };
    static const Form forms[] = {
        {0xC2, 0xDF, 2, 0x1F, 0x80},
        {0xE0, 0xEF, 3, 0x0F, 0x800},
        {0xF0, 0xF4, 4, 0x07, 0x10000},
    };
    const Form *form = std::find_if(std::begin(forms), std::end(forms), [lead](const Form &f) {
        return lead >= f.first && lead <= f.last;
    });
    if (form == std::end(forms))
        return 0;
    const int length = form->length;
    uint value = lead & form->bits;
    const uint least = form->least;
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const uchar next = uchar(bytes.at(i + k));
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *codePoint = value;
    return length;
}

// A command on one network: an empty id gives no id argument at all.
QStringList onNetwork(const char *verb, const QString &id, const QStringList &rest = {})
{
    QStringList command{QLatin1String(verb)};
    if (!id.isEmpty())
        command << id;
    return command + rest;
}

// The command line as it may be logged: the key that follows "psk" or
// "wep_key0" is left out.
QString loggableLine(const QStringList &arguments)
{
    QStringList shown = arguments;
    if (shown.value(0) == QLatin1String("set_network")) {
        for (int i = 1; i < shown.size(); ++i) {
            const QString &word = shown.at(i);
            if (word == QLatin1String("psk") || word == QLatin1String("wep_key0")) {
                if (i + 1 < shown.size())
                    shown.removeAt(i + 1);
                break;
            }
            if (word == QLatin1String("ssid") || word == QLatin1String("key_mgmt"))
                break;
        }
    }
    return shown.join(QLatin1Char(' '));
}

void logOkOrFail(bool ok, const char *what)
{
    qDebug().noquote() << QLatin1String(what) + QLatin1String(ok ? " OK" : " fail");
}

} // namespace

QTENetworkManager *QTENetworkManager::_instance = nullptr;

QTENetworkManager *QTENetworkManager::Instance()
{
    if (_instance == nullptr)
        _instance = new QTENetworkManager();
    return _instance;
}

QTENetworkManager::QTENetworkManager()
    : QTENetworkManager(Options())
{
}

QTENetworkManager::QTENetworkManager(const Options &options)
    : QObject(nullptr)
    , mWpaCliLimitMs(options.wpaCliLimitMs)
    , mDhcpcdLimitMs(options.dhcpcdLimitMs)
{
    mPollTimer = new QTimer(this);
    mPollTimer->setInterval(options.pollIntervalMs);
    connect(mPollTimer, &QTimer::timeout, this, &QTENetworkManager::refreshWifiStatus);
    if (options.pollIntervalMs > 0)
        mPollTimer->start(); // moves with the manager and runs on in its thread

    mThread = new QThread;
    mThread->setObjectName(QStringLiteral("wifi"));
    moveToThread(mThread);
    // A join asked for in the GUI thread is queued to the Wi-Fi thread.
    connect(this, &QTENetworkManager::sigConnectWiFi, this, &QTENetworkManager::ConnectWiFiSlot);
    mThread->start(QThread::InheritPriority);
}

void QTENetworkManager::setTimeLimits(int wpaCliLimitMs, int dhcpcdLimitMs)
{
    mWpaCliLimitMs = wpaCliLimitMs;
    mDhcpcdLimitMs = dhcpcdLimitMs;
}

QTENetworkManager::Answer QTENetworkManager::runWpaCli(const QStringList &arguments) const
{
    const ExternalProgram::Result result = ExternalProgram::run(
        {QLatin1String(kWpaCli), QStringList{QStringLiteral("-i") + QLatin1String(kInterface)}
                                         + arguments},
        mWpaCliLimitMs);
    Answer answer;
    answer.ok = result.finished();
    if (answer.ok)
        answer.output = result.output;
    return answer;
}

QString QTENetworkManager::ssidText(const QString &printed)
{
    const QByteArray bytes = unescaped(printed.toUtf8());
    QString text;
    text.reserve(bytes.size());
    for (int i = 0; i < bytes.size();) {
        uint codePoint = 0;
        const int length = utf8SequenceAt(bytes, i, &codePoint);
        if (length == 0) {
            text += QChar(ushort(kRawByteBase + uchar(bytes.at(i))));
            ++i;
            continue;
        }
        if (QChar::requiresSurrogates(codePoint)) {
            text += QChar(QChar::highSurrogate(codePoint));
            text += QChar(QChar::lowSurrogate(codePoint));
        } else {
            text += QChar(ushort(codePoint));
        }
        i += length;
    }
    return text;
}

QByteArray QTENetworkManager::ssidBytes(const QString &name)
{
    QByteArray bytes;
    for (int i = 0; i < name.size(); ++i) {
        const ushort unit = name.at(i).unicode();
        if (unit >= kRawByteBase + 0x80 && unit <= kRawByteBase + 0xFF) {
            bytes += char(unit - kRawByteBase);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < name.size()
                   && name.at(i + 1).isLowSurrogate()) {
            bytes += name.mid(i, 2).toUtf8();
            ++i;
        } else {
            bytes += QString(name.at(i)).toUtf8();
        }
    }
    return bytes;
}

QString QTENetworkManager::ssidArgument(const QString &name)
{
    const QByteArray bytes = ssidBytes(name);
    const bool plain = std::all_of(bytes.begin(), bytes.end(),
                                   [](char c) { return c >= 0x20 && c <= 0x7E; });
    // Plain names go as they always did; any other name goes as its bytes
    // in hex, unquoted, the one form that carries every byte of an SSID.
    return plain ? quoted(name) : QString::fromLatin1(bytes.toHex());
}

QTENetworkManager::Row QTENetworkManager::parseStatus(const QByteArray &answer)
{
    Row found;
    for (const QString &line : linesOf(answer)) {
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QStringRef field = line.leftRef(equals);
        for (const StatusField &known : kStatusFields) {
            if (field == QLatin1String(known.field)) {
                found.insert(QLatin1String(known.key), line.mid(equals + 1));
                break;
            }
        }
    }
    // The current network's name as the scan rows and the saved networks
    // show it.
    if (found.contains(QStringLiteral("name")))
        found.insert(QStringLiteral("name"), ssidText(found.value(QStringLiteral("name"))));
    return found;
}

void QTENetworkManager::readStatus()
{
    const Answer answer = runWpaCli({QStringLiteral("status")});
    if (!answer.ok)
        return;
    const Row found = parseStatus(answer.output);
    QMutexLocker locker(&mDataLock);
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        mStatusMap.insert(it.key(), it.value());
}

QString QTENetworkManager::statusField(const QString &key)
{
    QMutexLocker locker(&mDataLock);
    return mStatusMap.value(key);
}

QString QTENetworkManager::doGetWiFiStatus()
{
    readStatus();
    return statusField(QStringLiteral("status"));
}

QString QTENetworkManager::doGetCurWiFiSsid()
{
    readStatus();
    return statusField(QStringLiteral("name"));
}

QString QTENetworkManager::doGetCurIpAddress()
{
    readStatus();
    return lastIpAddress();
}

QString QTENetworkManager::doGetCurMacAddress()
{
    readStatus();
    return lastMacAddress();
}

QString QTENetworkManager::lastIpAddress()
{
    return statusField(QStringLiteral("ip_address"));
}

QString QTENetworkManager::lastMacAddress()
{
    return statusField(QStringLiteral("address")).remove(QLatin1Char(':'));
}

void QTENetworkManager::refreshWifiStatus()
{
    readStatus();
    QString state;
    {
        QMutexLocker locker(&mDataLock);
        mWifiState = mStatusMap.value(QStringLiteral("status"));
        state = mWifiState;
    }
    emit sigStatusChanged(state);
}

QList<QTENetworkManager::Row> QTENetworkManager::wifiList()
{
    QMutexLocker locker(&mDataLock);
    return mWifiList;
}

void QTENetworkManager::doScanWiFi()
{
    refreshWifiList();
}

void QTENetworkManager::refreshWifiList()
{
    runWpaCli({QStringLiteral("scan")});
    // The results are what wpa_supplicant holds right now: the scan just
    // asked for may still be under way.
    const Answer answer = runWpaCli({QStringLiteral("scan_results")});
    if (!answer.ok)
        return;

    QList<Row> rows = parseScanResults(answer.output);
    {
        QMutexLocker locker(&mDataLock);
        const QString connected = mStatusMap.value(QStringLiteral("bssid"));
        const QString status = mStatusMap.value(QStringLiteral("status"));
        for (Row &row : rows) {
            const QString bssid = row.value(QStringLiteral("bssid"));
            const bool isConnected = !bssid.isEmpty() && bssid == connected;
            row.insert(QStringLiteral("status"), isConnected ? status : QString());
        }
        mWifiList = rows;
    }
    emit sigRefreshed();
}

QList<QTENetworkManager::Row> QTENetworkManager::parseScanResults(const QByteArray &answer)
{
    QList<Row> rows;
    const QStringList lines = linesOf(answer);
    for (int i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.isEmpty())
            continue;
        // bssid, frequency, signal level, flags, then the SSID as the rest
        // of the line (wpa_cli escapes a tab inside it).
        const QStringList fields = line.split(QLatin1Char('\t'));
        const QString ssid = ssidText(fields.mid(4).join(QLatin1Char('\t')));
        // A hidden network shows a name of zero bytes only.
        if (!ssid.isEmpty() && std::all_of(ssid.begin(), ssid.end(), [](QChar c) { return c.isNull(); }))
            continue;
        const QString flags = fields.value(3);
        Row row;
        row.insert(QStringLiteral("name"), ssid);
        QString type;
        if (flags.contains(QLatin1String("WPA")))
            type = QStringLiteral("WPA");
        else if (flags.contains(QLatin1String("WEP")))
            type = QStringLiteral("WEP");
        row.insert(QStringLiteral("type"), type);
        row.insert(QStringLiteral("encryp"), type.isEmpty() ? QStringLiteral("NO")
                                                            : QStringLiteral("YES"));
        row.insert(QStringLiteral("pass"), QString());
        row.insert(QStringLiteral("bssid"), fields.value(0));
        row.insert(QStringLiteral("freq"), fields.value(1));
        row.insert(QStringLiteral("signal"), fields.value(2));
        row.insert(QStringLiteral("flag"), flags);
        rows << row;
    }
    return rows;
}

QList<QTENetworkManager::Row> QTENetworkManager::getListNetwork()
{
    const Answer answer = runWpaCli({QStringLiteral("list_networks")});
    if (!answer.ok)
        return QList<Row>();
    return parseNetworkList(answer.output);
}

QList<QTENetworkManager::Row> QTENetworkManager::parseNetworkList(const QByteArray &answer)
{
    QList<Row> rows;
    const QStringList lines = linesOf(answer);
    for (int i = 1; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty())
            continue;
        const QStringList fields = lines.at(i).split(QLatin1Char('\t'));
        Row row;
        row.insert(QStringLiteral("networkid"), fields.value(0));
        row.insert(QStringLiteral("name"), ssidText(fields.value(1)));
        row.insert(QStringLiteral("bssid"), fields.value(2));
        row.insert(QStringLiteral("flag"), fields.value(3));
        rows << row;
    }
    return rows;
}

bool QTENetworkManager::doCheckWiFiSsid(const QString &ssid)
{
    for (const Row &row : getListNetwork()) {
        if (row.value(QStringLiteral("name")) == ssid)
            return true;
    }
    return false;
}

QTENetworkManager::Row QTENetworkManager::getConnectWiFi(const QString &ssid)
{
    refreshWifiList();
    QMutexLocker locker(&mDataLock);
    for (const Row &row : qAsConst(mWifiList)) {
        if (row.value(QStringLiteral("name")) == ssid)
            return row;
    }
    return Row();
}

QString QTENetworkManager::doRequestCmd(const QStringList &command)
{
    qDebug().noquote() << QStringLiteral("cmd = ") + QLatin1String(kWpaCli) + QStringLiteral(" -i")
                    + QLatin1String(kInterface) + QLatin1Char(' ') + loggableLine(command);
    const QString result = firstWord(runWpaCli(command).output);
    qDebug().noquote() << QStringLiteral("result = ") + result;
    refreshWifiStatus();
    return result;
}

bool QTENetworkManager::commandOk(const QStringList &command)
{
    return doRequestCmd(command) == QLatin1String(kOk);
}

bool QTENetworkManager::doConnectWiFi(const QString &ssid, const QString &psk)
{
    for (const Row &saved : getListNetwork()) {
        if (saved.value(QStringLiteral("name")) == ssid) {
            doRequestCmd(onNetwork("remove_network", saved.value(QStringLiteral("networkid"))));
            break;
        }
    }

    const QString id = doRequestCmd({QStringLiteral("add_network")});
    qDebug().noquote() << QStringLiteral("networkid = ") + id;

    Row row = getConnectWiFi(ssid);
    if (row.isEmpty())
        return false; // the added network stays, unconfigured
    row.insert(QStringLiteral("networkid"), id);
    row.insert(QStringLiteral("pass"), psk);

    const QString type = row.value(QStringLiteral("type"));
    const QStringList setSsid{QStringLiteral("ssid"), ssidArgument(row.value(QStringLiteral("name")))};
    const QStringList noKeyManagement{QStringLiteral("key_mgmt"), QStringLiteral("NONE")};
    QList<QStringList> settings{setSsid};
    if (type == QLatin1String("WPA")) {
        settings << QStringList{QStringLiteral("psk"), quoted(psk)};
    } else if (type == QLatin1String("WEP")) {
        settings << noKeyManagement << QStringList{QStringLiteral("wep_key0"), quoted(psk)};
    } else {
        settings << noKeyManagement;
    }
    for (const QStringList &setting : qAsConst(settings)) {
        if (!commandOk(onNetwork("set_network", id, setting)))
            return false;
    }

    if (!commandOk(onNetwork("enable_network", id)))
        return false;
    if (!commandOk(onNetwork("select_network", id)))
        return false;
    // The join stands even when it can't be saved for the next start.
    const bool saved = commandOk({QStringLiteral("save_config")});
    qDebug().noquote() << (saved ? "save config OK" : "save config fail");
    return true;
}

void QTENetworkManager::ConnectWiFiSlot(const QString &ssid, const QString &psk)
{
    doConnectWiFi(ssid, psk);
}

void QTENetworkManager::doDisConnectWiFi()
{
    readStatus();
    const QString id = statusField(QStringLiteral("networkid"));
    logOkOrFail(commandOk(onNetwork("disable_network", id)), "disable_network");
    logOkOrFail(commandOk(onNetwork("remove_network", id)), "remove_network");
    refreshWifiStatus();
}

int QTENetworkManager::doUpdateDHCP()
{
    const ExternalProgram::Result result = ExternalProgram::run(
        {QLatin1String(kDhcpcd), {QLatin1String(kInterface)}}, mDhcpcdLimitMs);
    if (!result.finished())
        return -1;
    return result.exitCode << 8;
}
