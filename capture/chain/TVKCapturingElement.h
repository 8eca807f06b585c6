#pragma once

#include "TVKScreenGrabberElement.h"

#include <QList>
#include <QMutex>
#include <QThread>

#include <atomic>

class TVKCapturingElement;

// Grabs the element's capture region for every queued item, on its own thread, and then sleeps as
// the element's CPU-load limit asks.
class TVKCapturingThread : public QThread
{
    Q_OBJECT
public:
    TVKCapturingThread(int number, TVKCapturingElement *element, int x, int y, int width, int height,
                       bool captureAlphaBlending, float maxCpuLoad);

    void mpRequestStop() { mvStop = true; }

protected:
    void run() override;

private:
    void mfSleep(int milliseconds);

    int mvNumber;
    std::atomic<bool> mvStop{false};
    TVKCapturingElement *mvElement;
    int mvX;
    int mvY;
    int mvWidth;
    int mvHeight;
    bool mvCaptureAlphaBlending;
    float mvMaxCpuLoad;
};

// The capturing element of the own screen capture: pushed items are queued and return at once; a
// capture thread fills each one's current image and pushes it on. A change of the capture settings
// replaces the thread. Pushes and settings come from one thread (the screen grabber's).
class TVKCapturingElement : public TVKCapturingElementBase
{
public:
    TVKCapturingElement();
    ~TVKCapturingElement() override;

    void mpPushData(TVKScreenGrabberDataBase *item) override;
    void mpSetCaptureRegion(int x, int y, int width, int height, bool captureAlphaBlending,
                            int rotation) override;
    // Ends the capture thread and lets go of the items still queued; the next capture region starts
    // a new thread.
    void mpStop() override;

    // Called by the capture thread after a grab: passes the item on and lets go of it.
    void mpForwardData(TVKScreenGrabberDataBase *item);
    // The first queued item, taken out of the queue (still held under the element's name); null
    // when none is queued.
    TVKScreenGrabberDataBase *mpTakeQueuedItem();
    // How many capture threads were started so far.
    int mpGetThreadStarts() const { return mvThreadStarts; }

private:
    void mfStopThreads();
    void mfStartThreads();

    QList<TVKCapturingThread *> mvThreads;
    QMutex mvQueueMutex;
    QList<TVKScreenGrabberDataBase *> mvQueue;
    quint32 mvLastTimestamp = 0;
    int mvThreadStarts = 0;
};
