#ifndef MOSQUITTOBROKER_H
#define MOSQUITTOBROKER_H

// A real mosquitto broker for tests: listens on a free port of 127.0.0.1,
// anonymous access off, one user from a password file made by
// mosquitto_passwd, no persistence, and every log type written to a file that
// the test reads (each CONNECT shows its protocol, clean-session flag,
// keep-alive and user name; each PUBLISH its QoS and retain flag).
//
// Waits spin the calling thread's event loop, so the panel's objects in the
// same thread keep working meanwhile.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The broker's process gets SIGTERM when the test process ends, also when
// it ends by _exit without running destructors.
class BrokerProcess : public QProcess
{
protected:
    void setupChildProcess() override;
};

class MosquittoBroker
{
public:
    MosquittoBroker();
    ~MosquittoBroker();
    MosquittoBroker(const MosquittoBroker &) = delete;
    MosquittoBroker &operator=(const MosquittoBroker &) = delete;

    static QString host() { return QStringLiteral("127.0.0.1"); }

    // Makes the password file and the configuration, then starts the broker
    // and waits until it listens. False, with error(), when it can't.
    bool start(const QString &userName, const QString &password, int timeoutMs = 15000);
    // Starts it again on the same port, with the same user (after stop()).
    bool restart(int timeoutMs = 15000);
    // Ends the broker with SIGTERM and waits for it.
    void stop();
    // Stops the broker and removes its folder. Test mains end with _exit,
    // which runs no destructor: call it from cleanupTestCase.
    void shutDown();
    bool isRunning() const;

    quint16 port() const { return mPort; }
    QString error() const { return mError; }

    // The log so far, one entry per line, without the time stamps.
    QStringList logLines() const;
    // Lines that contain the text.
    QStringList logLinesWith(const QString &text) const;
    int logCount(const QString &text) const { return logLinesWith(text).size(); }
    // Waits until at least `times` lines contain the text.
    bool waitForLog(const QString &text, int timeoutMs = 15000, int times = 1) const;

private:
    bool launch(int timeoutMs);

    QTemporaryDir mDir;
    BrokerProcess mProcess;
    quint16 mPort = 0;
    QString mUserName;
    QString mError;
};

#endif // MOSQUITTOBROKER_H
