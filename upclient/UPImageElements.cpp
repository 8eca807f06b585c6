#include "UPImageElements.h"

#include "TVKRescaler.h"
#include "TVKScreenGrabberImage.h"
#include "UPData.h"

#include <cstring>

namespace {

// A shaping step done ahead on the handing thread is done for the frame: its turn on the element's
// own thread leaves the picture alone. A disabled element does nothing to the frame either way.
void prepareAhead(UPElement *element, bool UPScreenGrabberData::*doneAhead, TVKScreenGrabberDataBase *data)
{
    auto *frame = static_cast<UPScreenGrabberData *>(data);
    frame->*doneAhead = false;
    if (element->mpIsEnabled()) {
        element->mpProcessData(data);
        frame->*doneAhead = true;
    }
    if (UPElement *next = element->mpGetNext())
        next->mpPrepareAhead(data);
}

// True (and spent) when the step was done ahead for this frame.
bool takeDoneAhead(bool UPScreenGrabberData::*doneAhead, UPScreenGrabberData *frame)
{
    const bool done = frame->*doneAhead;
    frame->*doneAhead = false;
    return done;
}

} // namespace

void UPScalingElement::mpPrepareAhead(TVKScreenGrabberDataBase *data)
{
    prepareAhead(this, &UPScreenGrabberData::mvScaledAhead, data);
}

void UPScalingElement::mpProcessData(TVKScreenGrabberDataBase *data)
{
    auto *frame = static_cast<UPScreenGrabberData *>(data);
    if (takeDoneAhead(&UPScreenGrabberData::mvScaledAhead, frame))
        return;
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

void UPPaddingElement::mpPrepareAhead(TVKScreenGrabberDataBase *data)
{
    prepareAhead(this, &UPScreenGrabberData::mvPaddedAhead, data);
}

void UPPaddingElement::mpProcessData(TVKScreenGrabberDataBase *data)
{
    auto *frame = static_cast<UPScreenGrabberData *>(data);
    if (takeDoneAhead(&UPScreenGrabberData::mvPaddedAhead, frame))
        return;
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
