#pragma once

#include "VideoEncoder.h"
#include "X264Library.h"

#include <QElapsedTimer>

#include <memory>

class TVKTileWorkers;

// One x264 encoder tuned for screen sharing with the lowest delay: ultrafast, zero latency,
// periodic intra refresh, VBV rate and buffer equal to the bitrate. Opens lazily on the first
// picture and reopens after a size change, a reset or a change of the statistics or OpenCL
// setting; a bitrate change reconfigures the open encoder. One thread at a time; large pictures are
// converted with the help of one thread of the encoder's own, which lives as long as the encoder.
class H264VideoEncoder : public VideoEncoder
{
public:
    H264VideoEncoder();
    ~H264VideoEncoder() override;

    void Init(int width, int height) override;
    bool Encode(const uchar *bgra, uchar *out, int outRoom, int *outSize, int width, int height,
                int *frameType) override;
    void Close() override;
    void Reset() override;
    void SetForceIntraFrames(bool force) override { mvForceIntraFrames = force; }
    void SetLogger(H264VideoEncoderLogger *logger) override;
    void SetStatisticsEnabled(bool enabled) override;
    void SetOpenCLEnabled(bool enabled) override;
    void SetBitrate(unsigned kbitPerSecond) override;

    // Codes one picture like Encode but hands out x264's own bytes instead of copying them:
    // *coded stays valid until the next call. *codedSize is 0 when nothing was coded.
    bool EncodePicture(const uchar *bgra, int width, int height, int *frameType, const uchar **coded,
                       int *codedSize);
    // EncodePicture for a picture already converted as EncodePicture converts (BandedConversion.h):
    // the luma plane and the two quarter-size chroma planes, each at its stride.
    bool EncodeI420Picture(const uchar *y, int yStride, const uchar *u, int uStride, const uchar *v,
                           int vStride, int width, int height, int *frameType, const uchar **coded,
                           int *codedSize);
    // EncodeI420Picture and Encode for a picture converted ahead (AheadPicture: the three planes back
    // to back, rows without gaps).
    bool EncodeConvertedPicture(const uchar *i420, int width, int height, int *frameType, const uchar **coded,
                                int *codedSize);
    bool EncodeConverted(const uchar *i420, uchar *out, int outRoom, int *outSize, int width, int height,
                         int *frameType);

    bool IsInitialized() const { return mvInitialized; }
    unsigned GetBitrate() const { return mvBitrate; }

private:
    // Opens the encoder for the size (again after a size change); false when it cannot.
    bool mfOpenFor(int width, int height);
    void mfConvert(const uchar *bgra, int width, int height);
    // Codes mvPictureIn as it stands.
    bool mfEncodeInput(int *frameType, const uchar **coded, int *codedSize);
    // Copies a coded picture into out as Encode does.
    bool mfCopyOut(const uchar *coded, int codedSize, uchar *out, int outRoom, int *outSize);
    bool mfEncodeWithStatistics(const uchar **coded, int *codedSize);
    void mfAccountStatistics(int codedSize);
    void mfResetStatistics();

    const X264Api *mvApi = nullptr;
    x264_param_t mvParam;
    x264_t *mvEncoder = nullptr;
    x264_picture_t mvPictureIn;
    x264_picture_t mvPictureOut;
    bool mvPictureAllocated = false;
    x264_nal_t *mvNals = nullptr;
    bool mvInitialized = false;
    unsigned mvBitrate = 10000;
    bool mvForceIntraFrames = false;
    int mvForcedIntraCount = 0;
    bool mvStatisticsEnabled = false;
    bool mvOpenCLEnabled = false;
    QElapsedTimer mvStatisticsWindow;
    QElapsedTimer mvPictureTimer;
    int mvTotalBytes = 0;
    float mvPsnrSum[3] = {0, 0, 0};
    int mvPictureCount = 0;
    int mvMinTime = 9999;
    int mvSumTime = 0;
    int mvMaxTime = 0;
    std::unique_ptr<H264VideoEncoderLogger> mvLogger;
    std::unique_ptr<TVKTileWorkers> mvConversionWorkers;
};
