#pragma once

#include "TVKScreenGrabberElement.h"

#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <atomic>

// Hands items to a thread of its own, which runs the rest of the chain up to the next hand-over
// and then sleeps as the CPU-load limit asks. Pushes return at once.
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

protected:
    void run() override;

private:
    void mfSleep(int milliseconds);

    std::atomic<bool> mvStop{false};
    QMutex mvQueueMutex;
    QList<TVKScreenGrabberDataBase *> mvQueue;
    QSemaphore mvItems;
};
