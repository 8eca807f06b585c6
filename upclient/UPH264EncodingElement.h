#pragma once

#include "UPElement.h"

#include <atomic>
#include <memory>

class H264VideoEncoder;

// Codes the padded picture as one H.264 access unit into the frame's buffer and fills the frame's
// video message header. A frame that cannot be coded (size not codable, encoder failure, no room)
// leaves with size 0, and the encoder restarts so the next coded frame is a key frame. Frames run
// on the hand-over thread; the colour conversion in front of the encoder runs ahead on the capture
// thread when the hand-over asks. Restart requests come from any thread.
class UPH264EncodingElement : public UPElement
{
public:
    // The largest coded picture that fits one data-plane message behind its video header.
    static constexpr int kMaxPayload = 1048534;

    UPH264EncodingElement();
    ~UPH264EncodingElement() override;

    void mpSetEnabled(bool enabled) override;
    bool mpProcessMessage(const UPMessage &message) override;
    void mpProcessData(TVKScreenGrabberDataBase *data) override;
    void mpPrepareAhead(TVKScreenGrabberDataBase *data) override;

    void mpRequestRestart() { mvRestartRequested.store(1); }
    int mpGetBitrate() const { return mvBitrate; }

private:
    std::unique_ptr<H264VideoEncoder> mvEncoder;
    std::atomic<int> mvRestartRequested{0};
    int mvBitrate = 6000;
};
