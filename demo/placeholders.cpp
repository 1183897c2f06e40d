// Draws the placeholder images, one PNG per line of the image list, twice:
// in the demo's look (demolook.h) for the demo panel, and filled with the
// name's own colour (placeholder.h) and labelled with the name for the
// tests, which tell by one pixel which image a page shows.
//
//     kelvara_placeholders <image list> <demo folder> <test folder>

#include "demolook.h"
#include "placeholder.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>

namespace {

const int kDefaultSide = 100;
// Large images carry a small label in a corner, so that what a page draws
// over them stays readable.
const int kLargeSide = 200;

bool drawTestImage(const QString &name, int width, int height, const QString &path)
{
    QImage image(width, height, QImage::Format_ARGB32);
    const QColor colour = placeholderColor(name);
    image.fill(colour);

    QString label = name;
    label.remove(QRegularExpression(QStringLiteral("^private_")));
    label.remove(QRegularExpression(QStringLiteral("\\.png$")));

    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(colour.lightness() > 140 ? Qt::black : Qt::white);
    const bool large = width >= kLargeSide && height >= kLargeSide;
    // The label stays inside the middle half (or, on large images, inside
    // the bottom-right quarter), so the rest is the plain colour.
    const QRect box = large ? QRect(width * 3 / 4, height * 7 / 8, width / 4 - 4, height / 8 - 4)
                            : QRect(width / 4, height / 4, width / 2, height / 2);
    QFont font;
    for (int size = qMin(box.height(), 28); size >= 6; --size) {
        font.setPixelSize(size);
        const QFontMetrics metrics(font);
        if (metrics.horizontalAdvance(label) <= box.width() && metrics.height() <= box.height())
            break;
    }
    if (box.height() >= 6) {
        painter.setFont(font);
        painter.drawText(box, Qt::AlignCenter | Qt::TextDontClip, label);
    }
    painter.end();
    return image.save(path, "PNG");
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <image list> <demo folder> <test folder>\n", argv[0]);
        return 2;
    }
    QFile list(QString::fromLocal8Bit(argv[1]));
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir demo(QString::fromLocal8Bit(argv[2]));
    const QDir test(QString::fromLocal8Bit(argv[3]));
    QDir().mkpath(demo.path());
    QDir().mkpath(test.path());

    // "name" or "name WxH"; names may hold blanks.
    const QRegularExpression line(QStringLiteral("^(private_[^/\\\\]+\\.png)(?:\\s+(\\d+)x(\\d+))?$"));
    QTextStream in(&list);
    int number = 0;
    int made = 0;
    while (!in.atEnd()) {
        const QString text = in.readLine().trimmed();
        ++number;
        if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;
        const QRegularExpressionMatch m = line.match(text);
        const int width = m.hasMatch() && !m.captured(2).isEmpty() ? m.captured(2).toInt() : kDefaultSide;
        const int height = m.hasMatch() && !m.captured(3).isEmpty() ? m.captured(3).toInt() : kDefaultSide;
        if (!m.hasMatch() || width < 1 || height < 1 || width > 4096 || height > 4096) {
            std::fprintf(stderr, "%s:%d: not an image name with an optional size: %s\n", argv[1],
                         number, qPrintable(text));
            return 1;
        }
        const QString name = m.captured(1);
        if (!demoLookImage(name, width, height).save(demo.filePath(name), "PNG")
            || !drawTestImage(name, width, height, test.filePath(name))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            return 1;
        }
        ++made;
    }
    std::printf("%d placeholder images in %s and %s\n", made, qPrintable(demo.path()),
                qPrintable(test.path()));
    return 0;
}
