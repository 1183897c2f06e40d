#ifndef QRDECODE_H
#define QRDECODE_H

// Reads a QR code image the way a phone would: with zbarimg (zbar-tools).
// The panel's code has no quiet zone of its own, so the image is padded
// with a white border first (40 pixels, or a quarter of its width when that
// is more: at least four modules of any code the panel shows).

#include <QString>

class QImage;

// The text zbarimg reads from the image, without the line end; "" with
// *error set when it reads nothing or can't run.
QString readQrCode(const QImage &code, QString *error);

#endif // QRDECODE_H
