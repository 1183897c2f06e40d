#ifndef CONFIGFIXTURES_H
#define CONFIGFIXTURES_H

// "config.xml" files for the settings store's tests, and the helpers that
// read and change them.

#include "core/readwriteconfig.h"

#include <QByteArray>
#include <QDomDocument>
#include <QString>
#include <QStringList>
#include <QTextCodec>

namespace fixtures {

// A complete file as a panel ships it, with two timers.
inline QByteArray fullConfig()
{
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<config>
  <properties>
    <langid>1</langid>
    <season>0x02</season>
    <customlock>1</customlock>
    <screensave>1</screensave>
    <defpwd>741852</defpwd>
    <system>963258</system>
    <deviceid>0x21</deviceid>
  </properties>
  <network>
    <wifistates>true</wifistates>
    <wifissid>HomeNet</wifissid>
    <wifipassword>Kx9-wifi-key</wifipassword>
  </network>
  <panel>
    <isregister>false</isregister>
    <isbound>true</isbound>
  </panel>
  <timer>
    <id>0</id>
    <type>0</type>
    <name>clock</name>
    <time>07:30</time>
    <repeat>1:3:5</repeat>
    <onstart>true</onstart>
  </timer>
  <timer>
    <id>1</id>
    <type>0</type>
    <name>clock</name>
    <time>22:15</time>
    <repeat>6:7</repeat>
    <onstart>false</onstart>
  </timer>
</config>
)");
}

// The secrets of fullConfig(), which must never reach the log.
inline QStringList fullConfigSecrets()
{
    return {QStringLiteral("741852"), QStringLiteral("963258"), QStringLiteral("Kx9-wifi-key")};
}

// Every key present but empty, in the two forms an empty element takes.
inline QByteArray emptyElementsConfig()
{
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<config>
  <properties>
    <langid></langid>
    <season/>
    <customlock></customlock>
    <screensave></screensave>
    <defpwd></defpwd>
    <system/>
    <deviceid></deviceid>
  </properties>
  <network>
    <wifistates></wifistates>
    <wifissid></wifissid>
    <wifipassword/>
  </network>
  <panel>
    <isregister/>
    <isbound></isbound>
  </panel>
</config>
)");
}

// A file holding Chinese text, declared and encoded as `encoding` (no
// declaration at all, so UTF-8, for an empty name). Characters that the
// encoding lacks are written as character references; `password` goes in
// as it is, so it may hold references of its own.
inline QByteArray declaredConfig(const char *encoding,
                                 const QString &password = QString::fromUtf8("无线密钥"))
{
    const QString declaration = *encoding != 0
        ? QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n").arg(QLatin1String(encoding))
        : QString();
    const QString body = QString::fromUtf8(R"(<config>
  <properties>
    <langid>0</langid>
    <defpwd>密码一二三</defpwd>
    <system>系统</system>
  </properties>
  <network>
    <wifistates>false</wifistates>
    <wifissid>家里的网络</wifissid>
    <wifipassword>%1</wifipassword>
  </network>
  <panel>
    <isregister>false</isregister>
    <isbound>false</isbound>
  </panel>
</config>
)").arg(password);
    QTextCodec *codec = QTextCodec::codecForName(*encoding != 0 ? encoding : "UTF-8");
    QString text = declaration;
    for (int i = 0; i < body.size(); ++i) {
        const bool pair = body.at(i).isHighSurrogate() && i + 1 < body.size();
        const QString c = body.mid(i, pair ? 2 : 1);
        if (codec->toUnicode(codec->fromUnicode(c)) == c)
            text += c;
        else
            text += QStringLiteral("&#x%1;").arg(c.toUcs4().value(0), 0, 16);
        i += pair ? 1 : 0;
    }
    return codec->fromUnicode(text);
}

// A file in a declared encoding other than UTF-8, holding Chinese text.
inline QByteArray gbkConfig()
{
    return declaredConfig("GBK");
}

// Every setting read through its getter, as text, so one table row names
// one key.
inline QString readSetting(ReadWriteConfig &store, const QString &key)
{
    if (key == "langid")
        return QString::number(store.getLangID());
    if (key == "customlock")
        return QString::number(store.getCustomLock());
    if (key == "screensave")
        return QString::number(store.getScreenSave());
    if (key == "season")
        return store.getSeason();
    if (key == "defpwd")
        return store.getPassword();
    if (key == "system")
        return store.getSystem();
    if (key == "testpwd")
        return store.getTestPassword();
    if (key == "deviceid")
        return store.getDeviceID();
    if (key == "wifistates")
        return store.getWiFiStates() ? "true" : "false";
    if (key == "wifissid")
        return store.getWiFiSsid();
    if (key == "wifipassword")
        return store.getWiFiPassword();
    if (key == "isregister")
        return store.getRegisterStates() ? "true" : "false";
    if (key == "isbound")
        return store.getBindStates() ? "true" : "false";
    qFatal("no getter for %s", qPrintable(key));
    return QString();
}

inline void writeSetting(ReadWriteConfig &store, const QString &key, const QString &value)
{
    if (key == "langid")
        store.setLangID(value.toInt());
    else if (key == "customlock")
        store.setCustomLock(value.toInt());
    else if (key == "screensave")
        store.setScreenSave(value.toInt());
    else if (key == "season")
        store.setSeason(value);
    else if (key == "defpwd")
        store.setPassword(value);
    else if (key == "wifistates")
        store.setWiFiStates(value == "true");
    else if (key == "wifissid")
        store.setWiFiSsid(value);
    else if (key == "wifipassword")
        store.setWiFiPassword(value);
    else if (key == "isregister")
        store.setRegisterStates(value == "true");
    else
        qFatal("no setter for %s", qPrintable(key));
}

// Every field of a timer that the settings file keeps, as one text, so a
// comparison names the field that differs.
inline QString timerFields(const t_timer &t)
{
    QStringList fields = {"id=" + QString::number(t.id), "type=" + QString::number(t.type),
                          "workStates=" + QString::number(t.workStates), "name=" + t.name,
                          "date=" + t.date, "time=" + t.time, "week=" + t.week,
                          QString("onoff=") + (t.onoff ? "true" : "false")};
    for (const t_timerdevice &d : t.devices)
        fields << "device=" + QString::number(d.deviceIndex) + ',' + d.itemid + ','
                + QString::number(d.status) + ',' + QString::number(d.itemattr) + ','
                + QString::number(d.currentState);
    return fields.join(' ');
}

inline QStringList timersOf(const ReadWriteConfig &store)
{
    QStringList timers;
    for (int i = 0; i < store.getControlTimerCount(); ++i)
        timers << timerFields(store.getControlTimer(i));
    return timers;
}

inline QByteArray replaced(QByteArray text, const char *before, const char *after)
{
    return text.replace(before, after);
}

inline QString canonical(const QByteArray &xml)
{
    QDomDocument doc;
    if (!doc.setContent(xml))
        return QStringLiteral("<not well-formed>");
    return doc.toString(1);
}

} // namespace fixtures

#endif // CONFIGFIXTURES_H
