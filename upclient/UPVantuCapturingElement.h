#pragma once

#include "UPElement.h"

#include "GrabixTypes.h"
#include "TVKScreenGrabberDataWrapper.h"

#include <QSemaphore>
#include <QVector>

#include <atomic>
#include <memory>
#include <mutex>

class CGrabix;
class TVKTimestampProvider;

// The engine's clock: the pipeline's time stamps.
class UPGrabixTimestampProvider : public GrabixTimestampProvider
{
public:
    explicit UPGrabixTimestampProvider(TVKTimestampProvider *provider) : mvProvider(provider) {}
    std::uint64_t GetTimestamp() override;

private:
    TVKTimestampProvider *mvProvider;
};

// The capture element of engine types 2 and 3: frames come from a capture engine of the unified
// client's own (one for the process, apart from the classic pipeline's). Pushed frames wait in a
// queue; each engine picture fills the first one, on the engine's thread, and sends it on. The
// engine's callback never waits: a permit per queued frame tells it whether one is there.
// Pushes, settings and stop come from the grabber's thread.
class UPVantuCapturingElement : public UPCapturingElementBase
{
public:
    UPVantuCapturingElement(int engineType, TVKTimestampProvider *provider, int displayId,
                            const QRect &region, int rotation);
    ~UPVantuCapturingElement() override;

    void mpSetEnabled(bool enabled) override;
    void mpPushData(TVKScreenGrabberDataBase *data) override;
    bool mpSetCaptureRegion(const QRect &region, bool alphaBlending, int rotation, int displayId,
                            int engineType) override;
    void mpSetPaused(bool paused) override;
    void mpStop() override;

    // One engine picture, on the engine's thread: 0 when used or not needed, -1 when it did not fit.
    int mpProcessFrame(const GrabixImageBlock *block, quint32 timestamp);

    // The process-wide engine of the unified client; null before the first element.
    static CGrabix *mpGetGrabix();
    bool mpIsStarted() const { return mvStarted; }
    int mpGetQueueLength();

private:
    void mfStartCapture();
    void mfPauseCapture();
    // Lets go of every queued frame's pictures and of the frames themselves.
    void mfReleaseQueue();

    std::unique_ptr<UPGrabixTimestampProvider> mvTimestampSource;
    QVector<TVKScreenGrabberDataWrapper> mvQueue;
    std::mutex mvQueueMutex;
    QSemaphore mvFramesAvailable;
    std::atomic<bool> mvStopping{false};
    bool mvStarted = false;
    bool mvPausedState = true;
    // Only the engine's thread reads and writes it.
    bool mvFrameReversed = false;
    int mvCapturingMethod;
};
