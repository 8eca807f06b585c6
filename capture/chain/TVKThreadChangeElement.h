#pragma once

#include "TVKScreenGrabberElement.h"
#include "TVKWorkClock.h"

#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <atomic>

// Hands items to a thread of its own, which runs the rest of the chain up to the next hand-over
// and then sleeps as the CPU-load limit asks. Pushes return at once. The next element's work ahead
// runs on the pushing thread; the sleep after the item makes up for it too, and a pushing thread that
// is itself a hand-over's leaves it out of its own, so that work is slept for once, by its stage.
class TVKThreadChangeElement : public QThread, public TVKScreenGrabberElement
{
    Q_OBJECT
public:
    TVKThreadChangeElement();
    ~TVKThreadChangeElement() override;

    void mpStart();
    // Tells the thread to take no further item, without waiting: a tear-down tells every thread of
    // the chain before it waits for any, so the waits overlap.
    void mpRequestStop();
    // Ends the thread, waits for it (at once when it waits for an item) and lets go of the items
    // still queued.
    void mpStop();
    void mpPushData(TVKScreenGrabberDataBase *item) override;
    int mpGetNumberOfQueuedItems();
    // Before mpStart.
    void mpSetWorkClock(TVKWorkClock clock) { mvClock = std::move(clock); }

protected:
    void run() override;

private:
    void mfSleep(int milliseconds);

    TVKWorkClock mvClock;
    std::atomic<bool> mvStop{false};
    QMutex mvQueueMutex;
    // A queued item and the milliseconds the work ahead for it took on the pushing thread.
    struct Queued
    {
        TVKScreenGrabberDataBase *item = nullptr;
        qint64 aheadMs = 0;
    };
    QList<Queued> mvQueue;
    QSemaphore mvItems;
};
