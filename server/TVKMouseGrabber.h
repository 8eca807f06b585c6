#pragma once

#include "TVKCursor.h"

#include <QMap>
#include <QObject>

#include <functional>
#include <memory>

class QTimer;
class TVKDesktop;
class TVKThread;

namespace platform {
class CursorSource;
}

// Pointer shapes by handle, as read once and scaled like the video.
using TVKCursorCache = QMap<quint32, TVKCursor>;

// Where a cursor worker's desktop reads the pointer (null: the session's pointer), and whether the
// sampling thread is on the input desktop (empty: TVKDesktop::mpIsThreadOnInputDesktop).
struct TVKCursorSampling
{
    std::function<std::unique_ptr<platform::CursorSource>()> source;
    std::function<bool()> onInputDesktop;
};

// Samples the pointer every 30 ms in its own thread and reports changes in the coordinates of the sent
// image. Every slot runs in the worker's thread; the owner reaches it only by queued calls.
class TVKMouseGrabberWorker : public QObject
{
    Q_OBJECT
public:
    explicit TVKMouseGrabberWorker(TVKCursorSampling sampling = TVKCursorSampling());
    // Reports the pointer hidden at the transformed origin.
    ~TVKMouseGrabberWorker() override;

    // Position, handle and visibility (handle not 0) of the pointer; a new shape is read into the
    // cache, scaled by the factors. False when the position cannot be read. This one uses the
    // worker's own desktop, cache and factors.
    bool mfReadCursor(int *x, int *y, quint32 *handle, bool *visible);
    bool mfIsCursorCached(quint32 handle) const { return mvCursorCache.contains(handle); }
    // A copy of the cached shape; false when the handle is not cached.
    bool mfGetCachedCursor(quint32 handle, TVKCursor *out) const;
    // The same on another sampler's desktop, cache and factors (the unified client's pointer grabber).
    static bool mfReadCursor(TVKDesktop *desktop, TVKCursorCache &cache, float scaleX, float scaleY, int *x,
                             int *y, quint32 *handle, bool *visible);
    static bool mfGetCachedCursor(const TVKCursorCache &cache, quint32 handle, TVKCursor *out);
    // Emits sgMouseChanged with the position transformed by the current offset and factors.
    void mfEmitMouseChanged(int x, int y, const TVKCursor &cursor);

public slots:
    void mpInit();
    void mpStart();
    void mpStop();
    void mpSendMousePosition();
    void mpSetTransformation(int aX, int aY, float aScaleFactorX, float aScaleFactorY);

signals:
    void sgMouseChanged(int aPosX, int aPosY, TVKCursor acCursor);
    void sgResetMouseCursors();

protected:
    // For a worker of another client over the same sampling: className names it in the destructor's
    // log lines.
    TVKMouseGrabberWorker(TVKCursorSampling sampling, const QString &className);
    // Connects the sampling timer made by mpInit to the slot that runs mfSample.
    virtual void mfConnectTimer(QTimer *timer);
    // One sample: reports the pointer when it changed or a report was asked for.
    void mfSample();
    // The steps of a transformation change, for a worker whose rule of when the shapes go stale
    // differs: whether the four values are the current ones; emptying the cache and telling the
    // receiver to forget the shapes it has; storing the values and asking for a report.
    bool mfIsCurrentTransformation(int x, int y, float scaleX, float scaleY) const;
    float mfGetScaleX() const { return mvScaleX; }
    void mfClearCursorCache();
    // The next visible shape is reported as new, whatever handle was last reported.
    void mfForgetLastHandle() { mvLastHandle = 0xffffffffu; }
    void mfStoreTransformation(int x, int y, float scaleX, float scaleY);

private slots:
    void mpOnTimeout();

private:
    void mfRemember(int x, int y, quint32 handle, bool visible);

    QString mvClassName;
    TVKCursorSampling mvSampling;
    TVKDesktop *mvDesktop = nullptr;
    bool mvForce = false;
    QTimer *mvTimer = nullptr;
    TVKCursorCache mvCursorCache;
    int mvOffsetX = 0;
    int mvOffsetY = 0;
    float mvScaleX = 1.0f;
    float mvScaleY = 1.0f;
    bool mvLastVisible = false;
    quint32 mvLastHandle = 0xffffffffu;
    int mvLastX = -1;
    int mvLastY = -1;
};

// The sharing server's handle on the cursor worker and its thread "TVKMouseGrabber". Lives in the
// server's thread.
class TVKMouseGrabber : public QObject
{
    Q_OBJECT
public:
    // server: receives sgMouseChanged in mpOnMouseChanged and sgResetMouseCursors in
    // mpOnResetMouseCursors, queued.
    explicit TVKMouseGrabber(QObject *server, TVKCursorSampling sampling = TVKCursorSampling());
    ~TVKMouseGrabber() override;

    void mpStart();
    void mpStop();
    bool mpIsRunning() const { return mvRunning; }
    void mpSendMousePosition();
    void mpSetTransformation(int x, int y, float scaleX, float scaleY);

private:
    bool mvRunning = false;
    TVKMouseGrabberWorker *mvWorker;
    TVKThread *mvThread;
    // Hands the worker's reports to the server's thread as posted events a race checker can follow.
    QObject *mvRelay;
};
