#include "UPH264EncodingElement.h"

#include "AheadPicture.h"
#include "DataPlaneMessages.h"
#include "H264VideoEncoder.h"
#include "ICLoggerModel.h"
#include "TVKScreenGrabberImage.h"
#include "UPData.h"

#include <algorithm>

UPH264EncodingElement::UPH264EncodingElement()
    : UPElement(QStringLiteral("TVKH264EncodingElement")), mvEncoder(new H264VideoEncoder)
{
    mvEncoder->SetLogger(new H264VideoEncoderLogger2ICLogger);
    mvEncoder->SetBitrate(unsigned(mvBitrate));
}

UPH264EncodingElement::~UPH264EncodingElement() = default;

void UPH264EncodingElement::mpSetEnabled(bool enabled)
{
    mvRestartRequested.store(1);
    UPElement::mpSetEnabled(enabled);
}

bool UPH264EncodingElement::mpProcessMessage(const UPMessage &message)
{
    if (message.type == UPMessage::RestartEncoder) {
        gfLog(
            gLogDebug,
            QStringLiteral("[UPH264EncodingElement::mpProcessMessage] Received request to restart encoder."));
        mvRestartRequested.store(1);
    }
    return false;
}

void UPH264EncodingElement::mpPrepareAhead(TVKScreenGrabberDataBase *data)
{
    auto *frame = static_cast<UPScreenGrabberData *>(data);
    frame->mvAheadPicture.mpConvert(mpIsEnabled() ? frame->mpGetImage() : nullptr, frame->mvFrameNumber);
}

void UPH264EncodingElement::mpProcessData(TVKScreenGrabberDataBase *data)
{
    auto *frame = static_cast<UPScreenGrabberData *>(data);
    TVKScreenGrabberImage *image = frame->mpGetImage();
    // Spent whatever becomes of this frame.
    const uchar *ahead = frame->mvAheadPicture.mpTake(frame->mvFrameNumber, image ? image->mpGetWidth() : 0,
                                                      image ? image->mpGetHeight() : 0);
    if (!image)
        return;
    if (frame->mvTargetBitrate != mvBitrate) {
        mvBitrate = frame->mvTargetBitrate;
        gfLog(gLogDebug,
              QStringLiteral("[UPH264EncodingElement::mpProcessData] Setting bitrate to %1").arg(mvBitrate));
        mvEncoder->SetBitrate(unsigned(std::max(mvBitrate, 1)));
    }
    int expected = 1;
    if (mvRestartRequested.compare_exchange_strong(expected, 0)) {
        mvEncoder->Reset();
        frame->mvKeyFrame = 1;
    }
    const int width = image->mpGetWidth();
    const int height = image->mpGetHeight();
    // Nothing is sent of a frame that is not coded now: its buffer holds an earlier picture.
    frame->mvSize = 0;
    if (width <= 0 || height <= 0 || !AheadPicture::mpIsEncodableSize(width, height)) {
        gfLog(gLogWarn,
              QStringLiteral("[UPH264EncodingElement::mpProcessData] Width not a multiple of 16 or height "
                             "not a multiple of 2. Width: %1, height: %2.")
                  .arg(width)
                  .arg(height));
        mvRestartRequested.store(1);
        return;
    }
    int size = 0;
    int frameType = 0;
    const int room = std::min({frame->mvCapacity, UPData::kCapacity, kMaxPayload});
    const bool encoded = ahead ? mvEncoder->EncodeConverted(ahead, frame->mpGetBuffer(), room, &size, width,
                                                            height, &frameType)
                               : mvEncoder->Encode(image->mpGetBuffer(), frame->mpGetBuffer(), room, &size,
                                                   width, height, &frameType);
    if (!encoded || size <= 0 || size > room) {
        gfLog(gLogWarn,
              QStringLiteral("[UPH264EncodingElement::mpProcessData] Frame %1 could not be encoded; the "
                             "encoder restarts.")
                  .arg(frame->mvFrameNumber));
        mvRestartRequested.store(1);
        return;
    }
    unifiedprotocoldataplane::VideoMessageHeader *header = frame->mpGetHeader();
    header->kind = 1;
    if (frameType >= 1 && frameType <= 3)
        header->frameType = uint16_t(frameType);
    header->width = uint16_t(width);
    header->height = uint16_t(height);
    header->timestamp = frame->mvTimestamp;
    header->frameNumber = uint32_t(frame->mvFrameNumber);
    header->payloadLength = uint32_t(size);
    frame->mvSize = size;
    frame->mvKeyFrame = frameType == 1 ? 1 : 0;
}
