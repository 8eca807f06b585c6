#pragma once

#include "TVKConnection.h"
#include "TVKConnectionDelegate.h"

#include <QSemaphore>
#include <QString>
#include <QThread>
#include <mutex>

class QEvent;
class TVKAbstractConnection;
class TVKClientConnection;
class TVKConnection;
class TVKConnectionClient;

// Posts the event to a receiver in another thread with a hand-over mark ThreadSanitizer can see (Qt's own
// is invisible to it); the receiver's event() calls gfAcceptPostedEvent first.
void gfPostVisibleEvent(QObject *receiver, QEvent *event);
void gfAcceptPostedEvent(QEvent *event);

// The framed connection of a server-side channel: accepts the posted send events visibly.
class TVKServerSideConnection : public TVKConnection
{
    Q_OBJECT
public:
    using TVKConnection::TVKConnection;
    bool event(QEvent *event) override;
};

// Common ground of a session's admin and data channels. The object lives in the thread that owns the
// session (the server's thread); its connection and device live in the thread this object runs,
// where the delegate operations are called. Work crosses only as posted events: received data and
// close requests to this object, texts and blocks to the connection.
class TVKServerSideChannel : public QThread, public TVKConnectionDelegate
{
    Q_OBJECT
public:
    // Has the connection client make the device for the descriptor; null device when it cannot.
    TVKServerSideChannel(TVKClientConnection *session, const QString &clientAddress,
                         const QString &secondText, TVKConnectionClient *client, const QString &descriptor,
                         const QString &deviceName, const QString &className);
    ~TVKServerSideChannel() override;

    // Ends the thread: asks its event loop to exit and waits in 100 ms steps, at most 10000 ms (or the
    // limit set). True when the thread has ended.
    bool mpStop();
    // How long mpStop waits; called in the owner's thread.
    void mpSetStopLimit(int milliseconds) { mvStopLimitMs = milliseconds; }
    // Stops and deletes the channel. A thread that does not end in time is logged, cut off from its
    // session and deleted once it has finished (the owner's thread's event loop looks every 100 ms);
    // a running thread is never deleted.
    static void gpRelease(TVKServerSideChannel *channel);

    TVKClientConnection *mpGetSession() const { return mvSession; }
    QString mpGetClientAddress() const { return mvClientAddress; }
    QString mpGetSecondText() const { return mvSecondText; }

protected:
    // Starts the thread; the subclass constructor calls it last.
    void mfStartThread();
    // Made in the channel's thread over the device; the channel owns it.
    virtual TVKConnection *mfCreateConnection(TVKAbstractConnection *device) = 0;
    // In the channel's thread, after the connection exists and the device was asked to connect.
    virtual void mfPrepareConnection(TVKConnection *connection) { Q_UNUSED(connection) }
    // Posts the event to the connection; false (event deleted) while there is none.
    bool mfPostToConnection(QEvent *event);
    // Called in the owner's thread when the session is released without this object.
    void mfDetach() { mvSession = nullptr; }

    void run() override;

    TVKClientConnection *mvSession;
    QString mvClientAddress;
    QString mvSecondText;

private:
    TVKAbstractConnection *mvDevice;
    QSemaphore mvStartGate;
    std::mutex mvConnectionMutex;
    TVKConnection *mvConnection = nullptr;
    QString mvClassName;
    int mvStopLimitMs;
};
