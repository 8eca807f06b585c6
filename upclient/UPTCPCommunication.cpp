#include "UPTCPCommunication.h"

#include "DataPacketStreamClientSide.h"
#include "ICLoggerModel.h"
#include "TVKVisibleMutexLocker.h"
#include "TVKAbstractConnection.h"
#include "TVKAbstractConnectionChannel.h"
#include "TVKConnectionClient.h"
#include "UPData.h"

#include <QMetaObject>

using unifiedprotocoldataplane::DataPacketStreamClientSide;

UPTCPCommunication::UPTCPCommunication(unifiedprotocol::Platform *platform,
                                       TVKConnectionClient *connectionClient, const QString &host,
                                       const QString &descriptor)
    : mvStream(new DataPacketStreamClientSide(platform, nullptr)), mvConnectionClient(connectionClient),
      mvReconnectionTimer(this), mvHost(host), mvDescriptor(descriptor), mvWantedDescriptor(descriptor)
{
    mvStream->setEventListener(this);
    mvReconnectionTimer.setSingleShot(true);
    mvReconnectionTimer.setInterval(kReconnectionMs);
    connect(&mvReconnectionTimer, &QTimer::timeout, this, &UPTCPCommunication::onReconnectionTimeout);
}

UPTCPCommunication::~UPTCPCommunication()
{
    mvStream->setEventListener(nullptr);
    mvStream.reset();
}

void UPTCPCommunication::configure(const QString &descriptor, const QString &encryptionKey,
                                   const QString &authenticationKey)
{
    TVKVisibleMutexLocker locker(&mvConfigurationMutex);
    mvWantedDescriptor = descriptor;
    mvWantedEncryptionKey = encryptionKey;
    mvWantedAuthenticationKey = authenticationKey;
    // One queued run takes whatever is wanted by then, so a descriptor and keys set one after the
    // other reconnect once.
    if (!mvConfigurationQueued) {
        mvConfigurationQueued = true;
        QMetaObject::invokeMethod(this, "onConfigurationChanged", Qt::QueuedConnection);
    }
}

void UPTCPCommunication::onConfigurationChanged()
{
    QString descriptor;
    QString encryptionKey;
    QString authenticationKey;
    {
        TVKVisibleMutexLocker locker(&mvConfigurationMutex);
        mvConfigurationQueued = false;
        descriptor = mvWantedDescriptor;
        encryptionKey = mvWantedEncryptionKey;
        authenticationKey = mvWantedAuthenticationKey;
    }
    if (encryptionKey.isEmpty() || authenticationKey.isEmpty())
        return;
    const bool keysChanged = encryptionKey != mvEncryptionKey || authenticationKey != mvAuthenticationKey;
    if (mvStarted && !keysChanged && descriptor == mvDescriptor)
        return;
    if (keysChanged) {
        mvEncryptionKey = encryptionKey;
        mvAuthenticationKey = authenticationKey;
        mvStream->setKeys(encryptionKey.toStdString(), authenticationKey.toStdString());
    }
    mvDescriptor = descriptor;
    if (!mvStarted) {
        mvStarted = true;
        onStartConnection();
        return;
    }
    gfLog(gLogInfo,
          QStringLiteral("[UPTCPCommunication::configure] New media keys or descriptor; reconnecting."));
    connectionDropped();
    mfConnect();
}

void UPTCPCommunication::connectionDropped()
{
    mvStream->closeChannel();
    {
        TVKVisibleMutexLocker locker(&mvPendingMutex);
        mvPendingFrames.clear();
    }
    mvReconnectionTimer.stop();
    if (mvConnected.exchange(false))
        emit sgDisconnected();
}

void UPTCPCommunication::onStartConnection()
{
    mfConnect();
}

void UPTCPCommunication::onReconnectionTimeout()
{
    mfConnect();
}

void UPTCPCommunication::mfConnect()
{
    gfLog(gLogDebug, QStringLiteral("[UPTCPCommunication::connect] Connecting...."));
    ++mvConnectionAttempts;
    TVKAbstractConnection *connection =
        mvConnectionClient ? mvConnectionClient->mpAddConnection(
                                 mvDescriptor, mvHost + QStringLiteral(":%1").arg(kMediaPort))
                           : nullptr;
    if (!connection) {
        gfLog(gLogWarn,
              QStringLiteral("[UPTCPCommunication::connect] No media connection to %1.").arg(mvHost));
        mvReconnectionTimer.start();
        return;
    }
    connection->moveToThread(thread());
    mvStream->setChannel(new TVKAbstractConnectionChannel(connection, true));
}

void UPTCPCommunication::connectedEvent()
{
    gfLog(gLogDebug, QStringLiteral("[UPTCPCommunication::connectedEvent]"));
    mvConnected = true;
    emit sgConnected();
    clearQueues();
    writeData();
}

