#pragma once

#include "TVKCursor.h"
#include "TVKMouseGrabber.h"

#include <QObject>

#include <atomic>

class QTimer;
class TVKDesktop;
class TVKThread;
class UPServer;

// Samples the pointer every 30 ms and reports position and shape changes in the coordinates of the
// sent picture: ((x - offset) * scale), truncated. Shapes are read once per handle, scaled by the
// current factors; a change of either factor empties the cache and asks for the shapes again.
// Every slot runs on the grabber's thread.
class UPMouseGrabberWorker : public QObject
{
    Q_OBJECT
public:
    // The sampling seams: where the pointer is read and whether the thread is on the input desktop.
    explicit UPMouseGrabberWorker(TVKCursorSampling sampling = TVKCursorSampling());
    ~UPMouseGrabberWorker() override;

    int cachedCursors() const { return mvCursorCache.size(); }

public slots:
    void init();
    void start();
    void stop();
    void setTransformation(int aX, int aY, float aScaleFactorX, float aScaleFactorY);
    void sendMousePosition();

signals:
    void sgMouseChanged(int aPosX, int aPosY, TVKCursor acCursor);
    void sgResetMouseCursors();

private slots:
    void onTimeout();

private:
    void mfEmit(int x, int y, const TVKCursor &cursor);

    TVKCursorSampling mvSampling;
    TVKDesktop *mvDesktop = nullptr;
    bool mvForceSend = false;
    QTimer *mvTimer = nullptr;
    TVKCursorCache mvCursorCache;
    int mvOffsetX = 0;
    int mvOffsetY = 0;
    float mvScaleX = 1.0f;
    float mvScaleY = 1.0f;
    bool mvLastVisible = false;
    qint64 mvLastHandle = -1;
    int mvLastX = -1;
    int mvLastY = -1;
};

// The session owner's handle on the pointer sampling: its worker runs in the thread
// "UPMouseGrabber" and reports to the owner's onMouseChanged and onResetMouseCursors. Lives on the
// owner's thread.
class UPMouseGrabber : public QObject
{
    Q_OBJECT
public:
    explicit UPMouseGrabber(UPServer *owner, TVKCursorSampling sampling = TVKCursorSampling());
    ~UPMouseGrabber() override;

    void mpStart();
    void mpStop();
    void setTransformation(int x, int y, float scaleX, float scaleY);

    bool isStarted() const { return mvStarted; }
    UPMouseGrabberWorker *worker() const { return mvWorker; }

signals:
    // Declared for the interface; the worker's signals go straight to the owner.
    void sgMouseChanged(int aPosX, int aPosY, TVKCursor acCursor);
    void sgResetMouseCursors();

private:
    bool mvStarted = false;
    UPMouseGrabberWorker *mvWorker;
    TVKThread *mvThread;
};
