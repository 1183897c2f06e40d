#ifndef IMAGEPROVIDER_H
#define IMAGEPROVIDER_H

// Serves the pairing QR image to QML as "image://CodeImg/...": the same
// image for any id, at its own size (200 x 200), never scaled to a requested
// size. A null image until the first code is made.
//
// Threads: ShowImage hands new images over in the GUI thread; the engine may
// ask from its image reader thread when a page loads the image
// asynchronously, so the image is kept under a lock.

#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>

class ImageProvider : public QQuickImageProvider
{
public:
    ImageProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
    QPixmap requestPixmap(const QString &id, QSize *size, const QSize &requestedSize) override;

    void setImage(const QImage &image);
    QImage image() const;

private:
    mutable QMutex mLock;
    QImage mImage;
};

#endif // IMAGEPROVIDER_H
