#pragma once

#include "UPElement.h"

#include "TVKMutex.h"
#include "TVKScreenGrabberDataWrapper.h"

#include <QList>
#include <QSemaphore>
#include <QThread>

#include <atomic>

// Moves each frame from the capture thread to a thread of its own, on which the rest of the chain
// runs, and rests after each frame so that the downstream work takes no more than its CPU share.
// Before it queues a frame, the elements behind it do ahead what they can on the capture thread.
// Disabling stops the thread and lets go of the queued frames; enabling starts a new one.
class UPThreadChangeElement : public UPElement, public QThread
{
public:
    UPThreadChangeElement();
    ~UPThreadChangeElement() override;

    void mpSetEnabled(bool enabled) override;
    void mpPushData(TVKScreenGrabberDataBase *data) override;

    void mpSetMaxCpuLoad(float load) { mvMaxCpuLoad = upClampCpuLoad(load); }
    int mpGetQueueLength();
    bool mpIsStopped() const { return mvStopped; }

protected:
    void run() override;

private:
    void mfStopThread();

    std::atomic<float> mvMaxCpuLoad{1.0f};
    std::atomic<bool> mvStopped{false};
    TVKMutex mvQueueMutex;
    QList<TVKScreenGrabberDataWrapper> mvQueue;
    QSemaphore mvItemsAvailable;
};
