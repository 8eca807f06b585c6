#include "TVKH264EncodingElement.h"

#include "BandedConversion.h"
#include "ICLoggerModel.h"
#include "TVKH264Codec.h"
#include "TVKScreenGrabberData.h"
#include "TVKScreenGrabberImage.h"
#include "TVKTileWorkers.h"

namespace {

bool gfEncodableSize(int width, int height)
{
    return width % 16 == 0 && height % 2 == 0;
}

} // namespace

TVKH264EncodingElement::TVKH264EncodingElement()
    : TVKScreenGrabberElement(QStringLiteral("TVKH264EncodingElement"))
{
}

TVKH264EncodingElement::~TVKH264EncodingElement()
{
    if (mvCodec)
        mvCodec->mpSetOutput(nullptr);
}

void TVKH264EncodingElement::mpPrepareAhead(TVKScreenGrabberDataBase *base)
{
    auto *item = static_cast<TVKScreenGrabberData *>(base);
    TVKScreenGrabberData::AheadPicture &ahead = item->mvAheadPicture;
    ahead.valid = false;
    const TVKScreenGrabberImage *image = item->mpGetCurrentImage();
    if (!mvEnabled || !image || !image->mpGetBuffer() || image->mpGetBytesPerPixel() != 4)
        return;
    const int width = image->mpGetWidth();
    const int height = image->mpGetHeight();
    if (width <= 0 || height <= 0 || !gfEncodableSize(width, height) ||
        image->mpGetBytesPerLine() != width * 4)
        return;
    const size_t luma = size_t(width) * size_t(height);
    const size_t chroma = luma / 4;
    ahead.planes.resize(luma + 2 * chroma);
    uchar *y = ahead.planes.data();
    gfConvertBgraToI420WithHelper(mvAheadWorkers, image->mpGetBuffer(), width * 4, width, height, y, width,
                                  y + luma, width / 2, y + luma + chroma, width / 2);
    ahead.frameNumber = item->mvFrameNumber;
    ahead.width = width;
    ahead.height = height;
    ahead.valid = true;
}

void TVKH264EncodingElement::mpProcessData(TVKScreenGrabberDataBase *base)
{
    auto *item = static_cast<TVKScreenGrabberData *>(base);
    TVKScreenGrabberData::AheadPicture &ahead = item->mvAheadPicture;
    const bool aheadValid = ahead.valid;
    ahead.valid = false;
    TVKScreenGrabberImage *image = item->mpGetCurrentImage();
    if (!image)
        return;
    const int width = image->mpGetWidth();
    const int height = image->mpGetHeight();
    if (!gfEncodableSize(width, height)) {
        ICLoggerModel::mpGetInstance()->mpLog(
            3,
            QStringLiteral("[TVKH264EncodingElement::mpProcessData] Width not a "
                           "multiple of 16 or height not a multiple of 2. Width: "
                           "%1, height: %2.")
                .arg(width)
                .arg(height),
            0);
        return;
    }
    auto *codec = dynamic_cast<TVKH264Codec *>(mvCodec);
    if (!codec)
        return;
    codec->mpSetFrameNumber(item->mvTimestamp);
    codec->mpSetOutput(&item->mvPayload);
    const bool useAhead = aheadValid && ahead.frameNumber == item->mvFrameNumber && ahead.width == width &&
                          ahead.height == height;
    codec->mpEncodeImage(image, width, height, useAhead ? ahead.planes.data() : nullptr);
    codec->mpEndFrame();
}
