// The pairing QR image: its shape and colours, its text as a real decoder
// (zbarimg) reads it, its module matrix against the qrencode program with
// the same parameters (version 2 at least, level L, 8-bit, case kept, no
// quiet zone), and ShowImage's rule of one new image per new address or
// device id, with
// the image served to QML as "image://CodeImg". ShowImage reads the address
// that the Wi-Fi manager's last status query left; the manager here polls
// only when the test says so.

#include "core/readwriteconfig.h"
#include "fakeprograms.h"
#include "logcapture.h"
#include "network/panelinfo.h"
#include "network/qtenetworkmanager.h"
#include "qrdecode.h"
#include "tempworkdir.h"
#include "testmain.h"
#include "ui/imageprovider.h"
#include "ui/showimage.h"

#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QtTest>

#include <memory>

namespace {

const QRgb kWhite = 0xFFFFFFFFu;
const QRgb kBlack = 0xFF000000u;

// Long enough that only the test drives ShowImage's poll.
const int kNoPollMs = 24 * 3600 * 1000;
// A pairing image that polls often, for the test of what its poll runs.
const int kQuickPollMs = 10;

QByteArray statusAnswer(const QString &state, const QString &ip)
{
    QByteArray answer = "bssid=c8:3a:35:12:34:56\nssid=Office\nid=0\n";
    if (!state.isEmpty())
        answer += "wpa_state=" + state.toUtf8() + '\n';
    if (!ip.isEmpty())
        answer += "ip_address=" + ip.toUtf8() + '\n';
    answer += "address=02:00:00:00:00:aa\n";
    return answer;
}

QString panelInfoText(const QString &ip)
{
    PanelInfo info;
    info.ip = ip;
    info.deviceId = QStringLiteral("0200000000aa");
    return QString::fromUtf8(info.toJson());
}

// The module matrix that the qrencode program prints for the text, rows of
// '1' (black) and '0' (white); empty when it can't run.
QStringList qrencodeMatrix(const QString &text)
{
    QProcess process;
    process.start(QStringLiteral("qrencode"),
                  {"-v", "2", "-l", "L", "-m", "0", "-t", "ASCII", "-o", "-", text});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QStringList rows;
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        QString row;
        for (int i = 0; i + 1 < line.size(); i += 2)
            row += line.at(i) == '#' ? '1' : '0';
        rows << row;
    }
    return rows;
}

// The matrix of the image, read at the centre of every module of a code of
// `modules` modules per side.
QStringList imageMatrix(const QImage &image, int modules)
{
    QStringList rows;
    for (int y = 0; y < modules; ++y) {
        QString row;
        for (int x = 0; x < modules; ++x) {
            const int px = int((x + 0.5) * image.width() / modules);
            const int py = int((y + 0.5) * image.height() / modules);
            row += image.pixel(px, py) == kBlack ? '1' : '0';
        }
        rows << row;
    }
    return rows;
}

// The 7 x 7 finder pattern: black ring, white ring, black 3 x 3 centre.
bool finderPatternAt(const QStringList &matrix, int left, int top)
{
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
            const int ring = qMin(qMin(x, y), qMin(6 - x, 6 - y));
            const QChar expected = ring == 1 ? '0' : '1';
            const QString row = matrix.value(top + y);
            if (left + x >= row.size() || row.at(left + x) != expected)
                return false;
        }
    }
    return true;
}

} // namespace

class QrCodeTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void imageIsTwoHundredPixelsBlackAndWhiteWithThreeFinderPatterns();
    void decodedImageGivesExactlyTheText_data();
    void decodedImageGivesExactlyTheText();
    void modulesEqualQrencodeWithVersionTwoLevelLEightBit_data();
    void modulesEqualQrencodeWithVersionTwoLevelLEightBit();
    void emptyTextGivesNoImage();

    void firstPollMakesTheImageOfThePanelInfo();
    void sameAddressMakesNoImageAndNewAddressMakesOne();
    void completedStatePollsOnlyOnChange();
    void imageIsServedToQmlAsCodeImg();
    void pollRunsNoProgramOnTheGuiThreadAndFollowsTheWifiPoll();
    void panelWithoutALinkGetsItsIdIntoTheCode();

