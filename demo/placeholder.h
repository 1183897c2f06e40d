#ifndef PLACEHOLDER_H
#define PLACEHOLDER_H

// The colour of the demo's placeholder image of a name. Each image is filled
// with its own colour, so a picture or a test that samples one pixel tells
// which image is shown; the label is drawn in the middle, and a margin of a
// quarter of the width and the height stays the plain colour.

#include <QColor>
#include <QString>

inline QColor placeholderColor(const QString &name)
{
    // FNV-1a over the name's UTF-8 bytes.
    quint32 hash = 2166136261u;
    for (const char c : name.toUtf8()) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    const int hue = int(hash % 360);
    const int saturation = 150 + int((hash >> 9) % 90);
    const int value = 120 + int((hash >> 17) % 100);
    return QColor::fromHsv(hue, saturation, value);
}

#endif // PLACEHOLDER_H
