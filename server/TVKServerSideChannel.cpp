#include "TVKServerSideChannel.h"

#include "ICLoggerModel.h"
#include "TVKAbstractConnection.h"
#include "TVKConnection.h"
#include "TVKConnectionClient.h"

#include <QCoreApplication>

namespace {
constexpr int cStopStepMs = 100;
constexpr int cStopLimitMs = 10000;
} // namespace

TVKServerSideChannel::TVKServerSideChannel(TVKClientConnection *session, const QString &clientAddress,
                                           const QString &secondText, TVKConnectionClient *client,
                                           const QString &descriptor, const QString &deviceName,
                                           const QString &className)
    : mvSession(session), mvClientAddress(clientAddress), mvSecondText(secondText),
      mvDevice(client ? client->mpAddConnection(descriptor, clientAddress) : nullptr), mvClassName(className)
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
            QMutexLocker locker(&mvConnectionMutex);
            mvConnection = connection;
        }
        mvDevice->mpConnect();
        mfPrepareConnection(connection);
    }
    mvStartGate.acquire();
    exec();
    {
        QMutexLocker locker(&mvConnectionMutex);
        mvConnection = nullptr;
    }
    delete connection;
    delete mvDevice;
    mvDevice = nullptr;
}

bool TVKServerSideChannel::mfPostToConnection(QEvent *event)
{
    QMutexLocker locker(&mvConnectionMutex);
    if (!mvConnection) {
        delete event;
        return false;
    }
    QCoreApplication::postEvent(mvConnection, event);
    return true;
}

bool TVKServerSideChannel::mpStop()
{
    int waited = 0;
    while (isRunning()) {
        quit();
        if (wait(cStopStepMs))
            break;
        waited += cStopStepMs;
        if (waited > cStopLimitMs) {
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
    connect(channel, &QThread::finished, channel, &QObject::deleteLater);
    if (channel->isFinished())
        channel->deleteLater();
}
