#pragma once

#include "TVKScreenGrabberElement.h"

#include "TVKScreenGrabberDataWrapper.h"
#include "GrabixTypes.h"

#include <QSemaphore>
#include <QVector>

#include <atomic>
#include <mutex>

class CGrabix;
class TVKTimestampProvider;

// The engine's clock: the time stamps of the provider it is given.
class TVKGrabixTimestampProvider : public GrabixTimestampProvider
{
public:
    explicit TVKGrabixTimestampProvider(TVKTimestampProvider *provider) : mvProvider(provider) {}
    std::uint64_t GetTimestamp() override;

private:
    TVKTimestampProvider *mvProvider;
};

// The capturing element of engine types 2 and 3: the process-wide capture engine delivers frames on
// its own thread, and each delivery fills one pushed item with the whole frame and passes it on.
// Pushes, settings and stop come from the screen grabber's thread; frames from the engine's.
class TVKVantuCapturingElement : public TVKCapturingElementBase
{
public:
    TVKVantuCapturingElement(int engineType, TVKTimestampProvider *provider, int screenId, int left, int top,
                             int right, int bottom, int rotation);
    ~TVKVantuCapturingElement() override;

    void mpPushData(TVKScreenGrabberDataBase *item) override;
    void mpSetCaptureRegion(int x, int y, int width, int height, bool captureAlphaBlending,
                            int rotation) override;
    void mpSetPaused(bool paused) override;
    void mpStop() override;

    void mpStartCapture();
    // One engine block, on the engine's thread: 0 when handled (or nothing to fill), -1 to ask the
    // engine for a whole next frame.
    int mpProcessFrame(const GrabixImageBlock *block, quint32 timestamp);

    bool mpCreateGrabix();
    // Deletes the process-wide engine (at program exit).
    static bool mpReleaseGrabix();
    // The process-wide engine; null before the first element.
    static CGrabix *mpGetGrabix();

    // Prepares the machine for the capturing method (2 basic, 3 advanced); false for other methods.
    static bool mfApplyCapturingMethod(int method);

    int mpGetCaptureWidth() const { return mvCaptureWidth; }
    int mpGetCaptureHeight() const { return mvCaptureHeight; }
    int mpGetPendingCount();

private:
    void mfDropPending();

    TVKGrabixTimestampProvider *mvTimestampProvider;
    QVector<TVKScreenGrabberDataWrapper> mvPending;
    // A standard mutex, so the thread checker sees the hand-over between the two threads.
    std::mutex mvPendingMutex;
    QSemaphore mvFrameSemaphore;
    std::atomic<bool> mvStop{false};
    // Whether the engine opened and runs; items pushed while it does not are let go at once.
    std::atomic<bool> mvEngineRunning{false};
    int mvScreenId;
    bool mvPaused = false;
    bool mvReversed = false;
    int mvCapturingMethod;
};
