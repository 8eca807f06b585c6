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

namespace {

// Bytes per pixel and per line of a format; an unknown format gets none.
struct Layout
{
    bool known = false;
    int bytesPerPixel = 0;
    int bytesPerLine = 0;
    qint64 size = 0;
};

Layout layoutOf(int width, int height, QImage::Format format)
{
    Layout layout;
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32) {
        layout = {true, 4, width * 4, 0};
    } else if (format == QImage::Format_RGB888) {
        layout = {true, 3, (width * 3 + 3) & ~3, 0};
    } else {
        return layout;
    }
    layout.size = qint64(layout.bytesPerLine) * height;
    return layout;
}

bool validSize(int width, int height, const char *operation)
{
    if (width >= 0 && height >= 0)
        return true;
    gfLog(gLogError, QStringLiteral("[TVKScreenGrabberImage::%1] Invalid image size %2x%3.")
                         .arg(QLatin1String(operation))
                         .arg(width)
                         .arg(height));
    return false;
}

} // namespace

bool TVKScreenGrabberImage::mfGrow(qint64 size, int width, int height, int bytesPerPixel, bool keepPixels)
{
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
    if (keepPixels && mvBuffer && mvSize > 0)
        std::memcpy(buffer, mvBuffer, static_cast<size_t>(mvSize));
    mfReleaseBuffer();
    mvBuffer = static_cast<uchar *>(buffer);
    mvCapacity = static_cast<int>(size);
    return true;
}

bool TVKScreenGrabberImage::mpReserve(int width, int height, QImage::Format format)
{
    if (!validSize(width, height, "mpReserve"))
        return false;
    const Layout layout = layoutOf(width, height, format);
    return layout.size <= mvCapacity || mfGrow(layout.size, width, height, layout.bytesPerPixel, true);
}

bool TVKScreenGrabberImage::mpSetProperties(int width, int height, QImage::Format format)
{
    if (width == mvWidth && height == mvHeight && format == mvFormat)
        return true;
    if (!validSize(width, height, "mpSetProperties"))
        return false;

    Layout layout = layoutOf(width, height, format);
    if (!layout.known) {
        gfLog(gLogError,
              QStringLiteral("Unhandled image format %1 in TVKScreenGrabberImage::mpSetProperties.")
                  .arg(int(format)));
        layout.bytesPerPixel = mvBytesPerPixel;
        layout.bytesPerLine = mvBytesPerLine;
    }
    const int bytesPerPixel = layout.bytesPerPixel;
    const int bytesPerLine = layout.bytesPerLine;
    const qint64 size = layout.size;

    if (size > mvCapacity && !mfGrow(size, width, height, bytesPerPixel, false))
        return false;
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
