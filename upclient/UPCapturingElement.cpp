#include "UPCapturingElement.h"

#include "ICLoggerModel.h"
#include "TVKDesktop.h"
#include "TVKTimestampProvider.h"
#include "UPData.h"

#include <QElapsedTimer>

namespace {
const QString kName = QStringLiteral("UPCapturingElement");
}

UPCapturingThread::UPCapturingThread(int index, UPCapturingElement *element, const QRect &region,
                                     bool alphaBlending, float maxCpuLoad)
    : mvIndex(index), mvElement(element), mvRegion(region), mvAlphaBlending(alphaBlending),
      mvMaxCpuLoad(upClampCpuLoad(maxCpuLoad))
{
}

void UPCapturingThread::run()
{
    TVKVisibleThreadEnd end(this);
    TVKDesktop desktop;
    qint64 idle = 0;
    QElapsedTimer alive;
    alive.start();
    while (!mvStopRequested) {
        if (alive.elapsed() > 60000) {
            gfLog(gLogDebug, QStringLiteral("Capturing thread %1 is still running.").arg(mvIndex));
            alive.restart();
        }
        auto *frame = static_cast<UPScreenGrabberData *>(mvElement->mpTakeNextFrame());
        if (!frame) {
            msleep(10);
            idle += 10;
            continue;
        }
        if (frame->mpGetTimestampProvider())
            frame->mvTimestamp = frame->mpGetTimestampProvider()->mpGetTimestamp();
        QElapsedTimer grab;
        grab.start();
        if (!desktop.mpGrabScreen(mvRegion, mvAlphaBlending, frame->mpGetImage()))
            gfLog(gLogError, QStringLiteral("Could not grab screen data."));
        const int rest = upRestAfter(grab.elapsed(), mvMaxCpuLoad);
        const qint64 sleep = rest - std::min<qint64>(rest, idle);
        idle = 0;
        mvElement->mpFrameCaptured(frame);
        if (sleep > 0)
            msleep(unsigned(sleep));
    }
}

UPCapturingElement::UPCapturingElement() : UPCapturingElementBase(kName)
{
}

UPCapturingElement::~UPCapturingElement()
{
    mfStopThreads();
    TVKMutexLocker locker(&mvQueueMutex);
    for (TVKScreenGrabberDataBase *data : mvQueue)
        data->mpUnlock(name());
    mvQueue.clear();
}

void UPCapturingElement::mpPushData(TVKScreenGrabberDataBase *data)
{
    if (!mpIsEnabled()) {
        UPElement::mpPushData(data);
        return;
    }
    data->mpLock(name());
    TVKMutexLocker locker(&mvQueueMutex);
    mvQueue.append(data);
}

void UPCapturingElement::mfStopThreads()
{
    for (UPCapturingThread *thread : mvCaptureThreads)
        thread->mpRequestStop();
    for (UPCapturingThread *thread : mvCaptureThreads) {
        thread->wait();
        gfVisibleHandOverAcquire(thread);
        delete thread;
    }
    mvCaptureThreads.clear();
}

bool UPCapturingElement::mpSetCaptureRegion(const QRect &region, bool alphaBlending, int rotation,
                                            int displayId, int engineType)
{
    if (!UPCapturingElementBase::mpSetCaptureRegion(region, alphaBlending, rotation, displayId, engineType))
        return false;
    mfStopThreads();
    gfLog(gLogDebug, QStringLiteral("Initializing %1 capturing threads.").arg(1));
    auto *thread = new UPCapturingThread(0, this, mvRegion, mvAlphaBlending, mvMaxCpuLoad);
    mvCaptureThreads.append(thread);
    thread->start(QThread::InheritPriority);
    return true;
}

TVKScreenGrabberDataBase *UPCapturingElement::mpTakeNextFrame()
{
    TVKMutexLocker locker(&mvQueueMutex);
    return mvQueue.isEmpty() ? nullptr : mvQueue.takeFirst();
}

void UPCapturingElement::mpFrameCaptured(TVKScreenGrabberDataBase *data)
{
    auto *frame = static_cast<UPScreenGrabberData *>(data);
    if (frame->mvTimestamp < mvLastTimestamp)
        gfLog(gLogWarn,
              QStringLiteral("Timestamp jump! From %1 to %2.").arg(mvLastTimestamp).arg(frame->mvTimestamp));
    if (mvNext) {
        mvLastTimestamp = frame->mvTimestamp;
        mvNext->mpPushData(frame);
    }
    data->mpUnlock(name());
}
