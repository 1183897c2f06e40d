#ifndef DEMOLOOK_H
#define DEMOLOOK_H

// The demo's look of an image the compiled-in pages name: dark backgrounds
// and panels, buttons as rounded shapes with their label or an icon, the
// pressed variant in the one accent colour, disabled ones greyed, digits,
// week days and signal bars as what they show. Every image keeps its name's
// size; a name the look does not know is drawn as a plain button with its
// name as the label.

#include <QImage>
#include <QString>

QImage demoLookImage(const QString &fileName, int width, int height);

#endif // DEMOLOOK_H
