#pragma once

#include "UPElement.h"

#include "TVKMutex.h"

#include <QList>
#include <QThread>

#include <atomic>

class UPCapturingElement;

// Grabs the element's region into each queued frame, resting after every grab so that grabbing
// takes no more than the element's CPU share.
class UPCapturingThread : public QThread
{
public:
    UPCapturingThread(int index, UPCapturingElement *element, const QRect &region, bool alphaBlending,
                      float maxCpuLoad);
    void mpRequestStop() { mvStopRequested = true; }

protected:
    void run() override;

private:
    const int mvIndex;
    std::atomic<bool> mvStopRequested{false};
    UPCapturingElement *mvElement;
    const QRect mvRegion;
    const bool mvAlphaBlending;
    const float mvMaxCpuLoad;
};

// The capture element of engine type 1: our own desktop grab in a thread of its own. While enabled
// it queues pushed frames for that thread, which passes each one on once grabbed; while disabled
// frames pass through ungrabbed. A region change replaces the thread.
class UPCapturingElement : public UPCapturingElementBase
{
public:
    UPCapturingElement();
    ~UPCapturingElement() override;

    void mpPushData(TVKScreenGrabberDataBase *data) override;
    bool mpSetCaptureRegion(const QRect &region, bool alphaBlending, int rotation, int displayId,
                            int engineType) override;

    // From the capture thread.
    TVKScreenGrabberDataBase *mpTakeNextFrame();
    void mpFrameCaptured(TVKScreenGrabberDataBase *data);
    int mpGetThreadCount() const { return mvCaptureThreads.size(); }

private:
    void mfStopThreads();

    QList<UPCapturingThread *> mvCaptureThreads;
    TVKMutex mvQueueMutex;
    QList<TVKScreenGrabberDataBase *> mvQueue;
    quint32 mvLastTimestamp = 0;
};