private:
    // The manager's status query, as its poll runs it, without the signal.
    void readStatus() { mManager->doGetWiFiStatus(); }
    // One poll step of the manager (the test's own when null) in its own
    // thread, as its timer runs it; returns once its state signal has
    // reached ShowImage.
    void wifiPoll(QTENetworkManager *manager = nullptr);

    TempWorkDir mWork;
    FakePrograms mFakes;
    std::unique_ptr<LogCapture> mLog;
    std::unique_ptr<QQmlEngine> mEngine;
    ShowImage *mShow = nullptr;
    // Never freed: its thread runs until the process ends.
    QTENetworkManager *mManager = nullptr;
};

void QrCodeTest::initTestCase()
{
    mLog = std::make_unique<LogCapture>();
    QVERIFY(mWork.writeDemoConfig());
    ReadWriteConfig::GetInstance("config.xml");
    mFakes.install({"wpa_cli"});
    mFakes.answer("wpa_cli", "-iwlan0 status", statusAnswer("COMPLETED", "192.168.1.20"));
    QTENetworkManager::Options options;
    options.pollIntervalMs = 0;
    mManager = new QTENetworkManager(options);
}

void QrCodeTest::wifiPoll(QTENetworkManager *manager)
{
    QMetaObject::invokeMethod(manager ? manager : mManager, "refreshWifiStatus",
                              Qt::BlockingQueuedConnection);
    // The signal is queued to this thread.
    QCoreApplication::processEvents();
}

void QrCodeTest::cleanupTestCase()
{
    // The engine's heap (with ShowImage and its provider) goes before the
    // process's leak check.
    mShow = nullptr;
    mEngine.reset();
}

void QrCodeTest::imageIsTwoHundredPixelsBlackAndWhiteWithThreeFinderPatterns()
{
    const QString text = panelInfoText("192.168.1.20");
    const QImage image = ShowImage::createQRCode(text);
    QCOMPARE(image.size(), QSize(200, 200));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (pixel != kWhite && pixel != kBlack)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3").arg(x).arg(y).arg(pixel, 0, 16)));
        }
    }
    const int modules = qrencodeMatrix(text).size();
    QVERIFY(modules >= 25);
    const QStringList matrix = imageMatrix(image, modules);
    QVERIFY(finderPatternAt(matrix, 0, 0));
    QVERIFY(finderPatternAt(matrix, modules - 7, 0));
    QVERIFY(finderPatternAt(matrix, 0, modules - 7));
    QVERIFY(!finderPatternAt(matrix, modules - 7, modules - 7));
    // No quiet zone: the code's dark modules touch the image's edges.
    QCOMPARE(image.pixel(0, 0), kBlack);
    QCOMPARE(image.pixel(199, 199) == kBlack || image.pixel(199, 0) == kBlack, true);
}

void QrCodeTest::decodedImageGivesExactlyTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("panel info") << panelInfoText("192.168.1.20");
    QTest::newRow("empty address") << panelInfoText("");
    QTest::newRow("lower-case letters kept") << QStringLiteral("abc-def_ghi {\"x\":true}");
    // Version 9, 53 modules: 200 pixels hold under 4 pixels a module.
    QTest::newRow("53 modules") << QString(200, QLatin1Char('k'));
}

