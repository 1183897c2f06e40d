// The program itself: kelvara started in a temporary folder with the demo
// bundles and a relay board on a pseudo-terminal, on a private X screen,
// driven through the X server like a finger on the panel. A tap on a light
// gives the exact relay command on the line, with the bus address from
// config.xml as source byte; the board's status frames turn what the page
// shows. Without bundles and config.xml the program still starts and says
// why in its log.

#include "boardsim.h"
#include "busrig.h"
#include "tempworkdir.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QtTest>

#include <memory>

namespace {

const QString kProgram = QStringLiteral(KELVARA_PROGRAM);
const QString kDemoRun = QStringLiteral(KELVARA_DEMO_RUN_DIR);
// Another address than the demo's, so that the frame proves where it came from.
const uchar kPanelAddress = 0x2C;
const uchar kLightBoard = 0x11;
const uchar kSensorAddress = 0x31;

// Tiles of the demo's main page: 168 x 128 at x = 12 + 176 * column,
// y = 120 + 136 * row; the hall light is tile 0, the bedroom light tile 2.
const QPoint kHallLightTap(96, 184);
const QPoint kHallLightSample(20, 130);
const QPoint kBedroomLightSample(372, 130);
const QRgb kTileOn = qRgb(0x33, 0xFF, 0xCC);
const QRgb kTileOff = qRgb(0x2A, 0x30, 0x38);

bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) < 8 && qAbs(qGreen(a) - qGreen(b)) < 8
        && qAbs(qBlue(a) - qBlue(b)) < 8;
}

// Runs a helper program (xdotool, import); true when it succeeded.
bool runTool(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess p;
    p.start(program, arguments);
    const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit
        && p.exitCode() == 0;
    if (output)
        *output = p.readAllStandardOutput();
    return ok;
}

QByteArray toolOutput(const QString &program, const QStringList &arguments)
{
    QByteArray out;
    return runTool(program, arguments, &out) ? out : QByteArray();
}

QImage screenshot()
{
    return QImage::fromData(toolOutput(QStringLiteral("import"),
                                       {QStringLiteral("-window"), QStringLiteral("root"),
                                        QStringLiteral("png:-")}),
                            "PNG");
}

QRgb pixelAt(const QPoint &p)
{
    const QImage shot = screenshot();
    return shot.isNull() ? 0 : shot.pixel(p);
}

// One run of the program, killed when the object goes.
class Panel
{
public:
    Panel(const QString &folder, const QString &port)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KELVARA_SERIAL_PORT"), port);
        // The program finds none of the platform programs (wpa_cli, dhcpcd,
        // date...): the machine's own are never run by a test.
        env.insert(QStringLiteral("PATH"), mNoPrograms.path());
        env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        // The renderer is the one of the test's screen (tests/support/xvfb-run.sh).
        // Under AddressSanitizer: libxkbcommon, which the X platform loads,
        // copies a string with strndup from a buffer that is not terminated;
        // strict string checks report that read of the system library.
        QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        if (!asan.isEmpty()) {
            asan.replace(QStringLiteral("strict_string_checks=1"), QStringLiteral("strict_string_checks=0"));
            env.insert(QStringLiteral("ASAN_OPTIONS"), asan);
        }
        mProcess.setProcessEnvironment(env);
        mProcess.setWorkingDirectory(folder);
        mProcess.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&mProcess, &QProcess::readyRead,
                         [this] { mOutput += mProcess.readAll(); });
        startBuiltProgram(mProcess, kProgram);
        mProcess.waitForStarted(30000);
    }
    ~Panel()
    {
        mProcess.kill();
        mProcess.waitForFinished(10000);
    }

    bool running() const { return mProcess.state() != QProcess::NotRunning; }
    bool logged(const QString &line) const
    {
        return QString::fromLocal8Bit(mOutput).split(QLatin1Char('\n')).contains(line);
    }
    QString window() const
    {
        return QString::fromLatin1(
                   toolOutput(QStringLiteral("xdotool"),
                           {QStringLiteral("search"), QStringLiteral("--pid"),
                            QString::number(mProcess.processId()), QStringLiteral("--name"),
                            QStringLiteral("^kelvara$")}))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
            .value(0);
    }
    bool tap(const QPoint &p) const
    {
        const QString id = window();
        return !id.isEmpty()
            && runTool(QStringLiteral("xdotool"),
                       {QStringLiteral("mousemove"), QStringLiteral("--window"), id,
                        QString::number(p.x()), QString::number(p.y()), QStringLiteral("click"),
                        QStringLiteral("1")});
    }
    QString output() const { return QString::fromLocal8Bit(mOutput.right(4000)); }

private:
    QTemporaryDir mNoPrograms;
    QProcess mProcess;
    QByteArray mOutput;
};

} // namespace

class PanelProgramTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void tapOnALightSendsItsRelayCommandFromTheConfiguredAddress();
    void boardStatusFramesTurnTheShownState();
    void startsWithoutBundlesOrSettingsAndSaysWhy();

private:
    std::unique_ptr<BoardSimulator> mBoard;
    std::unique_ptr<TempWorkDir> mFolder;
    std::unique_ptr<Panel> mPanel;
};

