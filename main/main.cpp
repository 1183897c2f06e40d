// The panel program's start-up. The order of the steps matters: the settings
// give the device layer its bus address and season before any device is
// built, the timer engine's first controller creates the panel's singletons,
// ItemState is registered before any QML document exists, and main.qml hands
// the bundles' home to the device layer while it loads.

#include "bus/commanager.h"
#include "core/changeitemstate.h"
#include "core/clockandtimer.h"
#include "core/readwriteconfig.h"
#include "ui/eventpress.h"
#include "ui/showimage.h"

#include <QByteArray>
#include <QDebug>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QSslError>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QResource>
#include <QUrl>

namespace {

// The resource bundles, registered from the working directory in this order.
const char *const kBundles[] = {"setting.rcc", "images.rcc", "content.rcc"};
const char *const kConfigFile = "config.xml";
const char *const kIconFont = ":/Font/fontawesome-webfont.ttf";
const char *const kMainDocument = "qrc:/main.qml";
// The settings the program takes from outside, for the demo and the tests
// (a panel sets none of them): another serial device than "/dev/ttyS2" (a
// pseudo-terminal), another backlight node than "/sys/class/aml_bl/power"
// (a plain file) and a shorter screensaver spell than 30 s (milliseconds).
const char *const kSerialPortVariable = "KELVARA_SERIAL_PORT";
const char *const kBacklightVariable = "KELVARA_BACKLIGHT";
const char *const kScreenSaveVariable = "KELVARA_SCREENSAVE_MS";

ScreenSaveOptions screenSaveOptions()
{
    ScreenSaveOptions options;
    const QByteArray backlight = qgetenv(kBacklightVariable);
    if (!backlight.isEmpty())
        options.backlightPath = QString::fromLocal8Bit(backlight);
    bool ok = false;
    const int spell = qEnvironmentVariableIntValue(kScreenSaveVariable, &ok);
    if (ok && spell > 0)
        options.timeoutMs = spell;
    return options;
}

// Every QNetworkAccessManager registers these types with their converters
// as it is made, and two are made at once during start-up: the cloud
// client's in this thread and the sound cache's, which loads the key click
// in a thread of its own. Registered here, before any thread, neither of
// them registers a converter a second time.
void registerSharedTypes()
{
    qRegisterMetaType<QList<QSslError>>();
    qRegisterMetaType<QList<QPair<QByteArray, QByteArray>>>();
}

} // namespace

int main(int argc, char *argv[])
{
    registerSharedTypes();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QGuiApplication app(argc, argv);

    // Missing bundles are not reported here: the window then logs the
    // models and the main page it cannot load.
    for (const char *bundle : kBundles)
        QResource::registerResource(QString::fromLatin1(bundle));

    ReadWriteConfig *config = ReadWriteConfig::GetInstance(QString::fromLatin1(kConfigFile));
    config->getLocalScreenSave();
    config->getSeason();
    config->getDeviceID();

    const QByteArray port = qgetenv(kSerialPortVariable);
    if (!port.isEmpty())
        comManager::GetInstance()->setPortName(QString::fromLocal8Bit(port));

    ClockAndTimer::GetInstance()->start();

    const int fontId = QFontDatabase::addApplicationFont(QString::fromLatin1(kIconFont));
    qDebug() << "fontFamilies.size() " << QFontDatabase::applicationFontFamilies(fontId).size();

    ChangeItemState::registerQmlType();

    // The input filter sees the events of every window; it creates the
    // screensaver with its clock and code windows before the main engine.
    app.installEventFilter(new eventpress(screenSaveOptions()));

    QQmlApplicationEngine engine;
    engine.load(QUrl(QString::fromLatin1(kMainDocument)));

    // The pairing image, published after main.qml has loaded: context
    // property "CodeImage" and image provider "CodeImg". Never freed.
    (new ShowImage())->publish(&engine);

    return app.exec();
}
