#include "UPMouseGrabber.h"

#include "TVKThread.h"
#include "TVKVisibleMutexLocker.h"
#include "UPLogging.h"
#include "UPServer.h"

void UPMouseGrabberWorker::setTransformation(int aX, int aY, float aScaleFactorX, float aScaleFactorY)
{
    if (mfIsCurrentTransformation(aX, aY, aScaleFactorX, aScaleFactorY))
        return;
    if (aScaleFactorX != mfGetScaleX()) {
        mfClearCursorCache();
        mfForgetLastHandle();
    }
    mfStoreTransformation(aX, aY, aScaleFactorX, aScaleFactorY);
}

UPMouseGrabber::UPMouseGrabber(UPServer *owner, TVKCursorSampling sampling)
    : mvWorker(new UPMouseGrabberWorker(std::move(sampling))),
      mvThread(new TVKThread(QStringLiteral("UPMouseGrabber")))
{
    if (owner)
        mfConnectTo(owner);
    mvWorker->moveToThread(mvThread);
    mvThread->start(QThread::InheritPriority);
    QMetaObject::invokeMethod(mvWorker, "init", Qt::QueuedConnection);
}

void UPMouseGrabber::mfConnectTo(UPServer *owner)
{
    // The cursor images are made in the worker's thread and reach the owner through Qt's event queue,
    // a hand-over race checkers cannot see: each report is marked when it leaves (a direct connection,
    // made first, so it runs before the queued copy is posted) and when it arrives.
    UPMouseGrabberWorker *worker = mvWorker;
    connect(
        mvWorker, &TVKMouseGrabberWorker::sgMouseChanged, mvWorker,
        [worker] { gfVisibleHandOverRelease(worker); }, Qt::DirectConnection);
    connect(mvWorker, &TVKMouseGrabberWorker::sgMouseChanged, owner,
            [owner, worker](int x, int y, const TVKCursor &cursor) {
                gfVisibleHandOverAcquire(worker);
                owner->onMouseChanged(x, y, cursor);
            });
    connect(mvWorker, &TVKMouseGrabberWorker::sgResetMouseCursors, owner, &UPServer::onResetMouseCursors);
}

UPMouseGrabber::~UPMouseGrabber()
{
    upLogDebug(QStringLiteral("[UPMouseGrabber::~UPMouseGrabber] Begin"));
    mpStop();
    gfDeleteWorkerAndEndThread(mvWorker, mvThread);
    upLogDebug(QStringLiteral("[UPMouseGrabber::~UPMouseGrabber] End"));
}

void UPMouseGrabber::mpStart()
{
    if (mvStarted)
        return;
    upLogDebug(QStringLiteral("[UPMouseGrabber::mpStart] Starting mouse grabber."));
    QMetaObject::invokeMethod(mvWorker, "start", Qt::QueuedConnection);
    mvStarted = true;
}

void UPMouseGrabber::mpStop()
{
    if (!mvStarted)
        return;
    upLogDebug(QStringLiteral("[UPMouseGrabber::mpStop] Stopping mouse grabber."));
    QMetaObject::invokeMethod(mvWorker, "stop", Qt::QueuedConnection);
    mvStarted = false;
}

void UPMouseGrabber::setTransformation(int x, int y, float scaleX, float scaleY)
{
    QMetaObject::invokeMethod(mvWorker, "setTransformation", Qt::QueuedConnection, Q_ARG(int, x),
                              Q_ARG(int, y), Q_ARG(float, scaleX), Q_ARG(float, scaleY));
}
