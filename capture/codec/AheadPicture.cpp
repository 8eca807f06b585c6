#include "AheadPicture.h"

#include "BandedConversion.h"
#include "TVKScreenGrabberImage.h"

#include <QThread>

namespace {

// About 30 bands of a full-HD picture, each a few hundredths of a millisecond of work.
constexpr int kBandRows = 32;

} // namespace

bool AheadPicture::mpIsEncodableSize(int width, int height)
{
    return width % 16 == 0 && height % 2 == 0;
}

void AheadPicture::mpConvert(const TVKScreenGrabberImage *image, int frameNumber,
                             const std::function<bool()> &yieldWhile)
{
    mvValid = false;
    if (!image || !image->mpGetBuffer() || image->mpGetBytesPerPixel() != 4)
        return;
    const int width = image->mpGetWidth();
    const int height = image->mpGetHeight();
    if (width <= 0 || height <= 0 || !mpIsEncodableSize(width, height) ||
        image->mpGetBytesPerLine() != width * 4)
        return;
    const size_t luma = size_t(width) * size_t(height);
    const size_t chroma = luma / 4;
    if (mvCapacity < luma + 2 * chroma) {
        mvPlanes.reset(new uchar[luma + 2 * chroma]);
        mvCapacity = luma + 2 * chroma;
    }
    uchar *y = mvPlanes.get();
    // On the converting thread alone: the encoder's turn does not wait for this picture, and a helper
    // thread would only take a core from the encoder's own threads. Bands of an even number of rows
    // hold whole 2x2 chroma blocks, so the planes come out as from one call over the picture.
    for (int top = 0; top < height; top += kBandRows) {
        if (top > 0 && yieldWhile && yieldWhile())
            QThread::yieldCurrentThread();
        gfConvertBgraToI420Band(image->mpGetBuffer(), width * 4, width, top, qMin(kBandRows, height - top), y,
                                width, y + luma, width / 2, y + luma + chroma, width / 2);
    }
    mvFrameNumber = frameNumber;
    mvWidth = width;
    mvHeight = height;
    mvValid = true;
}

const uchar *AheadPicture::mpTake(int frameNumber, int width, int height)
{
    const bool fits = mvValid && frameNumber == mvFrameNumber && width == mvWidth && height == mvHeight;
    mvValid = false;
    return fits ? mvPlanes.get() : nullptr;
}
