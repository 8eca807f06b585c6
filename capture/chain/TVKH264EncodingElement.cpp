#include "TVKH264EncodingElement.h"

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

void TVKH264EncodingElement::mpProcessData(TVKScreenGrabberDataBase *base)
{
    auto *item = static_cast<TVKScreenGrabberData *>(base);
    TVKScreenGrabberImage *image = item->mpGetCurrentImage();
    if (!image)
        return;
    const int width = image->mpGetWidth();
    const int height = image->mpGetHeight();
    if (width % 16 != 0 || height % 2 != 0) {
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
    codec->mpEncodeImage(image, width, height);
    codec->mpEndFrame();
}
