// Random bytes as "config.xml", then the settings store's start, its
// setters and timer changes, a save and the next start: a file that can't be
// loaded or saved is never changed, a value a setter takes is never lost by
// a save, a save always reads back as the same settings and never without a
// timer the file holds nor with one twice, and a store started on what a
// save wrote takes and refuses the same values. The tail of the input is the
// text the text setters try.

#include "core/readwriteconfig.h"

#include <QByteArray>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <unistd.h>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// A folder of this process's own, removed when the fuzzer ends; on tmpfs
// where there is one, since every save syncs the file and the folder.
QString settingsFolder()
{
    static const QString folder =
        (QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                            : QDir::tempPath())
        + QStringLiteral("/kelvara-fuzz-settings-") + QString::number(::getpid());
    return folder;
}

void removeSettingsFolder()
{
    QDir(settingsFolder()).removeRecursively();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Every setting as its getter reads it.
QStringList settingsOf(const ReadWriteConfig &store)
{
    return {QString::number(store.getLangID()),
            QString::number(store.getCustomLock()),
            QString::number(store.getScreenSave()),
            store.getSeason(),
            store.getPassword(),
            store.getSystem(),
            store.getTestPassword(),
            store.getDeviceID(),
            store.getWiFiSsid(),
            store.getWiFiPassword(),
            store.getWiFiStates() ? QStringLiteral("true") : QStringLiteral("false"),
            store.getRegisterStates() ? QStringLiteral("true") : QStringLiteral("false"),
            store.getBindStates() ? QStringLiteral("true") : QStringLiteral("false")};
}

// Every field of a timer that the file keeps.
QString timerFields(const t_timer &t)
{
    QStringList fields = {QString::number(t.id), QString::number(t.type),
                          QString::number(t.workStates), t.name, t.date, t.time, t.week,
                          t.onoff ? QStringLiteral("true") : QStringLiteral("false")};
    for (const t_timerdevice &d : t.devices)
        fields << QString::number(d.deviceIndex) << d.itemid << QString::number(d.status)
               << QString::number(d.itemattr) << QString::number(d.currentState);
    return fields.join(QLatin1Char('\n'));
}

// The timers of the store; only those the file holds when `inFile`.
QStringList timersOf(const ReadWriteConfig &store, bool inFile)
{
    QStringList timers;
    for (int i = 0; i < store.getControlTimerCount(); ++i) {
        if (!inFile || store.timerInFile(i))
            timers << timerFields(store.getControlTimer(i));
    }
    return timers;
}

// The "timer" elements below the root of a file.
int timerElements(const QByteArray &file)
{
    QDomDocument document;
    if (!document.setContent(file))
        return -1;
    return document.documentElement().elementsByTagName(QStringLiteral("timer")).size();
}

// A text setter either takes the value exactly or leaves the key alone.
template <typename Set, typename Get>
void trySet(ReadWriteConfig &store, Set set, Get get, const QString &value)
{
    const QString before = (store.*get)();
    (store.*set)(value);
    const QString after = (store.*get)();
    check(after == value || after == before);
}

// Every setter and timer change with the values; answers what the store
// holds afterwards.
QStringList change(ReadWriteConfig &store, const QString &value, const QString &other)
{
    trySet(store, &ReadWriteConfig::setPassword, &ReadWriteConfig::getPassword, value);
    trySet(store, &ReadWriteConfig::setWiFiSsid, &ReadWriteConfig::getWiFiSsid, value);
    trySet(store, &ReadWriteConfig::setWiFiPassword, &ReadWriteConfig::getWiFiPassword, other);
    trySet(store, &ReadWriteConfig::setSeason, &ReadWriteConfig::getSeason,
           QStringLiteral("0x02"));
    store.setLangID(1);
    store.setCustomLock(0);
    store.setScreenSave(1);
    store.setWiFiStates(true);
    store.setRegisterStates(true);
    store.SetTimerTime(0, value);
    store.AddTimerDevice(0, 1, other, 1, 8, 0);
    store.SetTimerType(0, 1);
    store.AddTimer(9, 1, 1, value, QStringLiteral("2030-01-02"), QStringLiteral("08:00"),
                   other, true);
    return settingsOf(store) + timersOf(store, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = [] {
        qInstallMessageHandler(quiet);
        QDir().mkpath(settingsFolder());
        std::atexit(removeSettingsFolder);
        return settingsFolder() + QStringLiteral("/config.xml");
    }();

    const QByteArray file(reinterpret_cast<const char *>(data), int(size));
    {
        QFile out(path);
        check(out.open(QIODevice::WriteOnly | QIODevice::Truncate)
              && out.write(file) == file.size());
    }
    // The text setters try the input's last bytes, read as UTF-8 and as
    // Latin-1, and a few values of other kinds of trouble.
    const QByteArray tail = file.right(24);
    const QStringList values = {QString::fromUtf8(tail), QString::fromLatin1(tail),
                                QString::fromUtf8("家é🔑"), QStringLiteral("  "),
                                QStringLiteral("a]]>b<&")};
    const QString value = values.at(int(size % size_t(values.size())));

    const QString other = values.at(int((size + 1) % size_t(values.size())));

    QStringList expected;
    QStringList expectedTimers;
    bool saved = false;
    {
        ReadWriteConfig store(path);
        const int firstSave = store.saveConfig();
        if (firstSave != 0)
            check(readAll(path) == file);

        const QStringList changed = change(store, value, other);
        if (firstSave == 0) {
            // What the setters check is the file a save writes, whatever
            // the file the store was started on.
            ReadWriteConfig resaved(path);
            check(change(resaved, value, other) == changed);
        }

        const int secondSave = store.saveConfig();
        // What a setter took never stops a save that went through before,
        // and a file that was never saved is the one that was read.
        if (firstSave == 0)
            check(secondSave == 0);
        if (secondSave != 0)
            check(readAll(path) == file);
        saved = secondSave == 0;
        expected = settingsOf(store);
        expectedTimers = timersOf(store, true);
    }
    if (saved) {
        check(timerElements(readAll(path)) == expectedTimers.size());
        const ReadWriteConfig reloaded(path);
        check(settingsOf(reloaded) == expected);
        check(timersOf(reloaded, false) == expectedTimers);
    }
    return 0;
}