void UPTCPCommunication::disconnectedEvent(std::string)
{
    gfLog(gLogDebug, QStringLiteral("[UPTCPCommunication::disconnectedEvent]"));
    mvStream->closeChannel();
    {
        TVKVisibleMutexLocker locker(&mvPendingMutex);
        mvPendingFrames.clear();
    }
    mvConnected = false;
    mvReconnectionTimer.start();
    emit sgDisconnected();
}

void UPTCPCommunication::process(const TVKScreenGrabberDataWrapper &wrapper)
{
    if (!mvConnected) {
        gfLog(gLogDebug,
              QStringLiteral(
                  "[UPTCPCommunication::process] Ignoring frame because connection is not yet set up."));
        return;
    }
    {
        TVKVisibleMutexLocker locker(&mvPendingMutex);
        mvPendingFrames.append(wrapper);
    }
    QMetaObject::invokeMethod(this, "writeData", Qt::QueuedConnection);
}

void UPTCPCommunication::writeData()
{
    if (!mvConnected) {
        gfLog(gLogDebug, QStringLiteral("[UPTCPCommunication::writeData] Not connected."));
        return;
    }
    // Drains the queue here rather than once per queued call, so frames go out in one pass.
    for (;;) {
        TVKScreenGrabberDataWrapper wrapper;
        {
            TVKVisibleMutexLocker locker(&mvPendingMutex);
            if (mvPendingFrames.isEmpty())
                return;
            wrapper = mvPendingFrames.takeFirst();
        }
        auto *data = dynamic_cast<UPData *>(wrapper.mpGetData());
        if (!data) {
            gfLog(gLogDebug, QStringLiteral("[UPTCPCommunication::writeData] Data object is empty."));
            continue;
        }
        writeData(data);
        if (!mvConnected)
            return;
    }
}

bool UPTCPCommunication::writeData(UPData *)
{
    return true;
}

void UPTCPCommunication::clearQueues()
{
    dropPendingFrames();
}

void UPTCPCommunication::dropPendingFrames()
{
    TVKVisibleMutexLocker locker(&mvPendingMutex);
    mvPendingFrames.clear();
}

UPTCPVideoCommunication::UPTCPVideoCommunication(unifiedprotocol::Platform *platform,
                                                 TVKConnectionClient *connectionClient, const QString &host,
                                                 const QString &descriptor)
    : UPTCPCommunication(platform, connectionClient, host, descriptor)
{
}

void UPTCPVideoCommunication::clearQueues()
{
    QList<TVKScreenGrabberDataWrapper> released;
    TVKVisibleMutexLocker locker(&mvAckMutex);
    UPTCPCommunication::clearQueues();
    released.swap(mvOutstandingFrames);
}

void UPTCPVideoCommunication::connectionDropped()
{
    {
        TVKVisibleMutexLocker locker(&mvAckMutex);
        mvWaitingForKeyFrame = true;
        mvOutstandingFrames.clear();
    }
    UPTCPCommunication::connectionDropped();
}

void UPTCPVideoCommunication::disconnectedEvent(std::string reason)
{
    {
        TVKVisibleMutexLocker locker(&mvAckMutex);
        mvWaitingForKeyFrame = true;
        mvOutstandingFrames.clear();
    }
    UPTCPCommunication::disconnectedEvent(std::move(reason));
}

bool UPTCPVideoCommunication::writeData(UPData *data)
{
    auto *frame = dynamic_cast<UPScreenGrabberData *>(data);
    if (!frame) {
        gfLog(gLogWarn, QStringLiteral("[UPTCPVideoCommunication::writeData] Data is empty."));
        return true;
    }
    // Nothing coded: the buffer holds an earlier picture or none.
    if (frame->mvSize <= 0)
        return true;
    if (mvWaitingForKeyFrame && !frame->mvKeyFrame)
        return true;
    mvWaitingForKeyFrame = false;
    mvLastSentFrameNumber = frame->mvFrameNumber;
    if (!mvStream->sendVideoMessage(*frame->mpGetHeader(), frame->mpGetBuffer(), uint32_t(frame->mvSize))) {
        gfLog(gLogWarn, QStringLiteral("[UPTCPVideoCommunication::writeData] Frame %1 could not be sent.")
                            .arg(frame->mvFrameNumber));
        return true;
    }
    TVKVisibleMutexLocker locker(&mvAckMutex);
    mvOutstandingFrames.append(TVKScreenGrabberDataWrapper(QStringLiteral("ACK_WAITER"), frame));
    return true;
}

void UPTCPVideoCommunication::videoAckEvent(const unifiedprotocoldataplane::VideoAckMessage *)
{
    TVKScreenGrabberDataWrapper released;
    TVKVisibleMutexLocker locker(&mvAckMutex);
    if (mvOutstandingFrames.isEmpty()) {
        gfLog(gLogWarn,
              QStringLiteral("[UPTCPVideoCommunication::videoAckEvent] Received ack but there are no "
                             "outstanding frames."));
        return;
    }
    released = mvOutstandingFrames.takeFirst();
}

int UPTCPVideoCommunication::outstandingFrames()
{
    TVKVisibleMutexLocker locker(&mvAckMutex);
    return mvOutstandingFrames.size();
}
