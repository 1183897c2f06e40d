#ifndef QTENETWORKMANAGER_H
#define QTENETWORKMANAGER_H

// The panel's only view of its Wi-Fi link. It drives wpa_supplicant through
// its command-line client (wpa_cli on "wlan0") and the DHCP client dhcpcd,
// turns their text answers into maps of text, polls the connection state
// every 5000 ms and emits it, keeps the networks of the last scan, and joins
// or leaves a network on request.
//
// A process-wide singleton living in a thread of its own (the Wi-Fi thread).
// Its queries are plain calls that run in the caller's thread: the GUI
// thread, the Wi-Fi thread and the UDP thread all call them. Each call starts
// its own processes; mDataLock is held only while a parsed value is stored
// or a value is read or copied, never while a program runs.
//
// Every program run has a time limit (15 s for wpa_cli, 60 s for dhcpcd);
// past it the process is killed and the run counts as failed, like a program
// that can't be started. The network key never reaches the log.

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

class QThread;
class QTimer;

class QTENetworkManager : public QObject
{
    Q_OBJECT
public:
    using Row = QMap<QString, QString>;

    static constexpr const char *kWpaCli = "wpa_cli";
    static constexpr const char *kDhcpcd = "dhcpcd";
    static constexpr const char *kInterface = "wlan0";
    static constexpr int kPollIntervalMs = 5000;
    static constexpr int kWpaCliLimitMs = 15000;
    static constexpr int kDhcpcdLimitMs = 60000;

    // Timings of one manager; the panel keeps the defaults.
    struct Options
    {
        int pollIntervalMs = kPollIntervalMs; // 0: no poll
        int wpaCliLimitMs = kWpaCliLimitMs;
        int dhcpcdLimitMs = kDhcpcdLimitMs;
    };

    // The singleton; the first call creates it with its thread and its poll
    // (the first poll step runs 5000 ms later).
    static QTENetworkManager *Instance();

    // Creates the poll timer, moves itself into a new thread of its own and
    // starts it. Never stopped or freed: the panel runs until it ends.
    QTENetworkManager();
    explicit QTENetworkManager(const Options &options);

    // Time limits of the program runs from now on.
    void setTimeLimits(int wpaCliLimitMs, int dhcpcdLimitMs);

    // Status query, then one field of the status map ("" while never read).
    QString doGetWiFiStatus();
    QString doGetCurWiFiSsid();
    QString doGetCurIpAddress();
    // The MAC address without its colons: the panel's device identity.
    QString doGetCurMacAddress();
    // The same two fields as the last status query left them (the poll's
    // every 5000 ms, or any caller's); they run nothing, so the GUI thread
    // may ask as often as it likes.
    QString lastIpAddress();
    QString lastMacAddress();

    // A copy of the last scan's rows; runs nothing.
    QList<Row> wifiList();
    void doScanWiFi();
    // True when a saved network has exactly this name.
    bool doCheckWiFiSsid(const QString &ssid);
    void doDisConnectWiFi();
    // Runs dhcpcd on the interface and returns its wait status (the exit
    // code times 256); -1 when it could not be started, crashed or was
    // stopped at its time limit.
    int doUpdateDHCP();
    // Runs wpa_cli on the interface with these arguments ("add_network",
    // "set_network", id, "ssid", "\"name\"", ...) and returns the first word
    // of its answer ("" when it can't be started or prints nothing); then
    // re-reads the status and emits it. The arguments stay a list: an SSID
    // or key is one argument whatever it holds.
    QString doRequestCmd(const QStringList &command);
    // The saved networks: rows {"networkid", "name", "bssid", "flag"}.
    QList<Row> getListNetwork();
    // Scans, then the first row named ssid (an empty map when none).
    Row getConnectWiFi(const QString &ssid);
    // Joins the network; true once it is enabled and selected.
    bool doConnectWiFi(const QString &ssid, const QString &psk);

    // wpa_cli's answers as the manager reads them (also what the fuzz target
    // feeds). SSIDs come decoded: wpa_cli prints them with printf-style
    // escapes ("\xe5\xae\xb6"), the rows hold the names themselves.
    // The status fields by their keys of the status map.
    static Row parseStatus(const QByteArray &answer);
    // The scan rows without their "status"; hidden networks (names of zero
    // bytes) give none.
    static QList<Row> parseScanResults(const QByteArray &answer);
    static QList<Row> parseNetworkList(const QByteArray &answer);

    // An SSID as wpa_cli prints it, to the name shown: the bytes are read as
    // UTF-8, and a byte that is no part of valid UTF-8 becomes the code unit
    // U+DC00 + byte, so that ssidBytes gives back every byte.
    static QString ssidText(const QString &printed);
    static QByteArray ssidBytes(const QString &name);
    // The SSID argument of "set_network": a name of printable ASCII between
    // double quotes as it is; any other name as its bytes in hex, which
    // wpa_supplicant reads without quotes.
    static QString ssidArgument(const QString &name);

signals:
    // Every poll step and every command run, with the state just read.
    void sigStatusChanged(const QString &status);
    // End of every scan whose results could be read.
    void sigRefreshed();
    // Emitted by the panel core to ask for a join in the Wi-Fi thread.
    void sigConnectWiFi(const QString &ssid, const QString &psk);

private slots:
    void refreshWifiStatus();
    void refreshWifiList();
    void ConnectWiFiSlot(const QString &ssid, const QString &psk);

private:
    struct Answer
    {
        bool ok = false;   // ended by itself (any exit code)
        QByteArray output;
    };

    // Runs wpa_cli on the interface with the arguments.
    Answer runWpaCli(const QStringList &arguments) const;
    void readStatus();
    QString statusField(const QString &key);
    // The runner's step with a result that counts only when it is "OK".
    bool commandOk(const QStringList &command);

    static QTENetworkManager *_instance;

    std::atomic<int> mWpaCliLimitMs;
    std::atomic<int> mDhcpcdLimitMs;
    QTimer *mPollTimer = nullptr;
    QThread *mThread = nullptr;
    QList<Row> mWifiList;
    Row mStatusMap;
    QString mWifiState;
    QMutex mDataLock;
};

#endif // QTENETWORKMANAGER_H
