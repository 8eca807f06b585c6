#include "TVKFrameUpdateImage.h"

#include "ICLoggerModel.h"

#include <climits>
#include <cstdlib>
#include <cstring>

TVKFrameUpdateImage::~TVKFrameUpdateImage()
{
    mpClear();
}

void TVKFrameUpdateImage::mpClear()
{
    if (mvOwnsData) {
        for (Plane &plane : mvPlanes)
            std::free(plane.mvData);
    }
    for (Plane &plane : mvPlanes)
        plane = Plane();
    mvPixelKind = PixelKindNone;
    mvPlaneCount = 0;
    mvWidth = 0;
    mvHeight = 0;
    mvByteSize = 0;
    mvOwnsData = false;
    mvRectOfInterest = QRect();
}

void TVKFrameUpdateImage::mpFromQImage(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
        mpFromQImage(image.convertToFormat(QImage::Format_ARGB32));
        return;
    case QImage::Format_ARGB32:
        if (mvPixelKind != PixelKind32 || mvWidth != image.width() || mvHeight != image.height())
            mfSetUp(PixelKind32, image.width(), image.height(), 4);
        mfCopyRows(image, 4);
        return;
    case QImage::Format_RGB888:
        if (mvPixelKind != PixelKind24 || mvWidth != image.width() || mvHeight != image.height())
            mfSetUp(PixelKind24, image.width(), image.height(), 3);
        mfCopyRows(image, 3);
        return;
    default:
        gfLog(gLogWarn, QStringLiteral("[TVKFrameUpdateImage::mpFromQImage] Image format (%1) not supported.")
                            .arg(static_cast<int>(image.format())));
        mpClear();
        return;
    }
}

void TVKFrameUpdateImage::mfSetUp(int pixelKind, int width, int height, int bytesPerPixel)
{
    mpClear();
    const qint64 bytesPerLine = qint64(width) * bytesPerPixel;
    const qint64 byteSize = bytesPerLine * height;
    void *data = byteSize > 0 && byteSize <= INT_MAX ? std::malloc(static_cast<size_t>(byteSize)) : nullptr;
    if (!data)
        return;
    mvPixelKind = pixelKind;
    mvPlaneCount = 1;
    mvWidth = width;
    mvHeight = height;
    mvByteSize = static_cast<int>(byteSize);
    mvOwnsData = true;
    mvPlanes[0] =
        Plane{static_cast<uchar *>(data), mvByteSize, static_cast<int>(bytesPerLine), width, height};
    mvRectOfInterest = QRect(0, 0, width, height);
}

void TVKFrameUpdateImage::mfCopyRows(const QImage &image, int bytesPerPixel)
{
    const Plane &plane = mvPlanes[0];
    if (!plane.mvData)
        return;
    const size_t rowBytes = static_cast<size_t>(mvWidth) * bytesPerPixel;
    for (int y = 0; y < mvHeight; ++y)
        std::memcpy(plane.mvData + static_cast<qptrdiff>(y) * plane.mvBytesPerLine, image.constScanLine(y),
                    rowBytes);
}

QImage TVKFrameUpdateImage::mpGetQImage() const
{
    if (mvPixelKind != PixelKind32 || !mvPlanes[0].mvData)
        return QImage();
    return QImage(mvPlanes[0].mvData, mvWidth, mvHeight, mvPlanes[0].mvBytesPerLine, QImage::Format_ARGB32);
}
