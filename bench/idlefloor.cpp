// The floor that bench/idle.sh measures beside the panel: a bare Qt Quick
// page (idlefloor.qml) in a program that does nothing else.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine(QUrl(QStringLiteral("qrc:/idlefloor.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
