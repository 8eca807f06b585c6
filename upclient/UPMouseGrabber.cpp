#include "UPMouseGrabber.h"

#include "TVKDesktop.h"
#include "TVKThread.h"
#include "UPLogging.h"
#include "UPServer.h"
#include "platform/CursorSource.h"
#include "platform/ScreenSource.h"

#include <QTimer>

namespace {
const int kSampleIntervalMs = 30;
}

UPMouseGrabberWorker::UPMouseGrabberWorker(TVKCursorSampling sampling) : mvSampling(std::move(sampling)) {}

UPMouseGrabberWorker::~UPMouseGrabberWorker()
{
    upLogDebug(QStringLiteral("[UPMouseGrabberWorker::~UPMouseGrabberWorker] Begin"));
    mfEmit(0, 0, TVKCursor());
    delete mvDesktop;
    delete mvTimer;
    upLogDebug(QStringLiteral("[UPMouseGrabberWorker::~UPMouseGrabberWorker] End"));
}

void UPMouseGrabberWorker::init()
{
    delete mvDesktop;
    delete mvTimer;
    if (mvSampling.source)
        mvDesktop = new TVKDesktop(nullptr, mvSampling.source(), this);
    else
        mvDesktop = new TVKDesktop(this);
    mvTimer = new QTimer();
    connect(mvTimer, &QTimer::timeout, this, &UPMouseGrabberWorker::onTimeout);
    mvTimer->setInterval(kSampleIntervalMs);
}

void UPMouseGrabberWorker::start()
{
    if (mvTimer && !mvTimer->isActive())
        mvTimer->start();
}

void UPMouseGrabberWorker::stop()
{
    if (mvTimer)
        mvTimer->stop();
}

void UPMouseGrabberWorker::sendMousePosition()
{
    mvForceSend = true;
}

void UPMouseGrabberWorker::setTransformation(int aX, int aY, float aScaleFactorX, float aScaleFactorY)
{
    if (aX == mvOffsetX && aY == mvOffsetY && aScaleFactorX == mvScaleX && aScaleFactorY == mvScaleY)
        return;
    // Shapes are cached scaled by both factors.
    if (aScaleFactorX != mvScaleX || aScaleFactorY != mvScaleY) {
        upLogDebug(QStringLiteral("Clearing mouse cursor cache due to changed scale factor."));
        mvCursorCache.clear();
        mvLastHandle = -1;
        emit sgResetMouseCursors();
    }
    mvOffsetX = aX;
    mvOffsetY = aY;
    mvScaleX = aScaleFactorX;
    mvScaleY = aScaleFactorY;
    mvForceSend = true;
}

void UPMouseGrabberWorker::mfEmit(int x, int y, const TVKCursor &cursor)
{
    emit sgMouseChanged(int((x - mvOffsetX) * mvScaleX), int((y - mvOffsetY) * mvScaleY), cursor);
}

void UPMouseGrabberWorker::onTimeout()
{
    const bool onInputDesktop =
        mvSampling.onInputDesktop ? mvSampling.onInputDesktop() : TVKDesktop::mpIsThreadOnInputDesktop();
    if (!onInputDesktop) {
        if (mvLastX != 0 || mvLastY != 0 || mvLastHandle != 0 || mvForceSend) {
            mfEmit(0, 0, TVKCursor());
            mvLastX = 0;
            mvLastY = 0;
            mvLastHandle = 0;
            mvLastVisible = false;
        }
        mvForceSend = false;
        return;
    }
    int x = 0;
    int y = 0;
    quint32 handle = 0;
    bool visible = false;
    if (!mvDesktop || !TVKMouseGrabberWorker::mfReadCursor(mvDesktop, mvCursorCache, mvScaleX, mvScaleY, &x, &y,
                                                           &handle, &visible)) {
        mvForceSend = false;
        return;
    }
    if (x == mvLastX && y == mvLastY && qint64(handle) == mvLastHandle && visible == mvLastVisible && !mvForceSend)
        return;
    if (!visible) {
        mfEmit(x, y, TVKCursor());
    } else {
        TVKCursor cursor;
        if (TVKMouseGrabberWorker::mfGetCachedCursor(mvCursorCache, handle, &cursor))
            mfEmit(x, y, cursor);
    }
    mvLastX = x;
    mvLastY = y;
    mvLastHandle = handle;
    mvLastVisible = visible;
    mvForceSend = false;
}

UPMouseGrabber::UPMouseGrabber(UPServer *owner, TVKCursorSampling sampling)
    : mvWorker(new UPMouseGrabberWorker(std::move(sampling))), mvThread(new TVKThread(QStringLiteral("UPMouseGrabber")))
{
    connect(mvWorker, &UPMouseGrabberWorker::sgMouseChanged, owner, &UPServer::onMouseChanged);
    connect(mvWorker, &UPMouseGrabberWorker::sgResetMouseCursors, owner, &UPServer::onResetMouseCursors);
    mvWorker->moveToThread(mvThread);
    mvThread->start(QThread::InheritPriority);
    QMetaObject::invokeMethod(mvWorker, "init", Qt::QueuedConnection);
}

UPMouseGrabber::~UPMouseGrabber()
{
    upLogDebug(QStringLiteral("[UPMouseGrabber::~UPMouseGrabber] Begin"));
    mpStop();
    QMetaObject::invokeMethod(mvWorker, "deleteLater", Qt::BlockingQueuedConnection);
    mvThread->quit();
    mvThread->wait();
    delete mvThread;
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
    QMetaObject::invokeMethod(mvWorker, "setTransformation", Qt::QueuedConnection, Q_ARG(int, x), Q_ARG(int, y),
                              Q_ARG(float, scaleX), Q_ARG(float, scaleY));
}
