#include "AheadPicture.h"

#include "TVKScreenGrabberImage.h"
#include "platform/PixelConversion.h"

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
    const uchar *bgra = image->mpGetBuffer();
    uchar *u = y + luma;
    uchar *v = u + chroma;
    const int chromaWidth = width / 2;
    for (int top = 0; top < height; top += kBandRows) {
        if (top > 0 && yieldWhile && yieldWhile())
            QThread::yieldCurrentThread();
        const qptrdiff chromaTop = top / 2;
        platform::convertBgraToI420(bgra + qptrdiff(top) * width * 4, width * 4, width,
                                    qMin(kBandRows, height - top), y + qptrdiff(top) * width, width,
                                    u + chromaTop * chromaWidth, chromaWidth, v + chromaTop * chromaWidth,
                                    chromaWidth);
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
