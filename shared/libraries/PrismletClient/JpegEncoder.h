#pragma once

#include "VideoEncoder.h"

#include <QByteArray>
#include <QImage>

// Codes every picture as a complete JPEG of quality 80; no state is carried between pictures.
class JpegEncoder : public VideoEncoder
{
public:
    void Init(int width, int height) override;
    // Copies width × height × 4 bytes into the work picture (never more than it holds) and codes
    // it. A JPEG larger than outRoom is not copied: false with *outSize 0. An empty picture gives
    // an empty output. frameType becomes 0.
    bool Encode(const uchar *bgra, uchar *out, int outRoom, int *outSize, int width, int height,
                int *frameType) override;
    void Close() override {}
    void Reset() override {}
    void SetForceIntraFrames(bool) override {}
    void SetLogger(H264VideoEncoderLogger *logger) override;
    void SetStatisticsEnabled(bool) override {}
    void SetOpenCLEnabled(bool) override {}
    void SetBitrate(unsigned) override {}

private:
    int mvWidth = 0;
    int mvHeight = 0;
    QImage mvImage;
    QByteArray mvOutput;
};
