#pragma once

#include "TVKCursor.h"
#include "TVKMouseGrabber.h"

#include <QObject>
#include <QTimer>

class TVKThread;
class UPServer;

// Samples the pointer every 30 ms and reports position and shape changes in the coordinates of the
// sent picture: ((x - offset) * scale), truncated. The sampling is the sharing server's cursor
// worker's (its read, cache and transformation); the slots, the timer's slot, the log lines and the
// rule of when the cached shapes are renewed are the unified client's own. Every slot runs on the
// grabber's thread.
class UPMouseGrabberWorker : public TVKMouseGrabberWorker
{
    Q_OBJECT
public:
    // The sampling seams: where the pointer is read and whether the thread is on the input desktop.
    explicit UPMouseGrabberWorker(TVKCursorSampling sampling = TVKCursorSampling())
        : TVKMouseGrabberWorker(std::move(sampling), QStringLiteral("UPMouseGrabberWorker"))
    {
    }

public slots:
    void init() { mpInit(); }
    void start() { mpStart(); }
    void stop() { mpStop(); }
    // Only a new horizontal factor renews the shapes (the cache is emptied and the receiver forgets
    // the shapes it was sent); a new vertical factor alone keeps the shapes as they were cached.
    void setTransformation(int aX, int aY, float aScaleFactorX, float aScaleFactorY);
    void sendMousePosition() { mpSendMousePosition(); }

protected:
    void mfConnectTimer(QTimer *timer) override
    {
        connect(timer, &QTimer::timeout, this, &UPMouseGrabberWorker::onTimeout);
    }

private slots:
    void onTimeout() { mfSample(); }
};

// The session owner's handle on the pointer sampling: its worker runs in the thread
// "UPMouseGrabber" and reports to the owner's onMouseChanged and onResetMouseCursors (without an owner
// the reports stay with the worker). Lives on the owner's thread. Going, it has the worker deleted in
// that thread, ends the thread and leaves the thread object to the owner's thread's event loop.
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
    void mfConnectTo(UPServer *owner);

    bool mvStarted = false;
    UPMouseGrabberWorker *mvWorker;
    TVKThread *mvThread;
};
