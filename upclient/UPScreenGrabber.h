#pragma once

#include "UPPipeline.h"
#include "UPTypes.h"

#include <QElapsedTimer>
#include <QTimer>

class TVKScreenGrabberImage;
class UPScreenGrabberData;

// The unified client's video pipeline: capture (our grab for engine type 1, else the capture
// engine), hand-over, scaling, padding, H.264 and the video output. A tick every 10 ms hands every
// free frame (pictures from two pools of 20) to the capture element; frames come back to the pool
// once the Base Unit has acknowledged them. Lives on the grabber thread.
class UPScreenGrabber : public UPPipeline
{
    Q_OBJECT
public:
    static constexpr int kMaxImagesPerPool = 20;
    static constexpr int kTickMs = 10;
    static constexpr int kStatsMs = 20000;
    static constexpr int kStopWaitMs = 5000;

    explicit UPScreenGrabber(TVKTimestampProvider *provider);
    ~UPScreenGrabber() override;

    void setParameters(const UPScreenGrabberParameters &parameters);
    void setDescriptor(const QString &descriptor);
    void backupComposition() {}

    const UPScreenGrabberParameters &parameters() const { return mvParameters; }
    int imagePoolSize() const { return mvImagePool.size(); }
    int tempImagePoolSize() const { return mvTempImagePool.size(); }
    bool isTicking() const { return mvTickTimer.isActive(); }

public slots:
    void onTickTimeout();
    void onStatsTimeout();

protected:
    UPData *createData(TVKTimestampProvider *provider) override;
    void buildPipeline() override;
    void destroyPipeline() override;
    void updateState() override;

private:
    UPScreenGrabberData *mfGetFrame();
    TVKScreenGrabberImage *mfGetImage(QList<TVKScreenGrabberImage *> &pool, bool temp);
    void mfApplyParameters();
    void mfWaitForFrames();
    void mfReleaseImagePools();
    void mfLogImages(const QList<TVKScreenGrabberImage *> &pool, const QString &kind,
                     const QString &freeText);

    UPScreenGrabberParameters mvParameters;
    int mvNextFrameNumber = 0;
    QTimer mvTickTimer;
    QTimer mvStatsTimer;
    QElapsedTimer mvStatsElapsed;
    QList<TVKScreenGrabberImage *> mvImagePool;
    QList<TVKScreenGrabberImage *> mvTempImagePool;
};
