#include "TVKMouseGrabber.h"

#include "ICLoggerModel.h"
#include "TVKDesktop.h"
#include "TVKImageHelpers.h"
#include "TVKServerSideChannel.h"
#include "TVKThread.h"
#include "TVKVisibleMutexLocker.h"
#include "platform/CursorSource.h"
#include "platform/ScreenSource.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int cSampleIntervalMs = 30;

QImage scaled(const QImage &image, float scaleX, float scaleY)
{
    return image.scaled(static_cast<int>(image.width() * scaleX), static_cast<int>(image.height() * scaleY),
                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The shape as the Base Unit draws it: colour and AND mask in 24-bit RGB, an XOR mask without alpha
// in 32-bit ARGB with every alpha byte 0, all scaled like the video.
void scaleCursor(TVKCursor *cursor, float scaleX, float scaleY)
{
    if (!cursor->mvColorImage.isNull())
        cursor->mvColorImage =
            scaled(cursor->mvColorImage, scaleX, scaleY).convertToFormat(QImage::Format_RGB888);
    if (!cursor->mvAndMask.isNull())
        cursor->mvAndMask = scaled(cursor->mvAndMask, scaleX, scaleY).convertToFormat(QImage::Format_RGB888);
    if (!cursor->mvXorMask.isNull()) {
        if (gfHasAlpha(cursor->mvXorMask)) {
            cursor->mvXorMask = scaled(cursor->mvXorMask, scaleX, scaleY);
        } else {
            QImage mask = scaled(cursor->mvXorMask.convertToFormat(QImage::Format_RGB888), scaleX, scaleY)
                              .convertToFormat(QImage::Format_ARGB32);
            gfSetAlpha(mask, 0);
            cursor->mvXorMask = mask;
        }
    }
    cursor->mvHotSpotX = static_cast<int>(cursor->mvHotSpotX * scaleX);
    cursor->mvHotSpotY = static_cast<int>(cursor->mvHotSpotY * scaleY);
}

} // namespace

TVKMouseGrabberWorker::TVKMouseGrabberWorker(TVKCursorSampling sampling)
    : TVKMouseGrabberWorker(std::move(sampling), QStringLiteral("TVKMouseGrabberWorker"))
{
}

TVKMouseGrabberWorker::TVKMouseGrabberWorker(TVKCursorSampling sampling, const QString &className)
    : mvClassName(className), mvSampling(std::move(sampling))
{
}

TVKMouseGrabberWorker::~TVKMouseGrabberWorker()
{
    gfVisibleHandOverAcquire(this);
    gfLog(gLogDebug, QStringLiteral("[%1::~%1] Begin").arg(mvClassName));
    mfEmitMouseChanged(0, 0, TVKCursor());
    delete mvDesktop;
    delete mvTimer;
    gfLog(gLogDebug, QStringLiteral("[%1::~%1] End").arg(mvClassName));
}

void TVKMouseGrabberWorker::mpInit()
{
    delete mvDesktop;
    delete mvTimer;
    if (mvSampling.source)
        mvDesktop = new TVKDesktop(nullptr, mvSampling.source(), this);
    else
        mvDesktop = new TVKDesktop(this);
    mvTimer = new QTimer();
    mvTimer->setInterval(cSampleIntervalMs);
    mfConnectTimer(mvTimer);
}

void TVKMouseGrabberWorker::mfConnectTimer(QTimer *timer)
{
    connect(timer, &QTimer::timeout, this, &TVKMouseGrabberWorker::mpOnTimeout);
}

void TVKMouseGrabberWorker::mpStart()
{
    if (mvTimer && !mvTimer->isActive())
        mvTimer->start();
}

void TVKMouseGrabberWorker::mpStop()
{
    if (mvTimer)
        mvTimer->stop();
}

void TVKMouseGrabberWorker::mpSendMousePosition()
{
    mvForce = true;
}

void TVKMouseGrabberWorker::mpSetTransformation(int aX, int aY, float aScaleFactorX, float aScaleFactorY)
{
    if (mfIsCurrentTransformation(aX, aY, aScaleFactorX, aScaleFactorY))
        return;
    // The cached shapes are scaled with both factors, so either one changing makes them stale.
    if (aScaleFactorX != mvScaleX || aScaleFactorY != mvScaleY)
        mfClearCursorCache();
    mfStoreTransformation(aX, aY, aScaleFactorX, aScaleFactorY);
}

bool TVKMouseGrabberWorker::mfIsCurrentTransformation(int x, int y, float scaleX, float scaleY) const
{
    return x == mvOffsetX && y == mvOffsetY && scaleX == mvScaleX && scaleY == mvScaleY;
}

void TVKMouseGrabberWorker::mfClearCursorCache()
{
    gfLog(gLogDebug, QStringLiteral("Clearing mouse cursor cache due to changed scale factor."));
    mvCursorCache.clear();
    emit sgResetMouseCursors();
}

void TVKMouseGrabberWorker::mfStoreTransformation(int x, int y, float scaleX, float scaleY)
{
    mvOffsetX = x;
    mvOffsetY = y;
    mvScaleX = scaleX;
    mvScaleY = scaleY;
    mvForce = true;
}

void TVKMouseGrabberWorker::mfEmitMouseChanged(int x, int y, const TVKCursor &cursor)
{
    emit sgMouseChanged(static_cast<int>((x - mvOffsetX) * mvScaleX),
                        static_cast<int>((y - mvOffsetY) * mvScaleY), cursor);
}

void TVKMouseGrabberWorker::mfRemember(int x, int y, quint32 handle, bool visible)
{
    mvLastX = x;
    mvLastY = y;
    mvLastHandle = handle;
    mvLastVisible = visible;
}

void TVKMouseGrabberWorker::mpOnTimeout()
{
    mfSample();
}

void TVKMouseGrabberWorker::mfSample()
{
    const bool onInputDesktop =
        mvSampling.onInputDesktop ? mvSampling.onInputDesktop() : TVKDesktop::mpIsThreadOnInputDesktop();
    if (!onInputDesktop) {
        if (mvLastX != 0 || mvLastY != 0 || mvLastHandle != 0 || mvForce) {
            mfEmitMouseChanged(0, 0, TVKCursor());
            mfRemember(0, 0, 0, false);
        }
        mvForce = false;
        return;
    }
    int x = 0;
    int y = 0;
    quint32 handle = 0;
    bool visible = false;
    if (!mfReadCursor(&x, &y, &handle, &visible)) {
        mvForce = false;
        return;
    }
    if (x != mvLastX || y != mvLastY || handle != mvLastHandle || visible != mvLastVisible || mvForce) {
        if (!visible) {
            mfEmitMouseChanged(x, y, TVKCursor());
        } else {
            TVKCursor cursor;
            if (mfGetCachedCursor(handle, &cursor))
                mfEmitMouseChanged(x, y, cursor);
        }
        mfRemember(x, y, handle, visible);
    }
    mvForce = false;
}

bool TVKMouseGrabberWorker::mfReadCursor(int *x, int *y, quint32 *handle, bool *visible)
{
    if (!mvDesktop)
        return false;
    return mfReadCursor(mvDesktop, mvCursorCache, mvScaleX, mvScaleY, x, y, handle, visible);
}

bool TVKMouseGrabberWorker::mfGetCachedCursor(quint32 handle, TVKCursor *out) const
{
    return mfGetCachedCursor(mvCursorCache, handle, out);
}

bool TVKMouseGrabberWorker::mfReadCursor(TVKDesktop *desktop, TVKCursorCache &cache, float scaleX,
                                         float scaleY, int *x, int *y, quint32 *handle, bool *visible)
{
    if (!desktop->mpReadCursorPosition(x, y, handle))
        return false;
    *visible = *handle != 0;
    if (*handle == 0 || cache.contains(*handle))
        return true;
    // A shape whose pictures cannot be read is cached empty and so reported as hidden.
    TVKCursor cursor;
    desktop->mfGetCursor(*handle, &cursor);
    scaleCursor(&cursor, scaleX, scaleY);
    cache.insert(*handle, cursor);
    return true;
}

bool TVKMouseGrabberWorker::mfGetCachedCursor(const TVKCursorCache &cache, quint32 handle, TVKCursor *out)
{
    const auto found = cache.constFind(handle);
    if (found == cache.constEnd())
        return false;
    *out = found.value();
    return true;
}

namespace {

// One report of the worker on its way to the server: a pointer change, or the reset without a cursor.
class TVKMouseReportEvent : public QEvent
{
public:
    static constexpr QEvent::Type cType = static_cast<QEvent::Type>(1001);
    TVKMouseReportEvent() : QEvent(cType), mvReset(true) {}
    TVKMouseReportEvent(int x, int y, const TVKCursor &cursor)
        : QEvent(cType), mvX(x), mvY(y), mvCursor(cursor)
    {
    }

    bool mvReset = false;
    int mvX = 0;
    int mvY = 0;
    TVKCursor mvCursor;
};

// Lives in the server's thread and calls the server's slots with the reports posted to it. Qt's own
// queued signals would carry the cursor the same way, but through a hand-over a race checker cannot see.
class TVKMouseReportRelay : public QObject
{
public:
    explicit TVKMouseReportRelay(QObject *server) : mvServer(server) {}

    bool event(QEvent *event) override
    {
        gfAcceptPostedEvent(event);
        if (event->type() != TVKMouseReportEvent::cType)
            return QObject::event(event);
        auto *report = static_cast<TVKMouseReportEvent *>(event);
        if (report->mvReset)
            QMetaObject::invokeMethod(mvServer, "mpOnResetMouseCursors", Qt::DirectConnection);
        else
            QMetaObject::invokeMethod(mvServer, "mpOnMouseChanged", Qt::DirectConnection,
                                      Q_ARG(int, report->mvX), Q_ARG(int, report->mvY),
                                      Q_ARG(TVKCursor, report->mvCursor));
        return true;
    }

private:
    QPointer<QObject> mvServer;
};

} // namespace

TVKMouseGrabber::TVKMouseGrabber(QObject *server, TVKCursorSampling sampling)
    : mvWorker(new TVKMouseGrabberWorker(std::move(sampling))),
      mvThread(new TVKThread(QStringLiteral("TVKMouseGrabber"))), mvRelay(new TVKMouseReportRelay(server))
{
    QObject *relay = mvRelay;
    connect(
        mvWorker, &TVKMouseGrabberWorker::sgMouseChanged, mvWorker,
        [relay](int x, int y, const TVKCursor &cursor) {
            gfPostVisibleEvent(relay, new TVKMouseReportEvent(x, y, cursor));
        },
        Qt::DirectConnection);
    connect(
        mvWorker, &TVKMouseGrabberWorker::sgResetMouseCursors, mvWorker,
        [relay] { gfPostVisibleEvent(relay, new TVKMouseReportEvent()); }, Qt::DirectConnection);
    mvWorker->moveToThread(mvThread);
    mvThread->start(QThread::InheritPriority);
    QMetaObject::invokeMethod(mvWorker, "mpInit", Qt::QueuedConnection);
}

TVKMouseGrabber::~TVKMouseGrabber()
{
    gfLog(gLogDebug, QStringLiteral("[TVKMouseGrabber::~TVKMouseGrabber] Begin"));
    mpStop();
    gfDeleteWorkerAndEndThread(mvWorker, mvThread);
    // The worker's last reports, its goodbye included, are handed over before the relay goes.
    QCoreApplication::sendPostedEvents(mvRelay, TVKMouseReportEvent::cType);
    delete mvRelay;
    gfLog(gLogDebug, QStringLiteral("[TVKMouseGrabber::~TVKMouseGrabber] End"));
}

void TVKMouseGrabber::mpStart()
{
    if (mvRunning)
        return;
    gfLog(gLogDebug, QStringLiteral("[TVKMouseGrabber::mpStart] Starting mouse grabber."));
    QMetaObject::invokeMethod(mvWorker, "mpStart", Qt::QueuedConnection);
    mvRunning = true;
}

void TVKMouseGrabber::mpStop()
{
    if (!mvRunning)
        return;
    gfLog(gLogDebug, QStringLiteral("[TVKMouseGrabber::mpStop] Stopping mouse grabber."));
    QMetaObject::invokeMethod(mvWorker, "mpStop", Qt::QueuedConnection);
    mvRunning = false;
}

void TVKMouseGrabber::mpSendMousePosition()
{
    QMetaObject::invokeMethod(mvWorker, "mpSendMousePosition", Qt::QueuedConnection);
}

void TVKMouseGrabber::mpSetTransformation(int x, int y, float scaleX, float scaleY)
{
    QMetaObject::invokeMethod(mvWorker, "mpSetTransformation", Qt::QueuedConnection, Q_ARG(int, x),
                              Q_ARG(int, y), Q_ARG(float, scaleX), Q_ARG(float, scaleY));
}
