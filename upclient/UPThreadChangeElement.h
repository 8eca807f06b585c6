#pragma once

#include "UPElement.h"

#include "TVKMutex.h"
#include "TVKScreenGrabberDataWrapper.h"
#include "TVKWorkClock.h"

#include <QList>
#include <QSemaphore>
#include <QThread>

#include <atomic>

// Moves each frame from the capture thread to a thread of its own, on which the rest of the chain
// runs, and rests after each frame so that the downstream work takes no more than its CPU share.
// Before it queues a frame, the elements behind it do ahead what they can on the capture thread; the
// rest after the frame makes up for that work too, so doing it ahead does not lift the limit.
// Disabling stops the thread and lets go of the queued frames; enabling starts a new one.
class UPThreadChangeElement : public UPElement, public QThread
{
public:
    UPThreadChangeElement();
    ~UPThreadChangeElement() override;

    void mpSetEnabled(bool enabled) override;
    void mpPushData(TVKScreenGrabberDataBase *data) override;

    void mpSetMaxCpuLoad(float load) { mvMaxCpuLoad = upClampCpuLoad(load); }
    // Before the first frame.
    void mpSetWorkClock(TVKWorkClock clock) { mvClock = std::move(clock); }
    int mpGetQueueLength();
    bool mpIsStopped() const { return mvStopped; }

protected:
    void run() override;

private:
    void mfStopThread();
    void mfRest(int milliseconds);

    TVKWorkClock mvClock;
    std::atomic<float> mvMaxCpuLoad{1.0f};
    std::atomic<bool> mvStopped{false};
    TVKMutex mvQueueMutex;
    // A queued frame and the milliseconds the work ahead for it took on the pushing thread.
    struct Queued
    {
        TVKScreenGrabberDataWrapper wrapper;
        qint64 aheadMs = 0;
    };
    QList<Queued> mvQueue;
    QSemaphore mvItemsAvailable;
};
