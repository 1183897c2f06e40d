/*
 * Hands out the current image, which setImage replaces and both request functions read through
 * image().
 */
#include "ui/imageprovider.h"

#include <QMutexLocker>
#include <QPixmap>

ImageProvider::ImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage ImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    Q_UNUSED(id)
    Q_UNUSED(requestedSize)
    const QImage current = image();
    // The size comes from the copy being returned, so the two agree even if setImage runs
    // meanwhile.
    if (size != nullptr)
        *size = current.size();
    return current;
}

QPixmap ImageProvider::requestPixmap(const QString &id, QSize *size, const QSize &requestedSize)
{
    return QPixmap::fromImage(requestImage(id, size, requestedSize));
}

void ImageProvider::setImage(const QImage &image)
{
    QMutexLocker locker(&mLock);
    mImage = image;
}

QImage ImageProvider::image() const
{
    // The copy is made before the lock is released.
    QMutexLocker locker(&mLock);
    return mImage;
}
