#ifndef CLOUDSETTINGS_H
#define CLOUDSETTINGS_H

// The cloud connection's settings: the MQTT broker, the REST API, the login
// shared by both, and the host whose name lookup counts as Internet
// reachability. They come from "cloud.conf" beside "config.xml", an
// owner-only file of "key=value" lines read once at start-up; nothing
// changes them while the panel runs. The values are secrets or close to it:
// they are never logged and never offered to QML.
//
// Keys: brokerhost, brokerport (1883 when absent), username, password,
// resthost, restport (443 when absent), accountscope, cafile (optional: PEM
// certificates trusted beside the system's), reachabilityhost (the broker
// host when absent). Lines that are empty or start with "#" are skipped.

#include <QString>

struct CloudSettings
{
    static constexpr const char *kFileName = "cloud.conf";
    static constexpr quint16 kDefaultBrokerPort = 1883;
    static constexpr quint16 kDefaultRestPort = 443;

    QString brokerHost;
    quint16 brokerPort = kDefaultBrokerPort;
    QString userName;
    QString password;
    QString restHost;
    quint16 restPort = kDefaultRestPort;
    QString accountScope; // letters and digits; a path segment of the registration URL
    QString caFile;
    QString reachabilityHost;

    // Every setting that the MQTT connection and the cloud login need is
    // there and sound.
    bool complete = false;

    // Reads the file. Problems are logged by key name, never with a value;
    // a missing file or key leaves `complete` false.
    static CloudSettings load(const QString &fileName = QString::fromLatin1(kFileName));
};

#endif // CLOUDSETTINGS_H