void QrCodeTest::decodedImageGivesExactlyTheText()
{
    QFETCH(QString, text);
    const QImage image = ShowImage::createQRCode(text);
    QCOMPARE(image.width(), 200);
    QString error;
    const QString decoded = readQrCode(image, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(decoded, text);
}

void QrCodeTest::modulesEqualQrencodeWithVersionTwoLevelLEightBit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("modules");
    // One character fits version 1; the smallest version here is 2.
    QTest::newRow("one character") << QStringLiteral("a") << 25;
    QTest::newRow("panel info") << panelInfoText("10.0.0.5") << 0;
    QTest::newRow("mixed case") << QStringLiteral("Office_1 ABC abc") << 25;
    QTest::newRow("53 modules") << QString(200, QLatin1Char('k')) << 53;
}

void QrCodeTest::modulesEqualQrencodeWithVersionTwoLevelLEightBit()
{
    QFETCH(QString, text);
    QFETCH(int, modules);
    const QStringList expected = qrencodeMatrix(text);
    QVERIFY2(!expected.isEmpty(), "qrencode did not run");
    if (modules > 0)
        QCOMPARE(expected.size(), modules);
    const QImage image = ShowImage::createQRCode(text);
    QCOMPARE(image.size(), QSize(200, 200));
    QCOMPARE(imageMatrix(image, expected.size()), expected);
}

void QrCodeTest::emptyTextGivesNoImage()
{
    QVERIFY(ShowImage::createQRCode(QString()).isNull());
}

