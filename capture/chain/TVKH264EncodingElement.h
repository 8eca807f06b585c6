#pragma once

#include "TVKScreenGrabberElement.h"

class TVKCodec;

// Encodes the item's picture with the H.264 codec into the item's payload. Pictures whose width is
// not a multiple of 16 or whose height is odd are not encoded (and so not sent).
class TVKH264EncodingElement : public TVKScreenGrabberElement
{
public:
    TVKH264EncodingElement();
    // Leaves the codec writing into an array of its own, not into a pooled item's payload.
    ~TVKH264EncodingElement() override;

    // The server's codec (an H.264 codec), not owned; set once before the first item.
    void mpSetCodec(TVKCodec *codec) { mvCodec = codec; }
    void mpProcessData(TVKScreenGrabberDataBase *item) override;

private:
    TVKCodec *mvCodec = nullptr;
};
