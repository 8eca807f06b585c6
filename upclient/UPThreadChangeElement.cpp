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
    if (mvNext)
        mvNext->mpPrepareAhead(data);
    {
        TVKMutexLocker locker(&mvQueueMutex);
        mvQueue.append(TVKScreenGrabberDataWrapper(name(), data));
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
    QList<TVKScreenGrabberDataWrapper> released;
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
        TVKScreenGrabberDataWrapper wrapper;
        {
            TVKMutexLocker locker(&mvQueueMutex);
            if (!mvQueue.isEmpty())
                wrapper = mvQueue.takeFirst();
        }
        if (!wrapper.mpGetData())
            continue;
        QElapsedTimer work;
        work.start();
        if (mvNext)
            mvNext->mpPushData(wrapper.mpGetData());
        wrapper = TVKScreenGrabberDataWrapper();
        const int rest = upRestAfter(work.elapsed(), mvMaxCpuLoad);
        if (rest > 0)
            msleep(unsigned(rest));
    }
}
