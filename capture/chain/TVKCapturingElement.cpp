#include "TVKCapturingElement.h"

#include "ICLoggerModel.h"
#include "TVKDesktop.h"
#include "TVKScreenGrabberData.h"
#include "TVKScreenGrabberImage.h"
#include "TVKTimestampProvider.h"
#include "TVKVisibleMutexLocker.h"

#include <QElapsedTimer>

TVKCapturingThread::TVKCapturingThread(int number, TVKCapturingElement *element, int x, int y, int width,
                                       int height, bool captureAlphaBlending, float maxCpuLoad)
    : mvNumber(number), mvElement(element), mvX(x), mvY(y), mvWidth(width), mvHeight(height),
      mvCaptureAlphaBlending(captureAlphaBlending), mvMaxCpuLoad(maxCpuLoad)
{
    setObjectName(QStringLiteral("TVKCapturingThread"));
}

void TVKCapturingThread::run()
{
    // First, so that the end is marked after the desktop (and its display connection) is gone.
    TVKVisibleThreadEnd end(this);
    QElapsedTimer statusTimer;
    statusTimer.start();
    TVKDesktop desktop;
    qint64 idle = 0;
    const QRect region(QPoint(mvX, mvY), QPoint(mvX + mvWidth - 1, mvY + mvHeight - 1));
    while (!mvStop) {
        if (statusTimer.elapsed() > 60000) {
            gfLog(gLogDebug, QStringLiteral("Capturing thread %1 is still running.").arg(mvNumber));
            statusTimer.restart();
        }
        TVKScreenGrabberDataBase *base = mvElement->mpTakeQueuedItem();
        if (!base) {
            QThread::msleep(10);
            idle += 10;
            continue;
        }
        auto *item = static_cast<TVKScreenGrabberData *>(base);
        TVKTimestampProvider *provider = item->mpGetTimestampProvider();
        item->mvTimestamp = provider ? provider->mpGetTimestamp() : 0;
        item->mvPartialUpdate = false;

        QElapsedTimer grabTimer;
        grabTimer.start();
        if (item->mpGetCurrentImage() &&
            !desktop.mpGrabScreen(region, mvCaptureAlphaBlending, item->mpGetCurrentImage()))
            gfLog(gLogError, QStringLiteral("Could not grab screen data."));
        const int limit = TVKScreenGrabberElement::mpLoadLimitSleep(mvMaxCpuLoad, grabTimer.elapsed());
        const int sleep = static_cast<int>(qMax<qint64>(0, limit - idle));
        idle = 0;
        mvElement->mpForwardData(item);
        if (sleep != 0)
            mfSleep(sleep);
    }
}

void TVKCapturingThread::mfSleep(int milliseconds)
{
    // In short steps, so a stop never waits for a whole pause.
    QElapsedTimer timer;
    timer.start();
    while (!mvStop && timer.elapsed() < milliseconds)
        QThread::msleep(static_cast<unsigned long>(qMin<qint64>(10, milliseconds - timer.elapsed())));
}

TVKCapturingElement::TVKCapturingElement() : TVKCapturingElementBase(QStringLiteral("TVKCapturingElement"))
{
}

TVKCapturingElement::~TVKCapturingElement()
{
    mpStop();
}

void TVKCapturingElement::mpStop()
{
    mfStopThreads();
    mvRotationSet = false;
    TVKVisibleMutexLocker locker(&mvQueueMutex);
    for (TVKScreenGrabberDataBase *item : qAsConst(mvQueue))
        item->mpUnlock(mvName);
    mvQueue.clear();
}

void TVKCapturingElement::mpPushData(TVKScreenGrabberDataBase *item)
{
    if (!mvEnabled) {
        TVKScreenGrabberElement::mpPushData(item);
        return;
    }
    item->mpLock(mvName);
    TVKVisibleMutexLocker locker(&mvQueueMutex);
    mvQueue.append(item);
}

TVKScreenGrabberDataBase *TVKCapturingElement::mpTakeQueuedItem()
{
    TVKVisibleMutexLocker locker(&mvQueueMutex);
    return mvQueue.isEmpty() ? nullptr : mvQueue.takeFirst();
}

void TVKCapturingElement::mpSetCaptureRegion(int x, int y, int width, int height, bool captureAlphaBlending,
                                             int rotation)
{
    if (mfStoreCaptureRegion(x, y, width, height, captureAlphaBlending, rotation))
        mfStartThreads();
}

void TVKCapturingElement::mpForwardData(TVKScreenGrabberDataBase *base)
{
    auto *item = static_cast<TVKScreenGrabberData *>(base);
    if (item->mvTimestamp < mvLastTimestamp)
        gfLog(gLogWarn,
              QStringLiteral("Timestamp jump! From %1 to %2.").arg(mvLastTimestamp).arg(item->mvTimestamp));
    if (mvNextElement) {
        mvLastTimestamp = item->mvTimestamp;
        mvNextElement->mpPushData(item);
    }
    item->mpUnlock(mvName);
}

void TVKCapturingElement::mfStopThreads()
{
    for (TVKCapturingThread *thread : qAsConst(mvThreads)) {
        thread->mpRequestStop();
        thread->wait();
        gfVisibleHandOverAcquire(thread);
    }
    qDeleteAll(mvThreads);
    mvThreads.clear();
}

void TVKCapturingElement::mfStartThreads()
{
    mfStopThreads();
    gfLog(gLogDebug, QStringLiteral("Initializing %1 capturing threads.").arg(1));
    auto *thread = new TVKCapturingThread(0, this, mvCaptureX, mvCaptureY, mvCaptureWidth, mvCaptureHeight,
                                          mvCaptureAlphaBlending, mvMaxCpuLoad);
    mvThreads.append(thread);
    ++mvThreadStarts;
    thread->start(QThread::InheritPriority);
}
