#include "TVKThreadChangeElement.h"

#include "ICLoggerModel.h"
#include "TVKScreenGrabberDataBase.h"
#include "TVKVisibleMutexLocker.h"

#include <QElapsedTimer>

namespace {

// Milliseconds this thread has spent on work ahead for the stage behind a hand-over, which that stage's
// thread sleeps for.
thread_local qint64 tAheadForLaterStagesMs = 0;

} // namespace

TVKThreadChangeElement::TVKThreadChangeElement()
    : TVKScreenGrabberElement(QStringLiteral("TVKThreadChangeElement"))
{
    setObjectName(QStringLiteral("TVKThreadChangeElement"));
}

TVKThreadChangeElement::~TVKThreadChangeElement()
{
    mpStop();
}

void TVKThreadChangeElement::mpStart()
{
    mvStop = false;
    start(QThread::InheritPriority);
}

void TVKThreadChangeElement::mpRequestStop()
{
    mvStop = true;
    mvItems.release();
}

void TVKThreadChangeElement::mpStop()
{
    mpRequestStop();
    wait();
    gfVisibleHandOverAcquire(this);
    // Nobody takes these any more; holding them until deletion would only delay the tear-down's wait
    // for free items.
    TVKVisibleMutexLocker locker(&mvQueueMutex);
    for (const Queued &queued : qAsConst(mvQueue))
        queued.item->mpUnlock(mvName);
    mvQueue.clear();
}

void TVKThreadChangeElement::mpPushData(TVKScreenGrabberDataBase *item)
{
    if (!mvEnabled) {
        TVKScreenGrabberElement::mpPushData(item);
        return;
    }
    const qint64 start = mvClock.nowMs();
    if (mvNextElement)
        mvNextElement->mpPrepareAhead(item);
    const qint64 ahead = mvClock.nowMs() - start;
    tAheadForLaterStagesMs += ahead;
    TVKVisibleMutexLocker locker(&mvQueueMutex);
    item->mpLock(mvName);
    mvQueue.append({item, ahead});
    mvItems.release();
}

int TVKThreadChangeElement::mpGetNumberOfQueuedItems()
{
    TVKVisibleMutexLocker locker(&mvQueueMutex);
    return mvQueue.size();
}

void TVKThreadChangeElement::run()
{
    QElapsedTimer statusTimer;
    statusTimer.start();
    while (!mvStop) {
        if (statusTimer.elapsed() > 60000) {
            ICLoggerModel::mpGetInstance()->mpLog(
                0, QStringLiteral("[TVKThreadChangeElement::run] Thread %1 is still running.").arg(mvName),
                0);
            statusTimer.restart();
        }
        mvItems.acquire();
        if (mvStop)
            break;
        Queued queued;
        {
            TVKVisibleMutexLocker locker(&mvQueueMutex);
            if (mvQueue.isEmpty()) {
                locker.mpUnlock();
                ICLoggerModel::mpGetInstance()->mpLog(
                    3, QStringLiteral("[TVKThreadChangeElement::run] No data element found."), 0);
                mfSleep(200);
                continue;
            }
            queued = mvQueue.takeFirst();
        }
        TVKScreenGrabberDataBase *item = queued.item;
        if (!item)
            continue;
        const qint64 aheadBefore = tAheadForLaterStagesMs;
        const qint64 start = mvClock.nowMs();
        if (mvNextElement)
            mvNextElement->mpPushData(item);
        item->mpUnlock(mvName);
        const qint64 work = mvClock.nowMs() - start - (tAheadForLaterStagesMs - aheadBefore);
        const int sleep = qMax(0, mpLoadLimitSleep(mvMaxCpuLoad, queued.aheadMs + work));
        if (sleep != 0)
            mfSleep(sleep);
    }
    gfVisibleHandOverRelease(this);
}

void TVKThreadChangeElement::mfSleep(int milliseconds)
{
    if (mvClock.rest) {
        mvClock.rest(milliseconds);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    while (!mvStop && timer.elapsed() < milliseconds)
        QThread::msleep(static_cast<unsigned long>(qMin<qint64>(10, milliseconds - timer.elapsed())));
}
