#pragma once

#include <QImage>
#include <QRect>

// The picture a decoder fills: packed rows (no gap), 32-bit pixels blue, green, red, alpha in
// memory order, or 24-bit pixels. Owns its plane memory when it allocated it.
class TVKFrameUpdateImage
{
public:
    enum PixelKind
    {
        PixelKindNone = 0,
        PixelKind32 = 1,
        PixelKind24 = 2,
    };
    struct Plane
    {
        uchar *mvData = nullptr;
        int mvByteSize = 0;
        int mvBytesPerLine = 0;
        int mvWidth = 0;
        int mvHeight = 0;
    };

    TVKFrameUpdateImage() = default;
    ~TVKFrameUpdateImage();
    TVKFrameUpdateImage(const TVKFrameUpdateImage &) = delete;
    TVKFrameUpdateImage &operator=(const TVKFrameUpdateImage &) = delete;

    // Copies the image in (RGB32 is taken as ARGB32). A picture of the same kind and size keeps
    // its memory. Unsupported formats are logged and leave an empty picture.
    void mpFromQImage(const QImage &image);
    // An ARGB32 view over the picture's memory for 32-bit pixels, else a null image.
    QImage mpGetQImage() const;
    // Frees owned memory and zeroes every field.
    void mpClear();

    int mpGetPixelKind() const { return mvPixelKind; }
    int mpGetPlaneCount() const { return mvPlaneCount; }
    int mpGetWidth() const { return mvWidth; }
    int mpGetHeight() const { return mvHeight; }
    int mpGetByteSize() const { return mvByteSize; }
    const Plane &mpGetPlane(int index) const { return mvPlanes[index]; }
    QRect mpGetRectOfInterest() const { return mvRectOfInterest; }

private:
    void mfSetUp(int pixelKind, int width, int height, int bytesPerPixel);
    void mfCopyRows(const QImage &image, int bytesPerPixel);

    int mvPixelKind = PixelKindNone;
    int mvPlaneCount = 0;
    int mvWidth = 0;
    int mvHeight = 0;
    int mvByteSize = 0;
    Plane mvPlanes[3];
    bool mvOwnsData = false;
    QRect mvRectOfInterest;
};
