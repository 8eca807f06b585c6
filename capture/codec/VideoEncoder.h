#pragma once

#include <QtGlobal>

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
