/*
 * Turns a key=value text file into a CloudSettings value and judges whether it is usable. The loop
 * in load only stores what each line says; the checks after it look at the final values, so the
 * order of lines matters only when a key is repeated. A faulty setting does not end the load, so
 * one run logs every problem it finds. Callers get the struct in any case and have to look at
 * complete before using it.
 */
#include "network/cloudsettings.h"

#include <QDebug>
#include <QFile>
#include <QFileDevice>
#include <QStringList>

namespace {

const QString kLogPrefix = QStringLiteral("Cloud settings: ");

void warn(const QString &text)
{
    qDebug().noquote() << kLogPrefix + text;
}

// A port from its decimal text; 0 when the text is none.
quint16 portFrom(const QString &text)
{
    bool ok = false;
    // Parsed as a full uint so that the range test sees the real number: "70000" gives 0 here,
    // where a bare cast to quint16 would wrap to 4464.
    const uint port = text.toUInt(&ok, 10);
    return ok && port >= 1 && port <= 65535 ? quint16(port) : 0;
}

// ASCII only, and false for empty text; accented letters and other scripts' digits fail too.
bool isLettersAndDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool ok = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

CloudSettings CloudSettings::load(const QString &fileName)
{
    CloudSettings s;
    QFile file(fileName);
    // This early return skips the checks below, so complete keeps its default of false.
    if (!file.open(QIODevice::ReadOnly)) {
        warn(QStringLiteral("cannot read %1, the cloud connection stays off").arg(fileName));
        return s;
    }
    // The file holds the cloud password.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
        | QFileDevice::ExeOther;
    // Only a warning: with mode 0640 the file is still read and used.
    if (file.permissions() & others)
        warn(QStringLiteral("%1 is open to other users, it should be owner-only (0600)")
                 .arg(fileName));

    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    bool portsOk = true;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        // Covers both a line without "=" (-1) and one with nothing before it (0).
        if (eq <= 0) {
            warn(QStringLiteral("line %1 of %2 is not key=value").arg(i + 1).arg(fileName));
            continue;
        }
        const QString key = line.left(eq).trimmed();
        // Cut at the first "=" only, so "password = a=b" yields "a=b"; spaces around the value are
        // lost.
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("brokerhost")) {
            s.brokerHost = value;
        } else if (key == QLatin1String("brokerport")) {
            // A malformed port overwrites the default with 0, while an absent key leaves the
            // default, so the check after the loop catches only the former.
            s.brokerPort = portFrom(value);
        } else if (key == QLatin1String("username")) {
            s.userName = value;
        } else if (key == QLatin1String("password")) {
            s.password = value;
        } else if (key == QLatin1String("resthost")) {
            s.restHost = value;
        } else if (key == QLatin1String("restport")) {
            s.restPort = portFrom(value);
        } else if (key == QLatin1String("accountscope")) {
            s.accountScope = value;
        } else if (key == QLatin1String("cafile")) {
            s.caFile = value;
        } else if (key == QLatin1String("reachabilityhost")) {
            s.reachabilityHost = value;
        } else {
            warn(QStringLiteral("unknown key %1 in %2").arg(key, fileName));
        }
    }

    if (s.brokerPort == 0) {
        warn(QStringLiteral("brokerport in %1 is not a port number").arg(fileName));
        portsOk = false;
    }
    if (s.restPort == 0) {
        warn(QStringLiteral("restport in %1 is not a port number").arg(fileName));
        portsOk = false;
    }
    QStringList missing;
    const std::pair<const char *, const QString *> required[] = {
        {"brokerhost", &s.brokerHost}, {"username", &s.userName},     {"password", &s.password},
        {"resthost", &s.restHost},     {"accountscope", &s.accountScope}};
    for (const auto &r : required) {
        if (r.second->isEmpty())
            missing << QLatin1String(r.first);
    }
    if (!missing.isEmpty())
        warn(QStringLiteral("%1 lacks %2, the cloud connection stays off")
                 .arg(fileName, missing.join(QLatin1String(", "))));
    // The broker is a public host whose name has to resolve for the session
    // anyway: without a host of its own, its lookup is the Internet test.
    if (s.reachabilityHost.isEmpty())
        s.reachabilityHost = s.brokerHost;
    // The scope becomes a path segment of the registration address.
    bool scopeOk = true;
    // An empty scope is already reported as missing and keeps complete false, so it gets no second
    // warning.
    if (!s.accountScope.isEmpty() && !isLettersAndDigits(s.accountScope)) {
        warn(QStringLiteral("accountscope in %1 is not letters and digits").arg(fileName));
        scopeOk = false;
    }
    s.complete = missing.isEmpty() && portsOk && scopeOk;
    return s;
}
