#pragma once

#include "TVKScreenGrabberDataBase.h"

#include <QImage>
#include <QSize>

#include <memory>

namespace platform {
class ScreenBuffer;
}

// A raw image that capture code writes directly. Rows lie top to bottom, bytes-per-line apart;
// 4-byte pixels are blue, green, red, alpha in memory; RGB888 rows are padded to 4 bytes.
// Only the thread currently working on a frame touches the pixels.
class TVKScreenGrabberImage : public TVKScreenGrabberDataBase
{
public:
    using TimestampCallback = qint64 (*)(void *context);

    explicit TVKScreenGrabberImage(int id, TimestampCallback callback = nullptr, void *context = nullptr);
    ~TVKScreenGrabberImage() override;

    // Sets geometry and format, growing the buffer when needed (a new buffer is zero-filled; a
    // large-enough buffer is kept as it is). On a failed allocation answers false and leaves the
    // image exactly as it was. An unknown format is logged and taken with size 0.
    bool mpSetProperties(int width, int height, QImage::Format format);
    // Makes room for an image of that geometry without changing this one: when the buffer is too
    // small, a new one (zero-filled) receives the bytes in use. False on a failed allocation or an
    // invalid size, the image then left as it was.
    bool mpReserve(int width, int height, QImage::Format format);
    // Zeroes the whole buffer.
    void mpClear();
    // Moves the pixels into memory a screen source made, so that its grabs need no copy: the
    // buffer must hold at least the current capacity; the bytes in use are copied over unless the
    // caller is about to overwrite them all (keepPixels false). The image keeps it until a larger
    // one is needed. A null buffer changes nothing.
    void mpAdoptBuffer(std::unique_ptr<platform::ScreenBuffer> buffer, bool keepPixels = true);
    // The adopted memory, or null while the pixels live in the image's own allocation.
    const platform::ScreenBuffer *mpGetAdoptedBuffer() const { return mvAdopted.get(); }

    int mpGetWidth() const { return mvWidth; }
    int mpGetHeight() const { return mvHeight; }
    QSize mpGetSize() const { return QSize(mvWidth, mvHeight); }
    int mpGetBytesPerPixel() const { return mvBytesPerPixel; }
    int mpGetBytesPerLine() const { return mvBytesPerLine; }
    int mpGetByteSize() const { return mvSize; }
    int mpGetCapacity() const { return mvCapacity; }
    QImage::Format mpGetFormat() const { return mvFormat; }
    uchar *mpGetBuffer() const { return mvBuffer; }
    // No range check.
    uchar *mpGetScanLine(int y) const { return mvBuffer + static_cast<qptrdiff>(y) * mvBytesPerLine; }

    qint64 mpGetTimestamp() const { return mvTimestamp; }
    void mpUpdateTimestamp();

    // A copy as a QImage of the same geometry and format (pixels left unfilled when the buffer is
    // smaller than the QImage).
    QImage mpToQImage() const;

private:
    void mfReleaseBuffer();
    // A new zero-filled buffer of size bytes, with the bytes in use copied over when keepPixels.
    bool mfGrow(qint64 size, int width, int height, int bytesPerPixel, bool keepPixels);

    uchar *mvBuffer = nullptr;
    std::unique_ptr<platform::ScreenBuffer> mvAdopted;
    int mvCapacity = 0;
    int mvWidth = -1;
    int mvHeight = -1;
    QImage::Format mvFormat = QImage::Format_Invalid;
    int mvSize = 0;
    int mvBytesPerLine = 0;
    int mvBytesPerPixel = 0;
    qint64 mvTimestamp = 0;
    TimestampCallback mvCallback;
    void *mvCallbackContext;
};
