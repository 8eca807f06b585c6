#include "TVKScreenGrabberImage.h"

#include "ICLoggerModel.h"
#include "platform/ScreenSource.h"

#include <climits>
#include <cstdlib>
#include <cstring>

TVKScreenGrabberImage::TVKScreenGrabberImage(int id, TimestampCallback callback, void *context)
    : TVKScreenGrabberDataBase(id), mvCallback(callback), mvCallbackContext(context)
{
    mpSetProperties(0, 0, QImage::Format_RGB32);
}

TVKScreenGrabberImage::~TVKScreenGrabberImage()
{
    mfReleaseBuffer();
}

void TVKScreenGrabberImage::mfReleaseBuffer()
{
    if (mvAdopted)
        mvAdopted.reset();
    else
        std::free(mvBuffer);
    mvBuffer = nullptr;
}

void TVKScreenGrabberImage::mpAdoptBuffer(std::unique_ptr<platform::ScreenBuffer> buffer, bool keepPixels)
{
    if (!buffer || !buffer->data() || buffer->size() < mvCapacity)
        return;
    if (keepPixels && mvBuffer && mvSize > 0)
        std::memcpy(buffer->data(), mvBuffer, static_cast<size_t>(mvSize));
    mfReleaseBuffer();
    mvBuffer = buffer->data();
    mvCapacity = static_cast<int>(qMin<qint64>(buffer->size(), INT_MAX));
    mvAdopted = std::move(buffer);
}

bool TVKScreenGrabberImage::mpSetProperties(int width, int height, QImage::Format format)
{
    if (width == mvWidth && height == mvHeight && format == mvFormat)
        return true;
    if (width < 0 || height < 0) {
        gfLog(gLogError, QStringLiteral("[TVKScreenGrabberImage::mpSetProperties] Invalid image size %1x%2.")
                             .arg(width)
                             .arg(height));
        return false;
    }

    int bytesPerPixel = mvBytesPerPixel;
    int bytesPerLine = mvBytesPerLine;
    qint64 size = 0;
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32) {
        bytesPerPixel = 4;
        bytesPerLine = width * 4;
        size = qint64(bytesPerLine) * height;
    } else if (format == QImage::Format_RGB888) {
        bytesPerPixel = 3;
        bytesPerLine = (width * 3 + 3) & ~3;
        size = qint64(bytesPerLine) * height;
    } else {
        gfLog(gLogError,
              QStringLiteral("Unhandled image format %1 in TVKScreenGrabberImage::mpSetProperties.")
                  .arg(int(format)));
    }

    if (size > mvCapacity) {
        // Allocate before letting go of the old buffer, so a failure leaves the image intact.
        void *buffer = size <= INT_MAX ? std::calloc(static_cast<size_t>(size), 1) : nullptr;
        if (!buffer) {
            gfLog(gLogError, QStringLiteral("Could not allocate %1 bytes for image with format %2:%3:%4.")
                                 .arg(size)
                                 .arg(width)
                                 .arg(height)
                                 .arg(bytesPerPixel));
            return false;
        }
        mfReleaseBuffer();
        mvBuffer = static_cast<uchar *>(buffer);
        mvCapacity = static_cast<int>(size);
    }
    mvSize = static_cast<int>(size);
    mvBytesPerPixel = bytesPerPixel;
    mvBytesPerLine = bytesPerLine;
    mvWidth = width;
    mvHeight = height;
    mvFormat = format;
    return true;
}

void TVKScreenGrabberImage::mpClear()
{
    if (mvBuffer)
        std::memset(mvBuffer, 0, static_cast<size_t>(mvCapacity));
}

void TVKScreenGrabberImage::mpUpdateTimestamp()
{
    mvTimestamp = mvCallback ? mvCallback(mvCallbackContext) : 0;
}

QImage TVKScreenGrabberImage::mpToQImage() const
{
    QImage image(mvWidth, mvHeight, mvFormat);
    const qint64 bytes = image.sizeInBytes();
    if (mvBuffer && bytes > 0 && mvCapacity >= bytes)
        std::memcpy(image.bits(), mvBuffer, static_cast<size_t>(bytes));
    return image;
}
