#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>

class TVKCapturingElementBase;
class TVKDesktop;
class TVKScreenGrabberData;
class TVKScreenGrabberImage;
class TVKScreenGrabberThread;
class TVKServerPInterface;
class TVKThreadChangeElement;
class TVKTimestampProxy;

// The capture loop of the classic sharing server, made for one run of the screen grabber thread:
// either streaming (build the element chain, feed it one frame item per frame at the server's frame
// rate until stopped, then tear it down) or a single preview capture posted to the server.
//
// The thread's setters write the public settings from the server's thread while the loop reads them
// once per iteration; target size and paddings go under the size mutex.
class TVKScreenGrabber : public QObject
{
    Q_OBJECT
public:
    TVKScreenGrabber(TVKServerPInterface *server, TVKScreenGrabberThread *thread,
                     TVKTimestampProxy *timestampProvider);
    ~TVKScreenGrabber() override;

    void mpRun(bool aCapturePreview);
    void mpRunInStreamingMode();
    void mpCapturePreview();

    // A free pooled item (moved to the end of the pool), a new one while the pool is below maximum,
    // or null on stop. Data items are waited for without limit, images for at most 1000 ms.
    TVKScreenGrabberData *mfGetScreenGrabberData(QList<TVKScreenGrabberData *> &pool, int maximum,
                                                 int &waited);
    TVKScreenGrabberImage *mfGetScreenGrabberImage(QList<TVKScreenGrabberImage *> &pool, int maximum,
                                                   int &waited);

    std::atomic<bool> mvCaptureAlphaBlending{false};
    std::atomic<bool> mvFullFrameRequest{false};
    std::atomic<bool> mvPreviewRequest{false};
    std::atomic<bool> mvPaused{false};
    std::atomic<bool> mvStop{false};
    std::atomic<bool> mvAVSyncTest{false};
    std::atomic<bool> mvCompositionBackupRequest{false};
    std::atomic<int> mvScreenId{0};
    std::atomic<int> mvCaptureLeft{0};
    std::atomic<int> mvCaptureTop{0};
    std::atomic<int> mvCaptureRight{-1};
    std::atomic<int> mvCaptureBottom{-1};
    std::atomic<int> mvRotation{0};

    // Guards the four below.
    QMutex mvSizeMutex;
    int mvTargetWidth = -1;
    int mvTargetHeight = -1;
    int mvPaddingX = 0;
    int mvPaddingY = 0;

    // Only written while no run is in progress.
    QString mvInputDesktopOverlay;

protected:
    // The first element of the chain for the engine type (1: the own screen capture); null when the
    // type cannot be captured here.
    virtual TVKCapturingElementBase *mfCreateCapturingElement(int engineType);
    // The pacing clock in milliseconds, and the pacing sleep, which a stop cuts short; tests run the
    // loop on a clock they move themselves.
    virtual qint64 mfNow();
    virtual void mfSleep(int milliseconds);

private:
    struct Pools;
    void mfSwitchDesktop();
    void mfRunFrame(Pools &pools, int codecType, bool &sizeChanged, int &framePeriod, qint64 &frameStart);
    void mfLogStatistics(Pools &pools, qint64 elapsed);
    void mfWaitForDataItems(Pools &pools);

    TVKServerPInterface *mvServer;
    TVKTimestampProxy *mvTimestampProvider;
    QString mvThreadDesktopName;
    TVKScreenGrabberThread *mvThread;
    int mvFrameCounter = 0;
    TVKDesktop *mvDesktop;
    QElapsedTimer mvClock;
};
