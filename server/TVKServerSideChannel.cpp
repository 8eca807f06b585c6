#include "TVKServerSideChannel.h"

#include "ICLoggerModel.h"
#include "TVKAbstractConnection.h"
#include "TVKConnection.h"
#include "TVKConnectionClient.h"
#include "TVKThread.h"
#include "TVKVisibleMutexLocker.h"

#include <QCoreApplication>

namespace {
constexpr int cStopStepMs = 100;
constexpr int cStopLimitMs = 10000;
} // namespace

void gfPostVisibleEvent(QObject *receiver, QEvent *event)
{
    gfVisibleHandOverRelease(event);
    QCoreApplication::postEvent(receiver, event);
}

void gfAcceptPostedEvent(QEvent *event)
{
    gfVisibleHandOverAcquire(event);
}

bool TVKServerSideConnection::event(QEvent *event)
{
    gfAcceptPostedEvent(event);
    return TVKConnection::event(event);
}

TVKServerSideChannel::TVKServerSideChannel(TVKClientConnection *session, const QString &clientAddress,
                                           const QString &secondText, TVKConnectionClient *client,
                                           const QString &descriptor, const QString &deviceName,
                                           const QString &className)
    : mvSession(session), mvClientAddress(clientAddress), mvSecondText(secondText),
      mvDevice(client ? client->mpAddConnection(descriptor, clientAddress) : nullptr), mvClassName(className),
      mvStopLimitMs(cStopLimitMs)
{
    if (mvDevice) {
        mvDevice->mpSetName(deviceName);
        mvDevice->setParent(nullptr);
        mvDevice->moveToThread(this);
    }
}

TVKServerSideChannel::~TVKServerSideChannel()
{
    mpStop();
}

void TVKServerSideChannel::mfStartThread()
{
    start(QThread::InheritPriority);
    mvStartGate.release();
}

void TVKServerSideChannel::run()
{
    TVKConnection *connection = nullptr;
    if (mvDevice) {
        connection = mfCreateConnection(mvDevice);
        {
            std::lock_guard<std::mutex> locker(mvConnectionMutex);
            mvConnection = connection;
        }
        mvDevice->mpConnect();
        mfPrepareConnection(connection);
    }
    mvStartGate.acquire();
    exec();
    {
        std::lock_guard<std::mutex> locker(mvConnectionMutex);
        mvConnection = nullptr;
    }
    delete connection;
    delete mvDevice;
    mvDevice = nullptr;
    gfVisibleHandOverRelease(this);
}

bool TVKServerSideChannel::mfPostToConnection(QEvent *event)
{
    std::lock_guard<std::mutex> locker(mvConnectionMutex);
    if (!mvConnection) {
        delete event;
        return false;
    }
    gfPostVisibleEvent(mvConnection, event);
    return true;
}

bool TVKServerSideChannel::mpStop()
{
    int waited = 0;
    while (isRunning()) {
        quit();
        if (wait(cStopStepMs)) {
            gfVisibleHandOverAcquire(this);
            break;
        }
        waited += cStopStepMs;
        if (waited > mvStopLimitMs) {
            // Not terminated: a thread cut off anywhere may keep a lock (the allocator's, Qt's event
            // queues') for good. gpRelease leaves it to end on its own.
            gfLog(gLogError, QStringLiteral("[%1::mpStop] Not able to exit thread.").arg(mvClassName));
            return false;
        }
    }
    return true;
}

void TVKServerSideChannel::gpRelease(TVKServerSideChannel *channel)
{
    if (!channel)
        return;
    if (channel->mpStop()) {
        delete channel;
        return;
    }
    channel->mfDetach();
    // Not on "finished": the ending thread still reads the object while it posts that signal.
    gfDeleteRunningThreadOnceEnded(channel, cStopStepMs);
}
