#pragma once

#include "X264Library.h"

#include <QElapsedTimer>

#include <memory>

// Receives the encoder's printf-style log lines; this base prints them to standard output.
class H264VideoEncoderLogger
{
public:
    virtual ~H264VideoEncoderLogger();
    virtual void Log(const char *format, ...) __attribute__((format(printf, 2, 3)));
};

// Passes the encoder's lines to the logging model at debug level (cut at 1023 characters).
class H264VideoEncoderLogger2ICLogger : public H264VideoEncoderLogger
{
public:
    void Log(const char *format, ...) override __attribute__((format(printf, 2, 3)));
};

// A video encoder taking 32-bit BGRA pictures.
class VideoEncoder
{
public:
    virtual ~VideoEncoder();
    virtual void Init(int width, int height) = 0;
    // Codes one picture of height rows of width * 4 bytes (blue, green, red, ignored), no gap
    // between rows. Copies the coded picture into out, never more than outRoom bytes, and sets
    // *outSize to its size (0 when nothing was coded). False when nothing usable was written: the
    // encoder could not open or failed, or the picture did not fit (logged as a warning).
    // frameType: 1 I/IDR, 3 P, 2 B; unchanged otherwise.
    virtual bool Encode(const uchar *bgra, uchar *out, int outRoom, int *outSize, int width, int height,
                        int *frameType) = 0;
    virtual void Close() = 0;
    virtual void Reset() = 0;
    virtual void SetForceIntraFrames(bool force) = 0;
    // Takes ownership of the logger.
    virtual void SetLogger(H264VideoEncoderLogger *logger) = 0;
    virtual void SetStatisticsEnabled(bool enabled) = 0;
    virtual void SetOpenCLEnabled(bool enabled) = 0;
    virtual void SetBitrate(unsigned kbitPerSecond) = 0;
};

// One x264 encoder tuned for screen sharing with the lowest delay: ultrafast, zero latency,
// periodic intra refresh, VBV rate and buffer equal to the bitrate. Opens lazily on the first
// picture and reopens after a size change, a reset or a change of the statistics or OpenCL
// setting; a bitrate change reconfigures the open encoder. One thread at a time.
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

    bool IsInitialized() const { return mvInitialized; }
    unsigned GetBitrate() const { return mvBitrate; }

private:
    void mfConvert(const uchar *bgra, int width, int height);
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
};
