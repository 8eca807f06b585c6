#include "UPThreadChangeElement.h"

#include "ICLoggerModel.h"

#include <QElapsedTimer>

UPThreadChangeElement::UPThreadChangeElement() : UPElement(QStringLiteral("UPThreadChangeElement"))
{
}

UPThreadChangeElement::~UPThreadChangeElement()
{
    mfStopThread();
    wait();
    gfVisibleHandOverAcquire(this);
}

void UPThreadChangeElement::mpSetEnabled(bool enabled)
{
    if (enabled == mpIsEnabled())
        return;
    UPElement::mpSetEnabled(enabled);
    if (!enabled) {
        mfStopThread();
    } else if (mvStopped) {
        mvStopped = false;
        start(QThread::InheritPriority);
    }
}

void UPThreadChangeElement::mpPushData(TVKScreenGrabberDataBase *data)
{
    if (!mpIsEnabled()) {
        UPElement::mpPushData(data);
        return;
    }
    const qint64 start = mvClock.nowMs();
    if (mvNext)
        mvNext->mpPrepareAhead(data);
    const qint64 ahead = mvClock.nowMs() - start;
    {
        TVKMutexLocker locker(&mvQueueMutex);
        mvQueue.append({TVKScreenGrabberDataWrapper(name(), data), ahead});
    }
    mvItemsAvailable.release();
}

void UPThreadChangeElement::mfStopThread()
{
    if (mvStopped)
        return;
    mvStopped = true;
    mvItemsAvailable.release();
    wait();
    gfVisibleHandOverAcquire(this);
    QList<Queued> released;
    {
        TVKMutexLocker locker(&mvQueueMutex);
        released.swap(mvQueue);
    }
    while (mvItemsAvailable.tryAcquire()) {
    }
}

int UPThreadChangeElement::mpGetQueueLength()
{
    TVKMutexLocker locker(&mvQueueMutex);
    return mvQueue.size();
}

void UPThreadChangeElement::run()
{
    TVKVisibleThreadEnd end(this);
    QElapsedTimer alive;
    alive.start();
    while (!mvStopped) {
        if (alive.elapsed() > 60000) {
            gfLog(gLogDebug,
                  QStringLiteral("[UPThreadChangeElement::run] Thread %1 is still running.").arg(name()));
            alive.restart();
        }
        mvItemsAvailable.acquire();
        if (mvStopped)
            break;
        Queued queued;
        {
            TVKMutexLocker locker(&mvQueueMutex);
            if (!mvQueue.isEmpty())
                queued = mvQueue.takeFirst();
        }
        if (!queued.wrapper.mpGetData())
            continue;
        const qint64 start = mvClock.nowMs();
        if (mvNext)
            mvNext->mpPushData(queued.wrapper.mpGetData());
        queued.wrapper = TVKScreenGrabberDataWrapper();
        const int rest = upRestAfter(queued.aheadMs + (mvClock.nowMs() - start), mvMaxCpuLoad);
        if (rest > 0)
            mfRest(rest);
    }
}

void UPThreadChangeElement::mfRest(int milliseconds)
{
    if (mvClock.rest)
        mvClock.rest(milliseconds);
    else
        msleep(unsigned(milliseconds));
}
