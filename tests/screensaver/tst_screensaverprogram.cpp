// The whole program with the demo bundles on a private X screen, driven as a
// finger would drive it (xdotool), with a shortened screensaver spell, its
// backlight node a plain file and its serial port a pseudo-terminal whose
// peer records what the panel sends.

#include "buspeer.h"
#include "fakeprograms.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QtTest>

namespace {

const QString kProgram = QStringLiteral(KELVARA_PROGRAM);
const QString kDemoRunDir = QStringLiteral(KELVARA_DEMO_RUN_DIR);
// Long enough that a slow machine taps twice within one spell.
const int kSpellMs = 8000;

// The demo main page's background, and a point of it that no tile covers.
const QColor kMainPageColour(QStringLiteral("#10161C"));
const QPoint kBackground(716, 110);
// The first tile ("Hall light", a light of the demo home).
const QPoint kLightTile(96, 184);

} // namespace

class ScreensaverProgramTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void idleDarkensTheClockAndTwoTapsBringBackTheMainPage();

private:
    QStringList xdotool(const QStringList &arguments) const;
    int visibleWindows() const;
    QColor screenColour(const QPoint &at) const;
    QByteArray backlight() const { return mDir.readFile(QStringLiteral("power")).trimmed(); }
    bool logged(const QString &line) const { return mOutput.contains(line.toUtf8()); }

    FakePrograms mFakes;
    TempWorkDir mDir;
    BusPeer mPeer;
    QProcess mPanel;
    QByteArray mOutput;
};

void ScreensaverProgramTest::initTestCase()
{
    QVERIFY(mPeer.isValid());
    for (const char *name : {"setting.rcc", "images.rcc", "content.rcc"})
        QVERIFY(QFile::copy(kDemoRunDir + QLatin1Char('/') + QLatin1String(name),
                            mDir.filePath(QLatin1String(name))));
    QFile demoConfig(kDemoRunDir + QStringLiteral("/config.xml"));
    QVERIFY(demoConfig.open(QIODevice::ReadOnly));
    QByteArray config = demoConfig.readAll();
    QVERIFY(config.contains("<screensave>1</screensave>"));
    QVERIFY(mDir.writeFile(QStringLiteral("config.xml"), config));
    QVERIFY(mDir.writeFile(QStringLiteral("power"), "1"));

    // The panel finds its platform programs as fakes and nothing else.
    mFakes.install({"wpa_cli", "dhcpcd", "date", "hwclock", "sync", "VNupdate", "netsh"});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), mFakes.dir());
    env.insert(QStringLiteral("KELVARA_SERIAL_PORT"), mPeer.portName());
    env.insert(QStringLiteral("KELVARA_BACKLIGHT"), mDir.filePath(QStringLiteral("power")));
    env.insert(QStringLiteral("KELVARA_SCREENSAVE_MS"), QString::number(kSpellMs));
    mPanel.setProcessEnvironment(env);
    mPanel.setWorkingDirectory(mDir.path());
    mPanel.setProcessChannelMode(QProcess::MergedChannels);
    connect(&mPanel, &QProcess::readyRead, this, [this] { mOutput += mPanel.readAll(); });
    mPanel.start(kProgram, QStringList());
    QVERIFY2(mPanel.waitForStarted(30000), qPrintable(mPanel.errorString()));
}

void ScreensaverProgramTest::cleanupTestCase()
{
    if (mPanel.state() != QProcess::NotRunning) {
        mPanel.kill();
        mPanel.waitForFinished(30000);
    }
}

QStringList ScreensaverProgramTest::xdotool(const QStringList &arguments) const
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(30000))
        return {QStringLiteral("xdotool did not finish")};
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int ScreensaverProgramTest::visibleWindows() const
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                    QString::number(mPanel.processId())})
        .size();
}

QColor ScreensaverProgramTest::screenColour(const QPoint &at) const
{
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    return screen.pixelColor(at);
}

void ScreensaverProgramTest::idleDarkensTheClockAndTwoTapsBringBackTheMainPage()
{
    // The main page is up; the pointer rests on the light's tile from now on,
    // so that each tap below is a press and a release, with no move.
    QTRY_VERIFY_WITH_TIMEOUT(logged(QStringLiteral("creating object_1")), 60000);
    qInfo("main page up");
    QTRY_COMPARE_WITH_TIMEOUT(screenColour(kBackground), kMainPageColour, 30000);
    xdotool({QStringLiteral("mousemove"), QString::number(kLightTile.x()),
             QString::number(kLightTile.y())});
    QCOMPARE(visibleWindows(), 1);
    QCOMPARE(backlight(), QByteArray("1"));

    // Idle: the clock window covers the main page, then the backlight goes off.
    QTRY_VERIFY_WITH_TIMEOUT(logged(QStringLiteral("screensaveTimeout screensave...")), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(backlight(), QByteArray("0"), 60000);
    qInfo("backlight off");
    QTRY_VERIFY_WITH_TIMEOUT(logged(QStringLiteral("screensaveTimeout close bl...")), 30000);
    QCOMPARE(visibleWindows(), 2);
    QVERIFY(screenColour(kBackground) != kMainPageColour);
    const int framesBefore = mPeer.frames().size();

    // First tap: light, and the clock stays.
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    QTRY_COMPARE_WITH_TIMEOUT(backlight(), QByteArray("1"), 30000);
    qInfo("backlight on after the first tap");
    QCOMPARE(visibleWindows(), 2);
    QVERIFY(screenColour(kBackground) != kMainPageColour);

    // Second tap: the main page.
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(screenColour(kBackground), kMainPageColour, 30000);
    QCOMPARE(backlight(), QByteArray("1"));
    qInfo("main page after the second tap");

    // Neither tap reached the tile under it; the next one does and switches
    // the light on the bus.
    QCOMPARE(mPeer.frames().size(), framesBefore);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    QTRY_VERIFY_WITH_TIMEOUT(mPeer.frames().size() > framesBefore, 30000);
}

KELVARA_GUI_TEST_MAIN(ScreensaverProgramTest)
#include "tst_screensaverprogram.moc"
