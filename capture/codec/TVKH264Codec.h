#pragma once

#include "TVKCodec.h"

#include <memory>

class H264VideoEncoder;

// The codec of TVKCodecType 2: each picture becomes the frame header, a 64-bit payload length and
// the coded picture. The encoding element calls mpEncodeImage instead of begin and encode.
class TVKH264Codec : public TVKCodec
{
public:
    static constexpr size_t kFrameBufferBytes = 2 * 1024 * 1024;

    // frameBufferBytes is the starting room for one coded picture; it grows when a picture needs more.
    explicit TVKH264Codec(size_t frameBufferBytes = kFrameBufferBytes);
    ~TVKH264Codec() override;

    // Codes the image's pixels (a 4-byte format, width * height of them, rows without gaps) as
    // one frame into the output. A picture that cannot be coded gives a frame with payload length 0.
    // i420, when given, is the image already converted as the encoder converts (the luma plane, then
    // the two quarter-size chroma planes, rows without gaps); the encoder then takes it instead.
    void mpEncodeImage(TVKScreenGrabberImage *image, int width, int height, const uchar *i420 = nullptr);

    void mpSetOutput(QByteArray *output) override;
    QByteArray *mpGetOutput() override { return mvOutput; }

    int mpGetCodedSize() const { return mvCodedSize; }
    H264VideoEncoder *mpGetEncoder() const { return mvEncoder.get(); }

private:
    void mfApplyRequests(int width, int height);
    bool mfEncode(TVKScreenGrabberImage *image, int width, int height, const uchar *i420);
    bool mfEnsureRoom(size_t bytes);

    std::unique_ptr<H264VideoEncoder> mvEncoder;
    bool mvAppliedStatistics = false;
    bool mvAppliedOpenCL = false;
    QByteArray *mvOutput = nullptr;
    bool mvOwnsOutput = false;
    uchar *mvFrameBuffer = nullptr;
    size_t mvFrameBufferBytes = 0;
    int mvCodedSize = 0;
};