void PanelProgramTest::initTestCase()
{
    QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
    mBoard = std::make_unique<BoardSimulator>();
    QVERIFY(mBoard->isValid());
    mBoard->addSensor({kSensorAddress, 21.5, 40.0});
    mBoard->start(500);

    mFolder = std::make_unique<TempWorkDir>();
    for (const char *bundle : {"setting.rcc", "images.rcc", "content.rcc"})
        QVERIFY(QFile::copy(kDemoRun + QLatin1Char('/') + QLatin1String(bundle),
                            mFolder->filePath(QLatin1String(bundle))));
    QFile demoConfig(kDemoRun + QStringLiteral("/config.xml"));
    QVERIFY(demoConfig.open(QIODevice::ReadOnly));
    QByteArray config = demoConfig.readAll();
    QVERIFY(config.contains("<deviceid>0x21</deviceid>"));
    config.replace("<deviceid>0x21</deviceid>", "<deviceid>0x2C</deviceid>");
    // With the screensaver off nothing covers the page before the first touch.
    config.replace("<screensave>1</screensave>", "<screensave>0</screensave>");
    QVERIFY(mFolder->writeFile(QStringLiteral("config.xml"), config));
}

void PanelProgramTest::tapOnALightSendsItsRelayCommandFromTheConfiguredAddress()
{
    mPanel = std::make_unique<Panel>(mFolder->path(), mBoard->portName());
    QTRY_VERIFY_WITH_TIMEOUT(
        mPanel->logged(QStringLiteral("qml: creating object_1")) || !mPanel->running(), 60000);
    QVERIFY2(mPanel->logged(QStringLiteral("qml: creating object_1")), qPrintable(mPanel->output()));
    QTRY_VERIFY_WITH_TIMEOUT(near(pixelAt(kHallLightSample), kTileOff), 60000);
    QVERIFY(mBoard->received().isEmpty());

    QVERIFY(mPanel->tap(kHallLightTap));
    QTRY_VERIFY_WITH_TIMEOUT(!mBoard->received().isEmpty(), 30000);
    const QByteArray first = mBoard->received().first();
    QCOMPARE(BoardSimulator::hex(first),
             BoardSimulator::hex(BusPeer::statusFrame(kPanelAddress, kLightBoard, 0x01, 0x01, 0, 1)));
    QCOMPARE(decodeRelayCommand(first), relayCommand(kPanelAddress, kLightBoard, 0x01, 0x01));
    QTRY_VERIFY_WITH_TIMEOUT(near(pixelAt(kHallLightSample), kTileOn), 60000);
    QCOMPARE(mBoard->relays(kLightBoard), uchar(0x01));
    QVERIFY(mPanel->running());
}

void PanelProgramTest::boardStatusFramesTurnTheShownState()
{
    QVERIFY(mPanel);
    const int sent = mBoard->received().size();
    QVERIFY(near(pixelAt(kBedroomLightSample), kTileOff));

    // Someone switches the bedroom light (relay 3 of the board) at the wall.
    mBoard->switchRelays(kLightBoard, 0x04, 0x04);
    QTRY_VERIFY_WITH_TIMEOUT(near(pixelAt(kBedroomLightSample), kTileOn), 60000);
    mBoard->switchRelays(kLightBoard, 0x04, 0x00);
    QTRY_VERIFY_WITH_TIMEOUT(near(pixelAt(kBedroomLightSample), kTileOff), 60000);
    // The hall light's relay stayed on all along, and so did its tile.
    QVERIFY(near(pixelAt(kHallLightSample), kTileOn));
    QCOMPARE(mBoard->received().size(), sent);
    mPanel.reset();
}

void PanelProgramTest::startsWithoutBundlesOrSettingsAndSaysWhy()
{
    TempWorkDir empty;
    Panel panel(empty.path(), mBoard->portName());
    const QString mainPageError = QStringLiteral(
        "qml: Error loading component: qrc:/Spagemain.qml:-1 No such file or directory");
    QTRY_VERIFY_WITH_TIMEOUT(panel.logged(mainPageError) || !panel.running(), 60000);
    QVERIFY2(panel.logged(mainPageError), qPrintable(panel.output()));
    QVERIFY(panel.logged(QStringLiteral("Error opening file...config.xml")));
    QVERIFY(panel.logged(QStringLiteral(
        "qml: no list model CtrlItemList: qrc:/CtrlItemList.qml:-1 No such file or directory")));
    QVERIFY(panel.logged(QStringLiteral("fontFamilies.size()  1")));

    QTRY_VERIFY_WITH_TIMEOUT(!panel.window().isEmpty(), 30000);
    const QString geometry = QString::fromLatin1(toolOutput(
        QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), panel.window()}));
    QVERIFY2(geometry.contains(QStringLiteral("Geometry: 720x720")), qPrintable(geometry));
    QVERIFY(panel.running());
    QVERIFY(!QFile::exists(empty.filePath(QStringLiteral("config.xml"))));
}

KELVARA_TEST_MAIN(PanelProgramTest)
#include "tst_panelprogram.moc"
