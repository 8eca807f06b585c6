#pragma once

#include "TVKCodec.h"

#include <QList>
#include <QPair>

#include <memory>
#include <vector>

class QImage;
class TVKTimestampProvider;
class HybridBlockReader;
class TVKTileWorkers;

// The codec of TVKCodecType 1. Codes the changed area of a frame as square tiles: few-colour tiles
// as RLE blocks, the rest merged into rectangles sent as JPEG (or PNG in the PNG mode). JPEG areas
// go out at the secondary quality first and are re-sent at the image quality once they have stayed
// unchanged for half a second. When nearly everything ends up as JPEG anyway the codec switches
// itself to JPEG only and probes the hybrid mode every three seconds. Multi-threaded, tile coding
// runs on threads of the codec's own and has finished when mpEncode returns.
//
// The decoder half (mpDecode) reads the frames back into a picture kept from call to call; a
// multi-threaded one decodes a frame's JPEG and PNG blocks on the same threads. One thread at a time.
class TVKHybridCodec : public TVKCodec
{
public:
    enum Mode
    {
        ModeHybrid = 0,
        ModeJPEG = 1,
        ModePNG = 2,
    };

    TVKHybridCodec();
    ~TVKHybridCodec() override;

    // Leaves the adaptive JPEG state as it is. A tile size below 1 codes nothing.
    void mpSetModeAndTileSize(int mode, int tileSize);
    void mpSetImageQuality(int quality) { mvImageQuality = quality; }
    void mpSetSecondaryImageQuality(int quality) { mvSecondaryImageQuality = quality; }
    // The clock of the quality updates and of the JPEG-mode probes; not owned. Null: a clock of its own.
    void mpSetClock(TVKTimestampProvider *clock);
    // How many threads a multi-threaded codec codes and decodes with, the calling one included (at least 1);
    // one per core unless set.
    void mpSetThreadCount(int threads);

    void mpBeginFrame(int width, int height) override;
    void mpEndFrame() override;
    void mpEncode(int reserved, TVKScreenGrabberImage *image, const QRegion &region) override;
    void mpEncode(int reserved, TVKScreenGrabberImage *image, const QRect &rect) override;
    void mpSetOutput(QByteArray *output) override;
    QByteArray *mpGetOutput() override { return mvOutput; }
    bool mpUpdateQuality(int timeBudgetMs, TVKScreenGrabberImage *image) override;
    void mpDecode(QByteArray data, TVKFrameUpdateImage *picture, QRegion *updatedRegion,
                  QRegion clipRegion) override;
    void mpSetSize(int width, int height) override;

    int mpGetMode() const { return mvMode; }
    int mpGetAdaptiveJPEGState() const { return mvAdaptiveJPEGState; }
    int mpGetTileSize() const { return mvTileSize; }
    int mpGetImageQuality() const { return mvImageQuality; }
    quint32 mpGetRLEArea() const { return mvRLEArea; }
    quint32 mpGetJPEGArea() const { return mvJPEGArea; }
    quint32 mpGetPNGArea() const { return mvPNGArea; }
    // The areas waiting to be re-sent at the image quality, oldest first.
    QList<QRegion> mpGetPendingQualityUpdates() const;

private:
    struct QualityUpdate
    {
        QRegion mvRegion;
        quint32 mvSince;
    };

    quint32 mfNow();
    void mfEncodeRect(TVKScreenGrabberImage *image, QRect rect);
    void mfEncodeTiles(TVKScreenGrabberImage *image, const QList<QPair<QRect, int>> &tiles,
                       QVector<uchar> &mask, QRegion &rleRegion);
    QList<QRect> mfMergeMarkedTiles(QVector<uchar> &mask, int rows, int columns, const QRect &rect) const;
    TVKTileWorkers *mfWorkers();
    // The first count arrays of the parallel tasks' blocks, empty; they keep their memory from frame to
    // frame, so the tasks do not allocate and free it anew on every frame.
    std::vector<QByteArray> &mfTaskBlocks(int count);
    QRegion mfEncodeImageBlocks(TVKScreenGrabberImage *image, const QList<QRect> &rectangles, bool jpeg);
    void mfDropQualityUpdates(const QRegion &region);
    void mfAddQualityUpdates(const QRegion &region);
    bool mfUpdateNextArea(TVKScreenGrabberImage *image);
    void mfAdapt(quint32 coded);
    float mfScore() const;

    bool mfDecodeFrame(const QByteArray &data, const QRegion &clipRegion);
    bool mfDecodeRLEBlock(HybridBlockReader &reader, const QRegion &clipRegion);

    int mvMode = ModeHybrid;
    int mvAdaptiveJPEGState = 0;
    int mvTileSize = 128;
    int mvImageQuality = 75;
    int mvSecondaryImageQuality = 50;
    QByteArray *mvOutput = nullptr;
    bool mvOwnsOutput = false;
    std::unique_ptr<QImage> mvFrameImage;
    QList<QualityUpdate> mvQualityUpdates;
    quint32 mvFramePixels = 0;
    quint32 mvRLEArea = 0;
    quint32 mvJPEGArea = 0;
    quint32 mvPNGArea = 0;
    QList<QPair<float, float>> mvHistory;
    bool mvSwitchTimerValid = false;
    quint32 mvSwitchTimerStart = 0;
    std::unique_ptr<TVKTimestampProvider> mvOwnClock;
    TVKTimestampProvider *mvClock = nullptr;
    int mvThreadCount;
    std::unique_ptr<TVKTileWorkers> mvWorkers;
    std::vector<QByteArray> mvTaskBlocks;
};

// Appends a JPEG (type 1) or PNG (type 2) block of the image's pixels inside rect. When the image
// cannot be saved in that format the block is appended without image bytes, which a decoder draws as
// nothing; that is said on standard output and in the log, and the answer is false. An invalid or
// null rectangle writes nothing and answers true.
bool gfEncodeJPEGTile(TVKScreenGrabberImage *image, const QRect &rect, int quality, QByteArray *output);
bool gfEncodePNGTile(TVKScreenGrabberImage *image, const QRect &rect, QByteArray *output);
