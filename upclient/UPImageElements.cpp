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
    TVKScreenGrabberImage *target = frame->mpGetTempImage();
    if ((frame->mvHorPadding == 0 && frame->mvVerPadding == 0) || !image || !target)
        return;
    const int width = image->mpGetWidth();
    const int height = image->mpGetHeight();
    if (width <= 0 || height <= 0 || frame->mvHorPadding < 0 || frame->mvVerPadding < 0 ||
        !target->mpSetProperties(width + frame->mvHorPadding, height + frame->mvVerPadding,
                                 image->mpGetFormat()))
        return;
    target->mpClear();
    const int rowBytes = width * image->mpGetBytesPerPixel();
    for (int y = 0; y < height; ++y)
        std::memcpy(target->mpGetScanLine(y), image->mpGetScanLine(y), size_t(rowBytes));
    frame->mpSwapImages();
}
