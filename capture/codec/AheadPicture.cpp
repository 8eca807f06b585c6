#include "AheadPicture.h"

#include "BandedConversion.h"
#include "TVKScreenGrabberImage.h"
#include "TVKTileWorkers.h"

bool AheadPicture::mpIsEncodableSize(int width, int height)
{
    return width % 16 == 0 && height % 2 == 0;
}

void AheadPicture::mpConvert(const TVKScreenGrabberImage *image, int frameNumber,
                             std::unique_ptr<TVKTileWorkers> &helper)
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
    mvPlanes.resize(luma + 2 * chroma);
    uchar *y = mvPlanes.data();
    gfConvertBgraToI420WithHelper(helper, image->mpGetBuffer(), width * 4, width, height, y, width, y + luma,
                                  width / 2, y + luma + chroma, width / 2);
    mvFrameNumber = frameNumber;
    mvWidth = width;
    mvHeight = height;
    mvValid = true;
}

const uchar *AheadPicture::mpTake(int frameNumber, int width, int height)
{
    const bool fits = mvValid && frameNumber == mvFrameNumber && width == mvWidth && height == mvHeight;
    mvValid = false;
    return fits ? mvPlanes.data() : nullptr;
}
