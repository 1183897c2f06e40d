/*
 * Pads the image, saves it as a temporary PNG and returns what the zbarimg program prints for it.
 */
#include "qrdecode.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

QString readQrCode(const QImage &code, QString *error)
{
    if (code.isNull()) {
        *error = QStringLiteral("no image to decode");
        return {};
    }
    // An image 100 wide gets the minimum of 40 on each side, one 720 wide gets 180.
    const int border = qMax(40, code.width() / 4);
    QImage padded(code.width() + 2 * border, code.height() + 2 * border, QImage::Format_RGB32);
    padded.fill(Qt::white);
    // The painter is a temporary, so it has finished with padded before the save below.
    QPainter(&padded).drawImage(border, border, code);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("code.png"));
    if (!padded.save(file)) {
        *error = QStringLiteral("cannot write ") + file;
        return {};
    }
    QProcess process;
    process.start(QStringLiteral("zbarimg"), {"--raw", "-q", "-Sdisable", "-Sqrcode.enable", file});
    // Also false when the program can't be started.
    if (!process.waitForFinished(60000)) {
        *error = QStringLiteral("zbarimg did not run");
        return {};
    }
    QByteArray out = process.readAllStandardOutput();
    if (out.endsWith('\n'))
        out.chop(1);
    if (process.exitCode() != 0)
        *error = QStringLiteral("zbarimg exit code %1").arg(process.exitCode());
    return QString::fromUtf8(out);
}
