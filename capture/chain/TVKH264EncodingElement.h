#pragma once

#include "TVKScreenGrabberElement.h"

#include <atomic>

class TVKCodec;

// Encodes the item's picture with the H.264 codec into the item's payload. Pictures whose width is
// not a multiple of 16 or whose height is odd are not encoded (and so not sent). The colour conversion
// in front of the encoder is done ahead, on the thread that hands the item over, when that thread
// asks; the encoding then takes the converted picture.
class TVKH264EncodingElement : public TVKScreenGrabberElement
{
public:
    TVKH264EncodingElement();
    // Leaves the codec writing into an array of its own, not into a pooled item's payload.
    ~TVKH264EncodingElement() override;

    // The server's codec (an H.264 codec), not owned; set once before the first item.
    void mpSetCodec(TVKCodec *codec) { mvCodec = codec; }
    void mpPushData(TVKScreenGrabberDataBase *item) override;
    void mpProcessData(TVKScreenGrabberDataBase *item) override;
    // Converts the picture; while the encoder still has frames enough queued, the conversion gives
    // the encoder's threads the cores they wait for.
    void mpPrepareAhead(TVKScreenGrabberDataBase *item) override;

private:
    TVKCodec *mvCodec = nullptr;
    // Frames prepared ahead that have not reached this element yet.
    std::atomic<int> mvQueuedAhead{0};
};
