#pragma once

#include "TVKScreenGrabberElement.h"

class TVKCodec;

// Encodes the item's changed area with the hybrid codec into the item's payload, and gives the codec
// the rest of the frame's period (at least 10 ms) to improve earlier frames.
class TVKEncodingElement : public TVKScreenGrabberElement
{
public:
    TVKEncodingElement();
    // Leaves the codec writing into an array of its own, not into a pooled item's payload.
    ~TVKEncodingElement() override;

    // The server's codec, not owned; set once before the first item.
    void mpSetCodec(TVKCodec *codec) { mvCodec = codec; }
    void mpProcessData(TVKScreenGrabberDataBase *item) override;

private:
    TVKCodec *mvCodec = nullptr;
};
