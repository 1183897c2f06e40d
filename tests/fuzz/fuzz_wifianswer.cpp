// Random bytes as each answer of wpa_cli that the Wi-Fi manager reads (the
// status, the scan results, the saved networks), and as the bytes of an
// SSID: no read or write outside a buffer, and every name comes back whole.
// wpa_cli prints an SSID with printf-style escapes; the name the manager
// decodes must give back the SSID's bytes, and the argument it hands to
// "set_network" must be read by wpa_supplicant as those same bytes.

#include "network/qtenetworkmanager.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// How wpa_cli prints an SSID.
QByteArray printed(const QByteArray &ssid)
{
    QByteArray out;
    for (char c : ssid) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\033': out += "\\e"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c >= 0x20 && c <= 0x7E)
                out += c;
            else
                out += "\\x" + QByteArray(1, c).toHex();
        }
    }
    return out;
}

// How wpa_supplicant reads the value of "set_network <id> ssid": a text
// between double quotes up to the last quote, or hex digits.
QByteArray readBySupplicant(const QString &argument)
{
    const QByteArray value = argument.toUtf8();
    if (value.startsWith('"')) {
        check(value.size() >= 2 && value.endsWith('"'));
        return value.mid(1, value.size() - 2);
    }
    check(value.size() % 2 == 0);
    for (char c : value)
        check((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    return QByteArray::fromHex(value);
}

void checkName(const QString &name)
{
    // Whatever the line held, the name maps to bytes and back.
    const QByteArray bytes = QTENetworkManager::ssidBytes(name);
    check(QTENetworkManager::ssidText(QString::fromLatin1(printed(bytes))) == name);
    check(readBySupplicant(QTENetworkManager::ssidArgument(name)) == bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = [] {
        qInstallMessageHandler(quiet);
        return true;
    }();
    Q_UNUSED(installed);
    const QByteArray answer(reinterpret_cast<const char *>(data), int(size));

    checkName(QTENetworkManager::parseStatus(answer).value(QStringLiteral("name")));
    for (const QTENetworkManager::Row &row : QTENetworkManager::parseScanResults(answer)) {
        check(!row.contains(QStringLiteral("status")));
        checkName(row.value(QStringLiteral("name")));
    }
    for (const QTENetworkManager::Row &row : QTENetworkManager::parseNetworkList(answer))
        checkName(row.value(QStringLiteral("name")));

    // The input's first 32 bytes as an SSID, printed by wpa_cli in a scan.
    const QByteArray ssid = answer.left(32);
    const QList<QTENetworkManager::Row> rows = QTENetworkManager::parseScanResults(
        "bssid / frequency / signal level / flags / ssid\n00:00:00:00:00:01\t2412\t-40\t[ESS]\t"
        + printed(ssid) + "\n");
    if (!ssid.isEmpty() && ssid.count('\0') == ssid.size()) {
        check(rows.isEmpty()); // hidden
        return 0;
    }
    check(rows.size() == 1);
    const QString name = rows.first().value(QStringLiteral("name"));
    check(QTENetworkManager::ssidBytes(name) == ssid);
    check(readBySupplicant(QTENetworkManager::ssidArgument(name)) == ssid);
    return 0;
}
