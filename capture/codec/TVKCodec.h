#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QRect>
#include <QRegion>
#include <QString>

class TVKScreenGrabberImage;
class TVKFrameUpdateImage;

// Which codec the classic pipeline runs; any other value means none.
enum TVKCodecType : int
{
    TVKCodecTypeNone = 0,
    TVKCodecTypeHybrid = 1,
    TVKCodecTypeH264 = 2,
};
Q_DECLARE_METATYPE(TVKCodecType)

// H.264 switches the server may change while a stream runs; the hybrid codec keeps but ignores them.
struct TVKEncoderSettings
{
    bool mvStatisticsEnabled = false;
    bool mvOpenCLEnabled = false;
};
Q_DECLARE_METATYPE(TVKEncoderSettings)

// Base of the classic pipeline's codecs. One thread at a time drives a codec; the server's setters
// are plain stores made between frames, and the H.264 requests are consumed at the next frame.
//
// Output ownership: a codec starts with an output array of its own. mpSetOutput with a caller's
// array drops the owned one and writes into the caller's array without owning it; mpSetOutput(null)
// gives the codec a new empty array of its own.
class TVKCodec
{
public:
    explicit TVKCodec(const QString &name);
    virtual ~TVKCodec();
    TVKCodec(const TVKCodec &) = delete;
    TVKCodec &operator=(const TVKCodec &) = delete;

    virtual void mpBeginFrame(int width, int height);
    virtual void mpEndFrame();
    // The first argument is the frame item's counter; no codec reads it.
    virtual void mpEncode(int reserved, TVKScreenGrabberImage *image, const QRegion &region);
    virtual void mpEncode(int reserved, TVKScreenGrabberImage *image, const QRect &rect);
    virtual void mpSetOutput(QByteArray *output) = 0;
    virtual QByteArray *mpGetOutput() = 0;
    // Spends up to timeBudgetMs improving earlier frames' areas; true when the output grew.
    virtual bool mpUpdateQuality(int timeBudgetMs, TVKScreenGrabberImage *image);
    virtual void mpDecode(QByteArray data, TVKFrameUpdateImage *image, QRegion *updatedRegion,
                          QRegion clipRegion);
    virtual void mpSetSize(int width, int height);

    void mpSetFrameNumber(quint32 frameNumber) { mvFrameNumber = frameNumber; }
    quint32 mpGetFrameNumber() const { return mvFrameNumber; }
    void mpSetMultiThreaded(bool requested);
    bool mpIsMultiThreaded() const { return mvMultiThreaded; }
    void mpSetCompressionEnabled(bool enabled) { mvCompressionEnabled = enabled; }
    bool mpIsCompressionEnabled() const { return mvCompressionEnabled; }
    void mpSetEncoderSettings(TVKEncoderSettings settings) { mvEncoderSettings = settings; }
    TVKEncoderSettings mpGetEncoderSettings() const { return mvEncoderSettings; }
    // Mbit/s in, kept as kbit/s.
    void mpSetBitrate(float mbitPerSecond);
    float mpGetBitrate() const { return mvBitrate; }
    void mpResetEncoder() { mvEncoderResetRequested = true; }

    QString mpGetName() const { return mvName; }
    int mpGetWidth() const { return mvWidth; }
    int mpGetHeight() const { return mvHeight; }

protected:
    quint16 mvWidth = 0;
    quint16 mvHeight = 0;
    QString mvName;
    quint32 mvFrameNumber = 0;
    bool mvMultiThreaded = false;
    bool mvCompressionEnabled = false;
    TVKEncoderSettings mvEncoderSettings;
    float mvBitrate = 10000.0f;
    bool mvBitrateChanged = false;
    bool mvEncoderResetRequested = false;
};

// The 8-byte header both codecs put in front of a frame: frame number, width, height, big-endian.
void gfWriteFrameHeader(QByteArray *output, quint32 frameNumber, quint16 width, quint16 height);
