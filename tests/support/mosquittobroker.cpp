/*
 * Runs mosquitto as a child process in a temporary folder that holds its passwords, configuration
 * and log. start() makes the password file and picks a port, then launch() writes the
 * configuration, starts the process and watches the log until the listener is up. restart() goes
 * straight to launch(), so it relies on the port and password file that start() left. What the
 * broker did is learned by reading the whole log file again at each check.
 */
#include "mosquittobroker.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTest>

#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

const char kConfigName[] = "mosquitto.conf";
const char kPasswordName[] = "passwd";
const char kLogName[] = "mosquitto.log";

// Port 0 lets the system choose a port. The probe closes on return, which frees the port for the
// broker; 0 means that none was found.
quint16 freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

QString currentUserName()
{
    const passwd *pw = getpwuid(geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QStringLiteral("root");
}

} // namespace

// Runs in the child between fork and exec, and the setting lasts through the exec. Linux sends the
// signal when the thread that started the child ends, so start the broker from a thread that
// outlives it.
void BrokerProcess::setupChildProcess()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

MosquittoBroker::MosquittoBroker() = default;

MosquittoBroker::~MosquittoBroker()
{
    stop();
}

// The time limit holds for each step by itself, so a call that fails over several attempts can
// take many times timeoutMs.
bool MosquittoBroker::start(const QString &userName, const QString &password, int timeoutMs)
{
    if (!mDir.isValid()) {
        mError = QStringLiteral("no temporary folder");
        return false;
    }
    mUserName = userName;
    const QString passwordFile = mDir.filePath(QLatin1String(kPasswordName));
    QFile::remove(passwordFile);
    QProcess passwd;
    passwd.start(QStringLiteral("mosquitto_passwd"),
                 {QStringLiteral("-c"), QStringLiteral("-b"), passwordFile, userName, password});
    // waitForFinished() also returns false when the program could not be started at all.
    if (!passwd.waitForFinished(timeoutMs) || passwd.exitStatus() != QProcess::NormalExit
        || passwd.exitCode() != 0) {
        mError = QStringLiteral("mosquitto_passwd failed: ")
            + QString::fromLocal8Bit(passwd.readAllStandardError());
        return false;
    }
    // The broker runs as the same user, so it can still read the file.
    QFile::setPermissions(passwordFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // A port found free may be taken before the broker binds it: try again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        mPort = freeLoopbackPort();
        if (mPort != 0 && launch(timeoutMs))
            return true;
    }
    return false;
}

bool MosquittoBroker::restart(int timeoutMs)
{
    stop();
    return launch(timeoutMs);
}

bool MosquittoBroker::launch(int timeoutMs)
{
    // The port fills %1 first; the three strings then go into %2 to %4 in one pass, so a percent
    // sign in a path isn't taken for a placeholder.
    const QString config = QStringLiteral(
                               "listener %1 127.0.0.1\n"
                               "allow_anonymous false\n"
                               "password_file %2\n"
                               "persistence false\n"
                               "log_dest file %3\n"
                               "log_type all\n"
                               "connection_messages true\n"
                               "log_timestamp true\n"
                               // Started as root it would switch to the user
                               // "mosquitto", who can't read this folder.
                               "user %4\n")
                               .arg(mPort)
                               .arg(mDir.filePath(QLatin1String(kPasswordName)),
                                    mDir.filePath(QLatin1String(kLogName)), currentUserName());
    QFile file(mDir.filePath(QLatin1String(kConfigName)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(config.toUtf8()) < 0) {
        mError = QStringLiteral("can't write the broker's configuration");
        return false;
    }
    // Writes out the buffered text before the broker reads the file.
    file.close();

    // The log can still hold the line of an earlier launch, so a restart waits for the count to
    // rise, say from 1 to 2.
    const int runningBefore = logCount(QStringLiteral(" running"));
    mProcess.setProcessChannelMode(QProcess::MergedChannels);
    mProcess.start(QStringLiteral("mosquitto"),
                   {QStringLiteral("-c"), mDir.filePath(QLatin1String(kConfigName))});
    if (!mProcess.waitForStarted(timeoutMs)) {
        mError = QStringLiteral("mosquitto did not start: ") + mProcess.errorString();
        return false;
    }
    // The broker logs "running" once its listener is open; it exits when the
    // port is taken.
    const bool up = QTest::qWaitFor(
        [&] {
            return mProcess.state() != QProcess::Running
                || logCount(QStringLiteral(" running")) > runningBefore;
        },
        timeoutMs);
    // The wait also ends when the process exits, so its success alone doesn't mean that the broker
    // is up.
    if (!up || mProcess.state() != QProcess::Running) {
        mError = QStringLiteral("mosquitto did not come up: ")
            + QString::fromLocal8Bit(mProcess.readAll()) + logLines().join(QLatin1Char('\n'));
        stop();
        return false;
    }
    return true;
}

// Does nothing when no broker runs, so the destructor may follow shutDown(). A broker that ignores
// SIGTERM for 15 seconds is killed.
void MosquittoBroker::stop()
{
    if (mProcess.state() == QProcess::NotRunning)
        return;
    mProcess.terminate(); // SIGTERM
    if (!mProcess.waitForFinished(15000)) {
        mProcess.kill();
        mProcess.waitForFinished(5000);
    }
}

void MosquittoBroker::shutDown()
{
    // The broker has its log open in the folder, so it has to end first.
    stop();
    mDir.remove();
}

bool MosquittoBroker::isRunning() const
{
    return mProcess.state() == QProcess::Running;
}

QStringList MosquittoBroker::logLines() const
{
    QFile file(mDir.filePath(QLatin1String(kLogName)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        if (raw.isEmpty())
            continue;
        QString line = QString::fromUtf8(raw);
        // "1797480989: New client connected ..." without the time stamp.
        const int colon = line.indexOf(QLatin1String(": "));
        // Only a prefix that is a number is cut, so a line such as "Error: text" stays whole.
        if (colon > 0) {
            bool digits = false;
            line.leftRef(colon).toLongLong(&digits);
            if (digits)
                line = line.mid(colon + 2);
        }
        lines << line;
    }
    return lines;
}

QStringList MosquittoBroker::logLinesWith(const QString &text) const
{
    return logLines().filter(text);
}

bool MosquittoBroker::waitForLog(const QString &text, int timeoutMs, int times) const
{
    // Lines from before the call count too; to wait for a new one, pass the present logCount()
    // plus 1 as times.
    return QTest::qWaitFor([&] { return logCount(text) >= times; }, timeoutMs);
}