void QrCodeTest::firstPollMakesTheImageOfThePanelInfo()
{
    mEngine = std::make_unique<QQmlEngine>();
    mShow = new ShowImage(mEngine.get(), kNoPollMs, mManager);
    mShow->publish(mEngine.get());
    QVERIFY(mShow->provider()->image().isNull());

    readStatus();
    mShow->doGetIP();
    QVERIFY(mLog->contains("ip = 192.168.1.20, localAddress = 127.0.0.1"));
    const QString json = panelInfoText("192.168.1.20");
    QVERIFY(mLog->contains("strJson = " + json));
    QString error;
    QCOMPARE(readQrCode(mShow->provider()->image(), &error), json);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void QrCodeTest::sameAddressMakesNoImageAndNewAddressMakesOne()
{
    QVERIFY(mShow);
    mLog->clear();
    const QImage before = mShow->provider()->image();
    mShow->doGetIP();
    mShow->doGetIP();
    QCOMPARE(mLog->lines().filter("strJson = ").size(), 0);
    QCOMPARE(mShow->provider()->image(), before);

    mFakes.answer("wpa_cli", "-iwlan0 status", statusAnswer("COMPLETED", "172.16.4.9"));
    readStatus();
    mShow->doGetIP();
    mShow->doGetIP();
    QCOMPARE(mLog->lines().filter("strJson = ").size(), 1);
    QVERIFY(mLog->contains("ip = 172.16.4.9, localAddress = 192.168.1.20"));
    QString error;
    QCOMPARE(readQrCode(mShow->provider()->image(), &error), panelInfoText("172.16.4.9"));
}

void QrCodeTest::completedStatePollsOnlyOnChange()
{
    QVERIFY(mShow);
    mFakes.answer("wpa_cli", "-iwlan0 status", statusAnswer("COMPLETED", "172.16.4.9"));
    wifiPoll();
    mLog->clear();

    // A repeated "COMPLETED" does not poll: the new address stays unseen.
    mFakes.answer("wpa_cli", "-iwlan0 status", statusAnswer("COMPLETED", "10.1.2.3"));
    wifiPoll();
    QVERIFY(!mLog->containsText("ip = 10.1.2.3"));

    mFakes.answer("wpa_cli", "-iwlan0 status", statusAnswer("DISCONNECTED", "10.1.2.3"));
    wifiPoll();
    QVERIFY(mLog->contains("ShowImage: networkStatus = COMPLETED, isOnline = DISCONNECTED"));
    QVERIFY(!mLog->containsText("ip = 10.1.2.3"));

    mFakes.answer("wpa_cli", "-iwlan0 status", statusAnswer("COMPLETED", "10.1.2.3"));
    wifiPoll();
    QVERIFY(mLog->contains("ShowImage: networkStatus = DISCONNECTED, isOnline = COMPLETED"));
    QCOMPARE(mLog->count("ip = 10.1.2.3, localAddress = 172.16.4.9"), 1);
}

void QrCodeTest::imageIsServedToQmlAsCodeImg()
{
    QVERIFY(mEngine);
    QCOMPARE(mEngine->rootContext()->contextProperty("CodeImage").value<QObject *>(),
             static_cast<QObject *>(mShow));
    QQmlComponent component(mEngine.get());
    component.setData("import QtQuick 2.12\n"
                      "Image { source: \"image://CodeImg/any\"; cache: false }\n",
                      QUrl());
    std::unique_ptr<QObject> item(component.create());
    QVERIFY2(item, qPrintable(component.errorString()));
    QTRY_COMPARE(item->property("status").toInt(), 1); // Image.Ready
    QCOMPARE(item->property("sourceSize").toSize(), QSize(200, 200));
    // Any id gives the same image.
    QQuickImageProvider *provider =
        static_cast<QQuickImageProvider *>(mEngine->imageProvider("CodeImg"));
    QSize size;
    QCOMPARE(provider->requestImage("other", &size, QSize(50, 50)), mShow->provider()->image());
    QCOMPARE(size, QSize(200, 200));
}

// The pairing image's poll runs on the GUI thread every 2000 ms: it starts
// no program there (a wpa_cli run would stall the touch screen), and still a
// new address that the manager's poll reads rebuilds the image within it.
void QrCodeTest::pollRunsNoProgramOnTheGuiThreadAndFollowsTheWifiPoll()
{
    QQmlEngine engine;
    auto *show = new ShowImage(&engine, kQuickPollMs, mManager);
    show->publish(&engine);
    mFakes.answer("wpa_cli", "-iwlan0 status", statusAnswer("COMPLETED", "10.20.30.40"));
    wifiPoll();
    mFakes.clearCalls();

    // The state stays "COMPLETED": only the image's own poll sees the change.
    mFakes.answer("wpa_cli", "-iwlan0 status", statusAnswer("COMPLETED", "10.20.30.41"));
    wifiPoll();
    const QString json = panelInfoText("10.20.30.41");
    QTRY_VERIFY(mLog->contains("strJson = " + json));
    QString error;
    QCOMPARE(readQrCode(show->provider()->image(), &error), json);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    QCOMPARE(mFakes.argvs("wpa_cli").size(), 1); // the manager's, in its own thread
    QCOMPARE(mFakes.mainThreadStarts(), QStringList());
}

// The first image comes before the Wi-Fi manager's first status. A panel
// without a link has no address then or later, but its status brings the
// device id, and the code must carry it, still without a wpa_cli run on the
// GUI thread.
void QrCodeTest::panelWithoutALinkGetsItsIdIntoTheCode()
{
    QTENetworkManager::Options options;
    options.pollIntervalMs = 0;
    // One that has read no status yet; never freed, as the first.
    auto *manager = new QTENetworkManager(options);
    QQmlEngine engine;
    auto *show = new ShowImage(&engine, kNoPollMs, manager);
    show->publish(&engine);
    mFakes.clearCalls();

    show->doGetIP();
    QString error;
    QCOMPARE(readQrCode(show->provider()->image(), &error), QString::fromUtf8(PanelInfo().toJson()));

    mFakes.answer("wpa_cli", "-iwlan0 status", statusAnswer("DISCONNECTED", ""));
    wifiPoll(manager);
    show->doGetIP();
    QCOMPARE(readQrCode(show->provider()->image(), &error), panelInfoText(""));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(mFakes.mainThreadStarts(), QStringList());
}

KELVARA_GUI_TEST_MAIN(QrCodeTest)
#include "tst_qrcode.moc"
