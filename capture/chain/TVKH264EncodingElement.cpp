#include "TVKH264EncodingElement.h"

#include "AheadPicture.h"
#include "ICLoggerModel.h"
#include "TVKH264Codec.h"
#include "TVKScreenGrabberData.h"
#include "TVKScreenGrabberImage.h"

TVKH264EncodingElement::TVKH264EncodingElement()
    : TVKScreenGrabberElement(QStringLiteral("TVKH264EncodingElement"))
{
}

TVKH264EncodingElement::~TVKH264EncodingElement()
{
    if (mvCodec)
        mvCodec->mpSetOutput(nullptr);
}

namespace {

// With this many frames converted and waiting for it, the encoder has milliseconds of work before it
// needs the frame being converted.
constexpr int kEncoderBacklog = 2;

} // namespace

void TVKH264EncodingElement::mpPrepareAhead(TVKScreenGrabberDataBase *base)
{
    auto *item = static_cast<TVKScreenGrabberData *>(base);
    item->mvAheadPicture.mpConvert(mvEnabled ? item->mpGetCurrentImage() : nullptr, item->mvFrameNumber,
                                   [this] { return mvQueuedAhead.load() >= kEncoderBacklog; });
    ++mvQueuedAhead;
}

void TVKH264EncodingElement::mpPushData(TVKScreenGrabberDataBase *item)
{
    // Only this thread lowers the count, so it never drops below 0 (items pass unprepared when the
    // hand-over before this element is off).
    if (mvQueuedAhead.load() > 0)
        --mvQueuedAhead;
    TVKScreenGrabberElement::mpPushData(item);
}

void TVKH264EncodingElement::mpProcessData(TVKScreenGrabberDataBase *base)
{
    auto *item = static_cast<TVKScreenGrabberData *>(base);
    TVKScreenGrabberImage *image = item->mpGetCurrentImage();
    const int width = image ? image->mpGetWidth() : 0;
    const int height = image ? image->mpGetHeight() : 0;
    // Spent whatever becomes of this frame.
    const uchar *ahead = item->mvAheadPicture.mpTake(item->mvFrameNumber, width, height);
    if (!image)
        return;
    if (!AheadPicture::mpIsEncodableSize(width, height)) {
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
    codec->mpEncodeImage(image, width, height, ahead);
    codec->mpEndFrame();
}
