/*
 * Runs the panel program as a child process in a prepared folder and works the X screen through
 * xdotool. start() fills the folder and the environment, then hands over to startAgain(), which
 * launches the program with what mEnvironment holds at that moment. The program's output gathers
 * in mOutput as readyRead is delivered, and the log queries search that. The free functions act on
 * the whole X screen, not on one PanelRun.
 */
#include "panelrun.h"

#include "emulation.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

const QColor kDemoMainPageColour(QStringLiteral("#10161C"));
const QPoint kDemoBackground(716, 110);
const QPoint kDemoSettingsButton(650, 59);
const char kDemoAdminCode[] = "1234";
const QPoint kDemoFirstCodeDot(262, 213);

PanelRun::PanelRun(const QString &program, const QString &demoRunDir)
    : mProgram(program), mDemoRunDir(demoRunDir)
{
    mProcess.setProcessChannelMode(QProcess::MergedChannels);
    // The output is appended and not cleared by a new start. It arrives through the event loop, so
    // a test has to keep that running while it waits for a log line.
    connect(&mProcess, &QProcess::readyRead, this, [this] { mOutput += mProcess.readAll(); });
}

PanelRun::~PanelRun()
{
    stop();
}

void PanelRun::stop()
{
    if (mProcess.state() != QProcess::NotRunning) {
        mProcess.kill();
        // Waits for the process to be gone, so that it no longer writes to the folder when the
        // next start or the folder's removal follows.
        mProcess.waitForFinished(30000);
    }
}

QByteArray PanelRun::demoConfig() const
{
    QFile file(mDemoRunDir + QStringLiteral("/config.xml"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool PanelRun::start(const QByteArray &config, const QString &serialPort, int spellMs)
{
    const QString bundles[][2] = {
        {mDemoRunDir + QStringLiteral("/setting.rcc"), QStringLiteral("setting.rcc")},
        {QStringLiteral(KELVARA_TEST_IMAGES), QStringLiteral("images.rcc")},
        {mDemoRunDir + QStringLiteral("/content.rcc"), QStringLiteral("content.rcc")}};
    for (const auto &bundle : bundles) {
        // QFile::copy() doesn't overwrite, so a second start() fails here while the first one's
        // bundles are in the folder; startAgain() is the call for that.
        if (!QFile::copy(bundle[0], mDir.filePath(bundle[1]))) {
            qWarning("no bundle %s", qPrintable(bundle[0]));
            return false;
        }
    }
    if (!mDir.writeFile(QStringLiteral("config.xml"), config)
            || !mDir.writeFile(QStringLiteral("power"), "1"))
        return false;

    // The panel finds its platform programs as fakes and nothing else.
    mFakes.install({"wpa_cli", "dhcpcd", "date", "hwclock", "sync", "VNupdate", "netsh"});
    // Replaces the inherited PATH whole. Values given to setVariable() before start() for the
    // names set here are lost; for other names they stay.
    mEnvironment.insert(QStringLiteral("PATH"), mFakes.dir());
    mEnvironment.insert(QStringLiteral("KELVARA_SERIAL_PORT"), serialPort);
    mEnvironment.insert(QStringLiteral("KELVARA_BACKLIGHT"), mDir.filePath(QStringLiteral("power")));
    mEnvironment.insert(QStringLiteral("KELVARA_SCREENSAVE_MS"), QString::number(spellMs));
    return startAgain();
}

bool PanelRun::startAgain()
{
    // The process takes its environment here, so later changes to mEnvironment wait for the next
    // start.
    mProcess.setProcessEnvironment(mEnvironment);
    mProcess.setWorkingDirectory(mDir.path());
    startBuiltProgram(mProcess, mProgram);
    // Waits only until the process runs; its windows may appear later.
    if (!mProcess.waitForStarted(30000)) {
        qWarning("%s", qPrintable(mProcess.errorString()));
        return false;
    }
    return true;
}

void PanelRun::setVariable(const QString &name, const QString &value)
{
    mEnvironment.insert(name, value);
}

void PanelRun::preload(const QString &library)
{
    const QString preloaded = mEnvironment.value(QStringLiteral("LD_PRELOAD"));
    // The loader takes a colon-separated list, so preloading a.so and then b.so gives "a.so:b.so".
    setVariable(QStringLiteral("LD_PRELOAD"),
                preloaded.isEmpty() ? library : preloaded + QLatin1Char(':') + library);
    // The sanitizer's runtime then no longer comes first.
    const QString asan = mEnvironment.value(QStringLiteral("ASAN_OPTIONS"));
    // Left alone when the option is already named, be it from an earlier preload() or with a value
    // of the test's own.
    if (!asan.isEmpty() && !asan.contains(QLatin1String("verify_asan_link_order")))
        setVariable(QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral(":verify_asan_link_order=0"));
}

QByteArray PanelRun::backlight() const
{
    return mDir.readFile(QStringLiteral("power")).trimmed();
}

QString PanelRun::loggedLine(const QString &text) const
{
    const QStringList lines = QString::fromUtf8(mOutput).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.contains(text))
            return line;
    }
    return QString();
}

int PanelRun::visibleWindows() const
{
    // One line of output is one window id. The count is also 0 when xdotool itself failed.
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                    QString::number(mProcess.processId())})
        .size();
}

QStringList xdotool(const QStringList &arguments, bool *ok)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    const bool done = tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit;
    // A search that finds nothing exits with 1 and prints nothing.
    if (ok)
        *ok = done && tool.exitCode() == 0;
    // An exit code other than 0 still returns what was printed; an empty list alone doesn't tell a
    // search without a match from a failure.
    if (!done)
        return {};
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool pointerTo(const QPoint &at)
{
    bool ok = false;
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}, &ok);
    return ok;
}

bool tap()
{
    bool ok = false;
    xdotool({QStringLiteral("click"), QStringLiteral("1")}, &ok);
    return ok;
}

bool tapAt(const QPoint &at)
{
    // No click when the move failed, as it would land wherever the pointer happened to be.
    return pointerTo(at) && tap();
}

QColor screenColour(const QPoint &at)
{
    // Window 0 is the X root window, so the grab shows the panel's windows although they belong to
    // another process. It needs a QGuiApplication.
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(at);
}

QPoint codeKeyCentre(char key)
{
    const QByteArray rows[2] = {"12345", "67890"};
    for (int row = 0; row < 2; ++row) {
        const int column = rows[row].indexOf(key);
        if (column >= 0) {
            // Six keys and five gaps of 10 fill the 658, so a key is about 101.33 wide; the digits
            // take the first five columns.
            const double width = (658.0 - 5 * 10) / 6;
            // For '8', row 1 and column 2: x = 31 + 2 * 111.33 + 50.67, cut to 304, and y = 464 +
            // 118 + 59 = 641.
            return QPoint(int(31 + column * (width + 10) + width / 2), 464 + 118 * row + 59);
        }
    }
    // A character that isn't a digit gives (0, 0), which tapAt() would tap like any other point.
    return QPoint();
}
