#include "UPImageElements.h"

#include "TVKRescaler.h"
#include "TVKScreenGrabberImage.h"
#include "UPData.h"

#include <cstring>

void UPScalingElement::mpProcessData(TVKScreenGrabberDataBase *data)
{
    auto *frame = static_cast<UPScreenGrabberData *>(data);
    TVKScreenGrabberImage *image = frame->mpGetImage();
    if (!image || !frame->mpGetTempImage() || frame->mvTargetWidth < 0 || frame->mvTargetHeight < 0)
        return;
    const int width = frame->mvTargetWidth - frame->mvHorPadding;
    const int height = frame->mvTargetHeight - frame->mvVerPadding;
    if (width <= 0 || height <= 0 || (image->mpGetWidth() == width && image->mpGetHeight() == height))
        return;
    TVKScreenGrabberImage *target = frame->mpGetTempImage();
    if (!target->mpSetProperties(width, height, QImage::Format_RGB32))
        return;
    gfRescaleRGB32(image->mpGetBuffer(), image->mpGetWidth(), image->mpGetHeight(), target->mpGetBuffer(),
                   width, height, 0);
    frame->mpSwapImages();
}

void UPPaddingElement::mpProcessData(TVKScreenGrabberDataBase *data)
{
    auto *frame = static_cast<UPScreenGrabberData *>(data);
    TVKScreenGrabberImage *image = frame->mpGetImage();
    if ((frame->mvHorPadding == 0 && frame->mvVerPadding == 0) || !image || !frame->mpGetTempImage())
        return;
    const int width = image->mpGetWidth();
    const int height = image->mpGetHeight();
    const QImage::Format format = image->mpGetFormat();
    const int paddedWidth = width + frame->mvHorPadding;
    const int paddedHeight = height + frame->mvVerPadding;
    if (width <= 0 || height <= 0 || frame->mvHorPadding < 0 || frame->mvVerPadding < 0 ||
        !image->mpReserve(paddedWidth, paddedHeight, format))
        return;
    // Padded where the picture lies: rows move down to the wider stride (from the last, so none is
    // overwritten before it moved), and only the band and the new rows are blackened. With
    // bottom rows alone nothing moves.
    const int rowBytes = width * image->mpGetBytesPerPixel();
    const int stride = image->mpGetBytesPerLine();
    if (!image->mpSetProperties(paddedWidth, paddedHeight, format))
        return;
    const int paddedStride = image->mpGetBytesPerLine();
    uchar *pixels = image->mpGetBuffer();
    if (paddedStride != stride || frame->mvHorPadding > 0) {
        for (int y = height - 1; y >= 0; --y) {
            uchar *row = pixels + qptrdiff(y) * paddedStride;
            if (paddedStride != stride)
                std::memmove(row, pixels + qptrdiff(y) * stride, size_t(rowBytes));
            std::memset(row + rowBytes, 0, size_t(paddedStride - rowBytes));
        }
    }
    std::memset(pixels + qptrdiff(height) * paddedStride, 0,
                size_t(paddedHeight - height) * size_t(paddedStride));
}
