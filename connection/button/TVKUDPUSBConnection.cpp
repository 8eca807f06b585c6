/*
 * Carries datagrams through the Button by way of two block lists. mpSendDatagram writes straight
 * into the output list from the caller's thread, while the input thread moves arrived bytes into
 * mvInputData, from which mpReadDatagram takes them after sgDatagramAvailable. Output and input
 * have a lock each, and the link flags are atomics because sender, mover and slots may run in
 * different threads. Input starts to flow once mpHandleNetworkOn has run.
 */
#include "TVKUDPUSBConnection.h"

#include "ICLoggerModel.h"
#include "PeerText.h"
#include "TVKUSBTunnelOwner.h"
#include "TVKVisibleMutexLocker.h"

#include <algorithm>

// The flag goes first, since wait has no time limit and run ends on nothing else. It stays set
// afterwards, so a restart has to clear it with mpSetStop(false).
void TVKUDPUSBConnectionOutputThread::mpStopAndWait()
{
    mvStop = true;
    wait();
    gfVisibleHandOverAcquire(this);
}

void TVKUDPUSBConnectionOutputThread::run()
{
    const TVKVisibleThreadEnd end(this);
    while (!mvStop)
        usleep(10000);
}

void TVKUDPUSBConnectionInputThread::run()
{
    const TVKVisibleThreadEnd end(this);
    while (!mvStop) {
        mpConnection->mfTakeInput();
        usleep(10000);
    }
}

TVKUDPUSBConnection::TVKUDPUSBConnection(TVKUSBTunnelOwner *client, CBlockBufferList *input,
                                         CBlockBufferList *output, const QString &descriptor,
                                         const QString &peerAddress)
    : mpClient(client), mpOutputThread(new TVKUDPUSBConnectionOutputThread(this)),
      mpInputThread(new TVKUDPUSBConnectionInputThread(this)), mpOutputLock(new TVKMutex),
      mpOutputList(output), mpInputLock(new TVKMutex), mpInputList(input), mvDescriptor(descriptor),
      mvPeerAddress(peerAddress), mpConnectTimer(new QTimer(this))
{
    mpConnectTimer->setSingleShot(true);
    mpConnectTimer->setInterval(5000);
    connect(mpConnectTimer, &QTimer::timeout, this, &TVKUDPUSBConnection::mpOnConnectionTimeout);
    if (mpClient)
        connect(mpClient, &TVKUSBTunnelOwner::sgDongleConnectionBroken, this,
                &TVKUDPUSBConnection::mpOnConnectionBroken);
}

TVKUDPUSBConnection::~TVKUDPUSBConnection()
{
    gfLog(gLogDebug, QStringLiteral("[TVKUDPUSBConnection::~TVKUDPUSBConnection]"));
    // Makes an mpSendDatagram that is waiting for room give up with false.
    mvClosing = true;
    if (mpClient)
        disconnect(mpClient, &TVKUSBTunnelOwner::sgDongleConnectionBroken, this,
                   &TVKUDPUSBConnection::mpOnConnectionBroken);
    gfLog(gLogDebug,
          QStringLiteral("[TVKUDPUSBConnection::~TVKUDPUSBConnection] Stopping and deleting output thread."));
    mpOutputThread->mpStopAndWait();
    delete mpOutputThread;
    gfLog(gLogDebug,
          QStringLiteral("[TVKUDPUSBConnection::~TVKUDPUSBConnection] Stopping and deleting input thread."));
    mpInputThread->mpStopAndWait();
    delete mpInputThread;
    gfLog(gLogDebug,
          QStringLiteral("[TVKUDPUSBConnection::~TVKUDPUSBConnection] Handle connection deletion."));
    if (mpClient)
        mpClient->mpRemoveConnection(this);
    delete mpOutputLock;
    delete mpInputLock;
    gfLog(gLogDebug, QStringLiteral("[TVKUDPUSBConnection::~TVKUDPUSBConnection] End."));
}

bool TVKUDPUSBConnection::mpSendDatagram(const char *data, qint64 length)
{
    if (!mpOutputList)
        return false;
    // A datagram that can never fit, or one the list would cut in pieces, is refused rather than
    // waited for without end.
    if (length <= 0 || length > kMaxDatagram || quint64(length) > mpOutputList->capacity())
        return false;
    TVKMutexLocker lock(mpOutputLock);
    // Room is counted in whole free chunks. With chunks of 1024 bytes, a datagram of 2500 waits
    // while two are free (2048) and goes out with three (3072). The lock is kept while waiting, so
    // no other sender can use up the room just counted.
    while (quint64(mpOutputList->freeChunks()) * mpOutputList->chunkSize() < quint64(length)) {
        // The client is asked directly as well, because a sender that blocks the connection's own
        // thread would keep a queued mpOnConnectionBroken from setting mvLinkBroken.
        if (mvLinkBroken || mvClosing || (mpClient && mpClient->mpIsLinkBroken()))
            return false;
        QThread::usleep(1000);
    }
    return mpOutputList->write(data, uint32_t(length));
}

// Takes up to maxLength bytes from the front of what has gathered, regardless of datagram borders:
// after arrivals of 100 and 50 bytes, a maxLength of 120 yields 120 and then 30. False means
// nothing was read, and length is then left untouched.
bool TVKUDPUSBConnection::mpReadDatagram(char *buffer, qint64 maxLength, qint64 *length)
{
    TVKMutexLocker lock(mpInputLock);
    const int n = mvInputData.read(buffer, int(std::clamp<qint64>(maxLength, 0, mvInputData.size())));
    if (n == 0)
        return false;
    if (length)
        *length = n;
    return true;
}

void TVKUDPUSBConnection::mfTakeInput()
{
    bool arrived = false;
    {
        TVKMutexLocker lock(mpInputLock);
        const uint32_t n = mpInputList ? mpInputList->getNumBytesForRead() : 0;
        if (n > 0) {
            // grow makes room at the back for the list to read into; on failure the same n bytes
            // are dropped again, so no unfilled bytes reach a reader.
            if (!mpInputList->read(mvInputData.grow(int(n)), n, true)) {
                mvInputData.dropBack(int(n));
                gfLog(gLogDebug,
                      QStringLiteral("TVKUDPUSBConnection::mpOnDataTransferTimeout: Error in reading from "
                                     "circular buffer."));
            } else {
                arrived = true;
            }
        }
    }
    // Emitted after the lock is released, so that a directly connected slot can call
    // mpReadDatagram, which takes it again.
    if (arrived)
        emit sgDatagramAvailable(this);
}

void TVKUDPUSBConnection::mpLogBufferStatus()
{
    if (!mpInputList || !mpOutputList)
        return;
    // Output lock first, input lock second: code that needs both at once has to keep this order,
    // or two threads could block each other.
    TVKMutexLocker lock(mpOutputLock);
    gfLog(gLogDebug, QStringLiteral("TVKUDPUSBConnection[%1]:mvOutDataBuffer: %2 bytes")
                         .arg(gfPeerTextForLog(mvDescriptor))
                         .arg(mvPendingOutput.size()));
    gfLog(gLogDebug, QStringLiteral("TVKUDPUSBConnection[%1]:mpCircularBufferOut: %2 bytes")
                         .arg(gfPeerTextForLog(mvDescriptor))
                         .arg(mpOutputList->getNumBytesForRead()));
    gfLog(gLogDebug, QStringLiteral("TVKUDPUSBConnection[%1]:mpCircularBufferIn: %2 bytes")
                         .arg(gfPeerTextForLog(mvDescriptor))
                         .arg(mpInputList->getNumBytesForRead()));
    TVKMutexLocker inputLock(mpInputLock);
    gfLog(gLogDebug, QStringLiteral("TVKUDPUSBConnection[%1]:mvInDataBuffer: %2 bytes")
                         .arg(gfPeerTextForLog(mvDescriptor))
                         .arg(mvInputData.size()));
}

void TVKUDPUSBConnection::mpHandleNetworkOn()
{
    if (mvOpen == 1)
        return;
    gfLog(gLogDebug, QStringLiteral("Network is on for connection %1").arg(gfPeerTextForLog(mvDescriptor)));
    mpConnectTimer->stop();
    mvOpen = 1;
    emit sgSocketOpen();
    mpOutputThread->mpStopAndWait();
    // The input thread may still be running from before a broken link. start does nothing on a
    // running QThread, so the old run is ended first; that leaves the stop flag set, and it must
    // be cleared or the new run would end at once.
    mpInputThread->mpStopAndWait();
    mpInputThread->mpSetStop(false);
    mpInputThread->start(QThread::InheritPriority);
}

void TVKUDPUSBConnection::mpHandleNetworkOff()
{
    if (mvOpen == 1)
        gfLog(gLogDebug,
              QStringLiteral(
                  "TVKUDPUSBConnection::mpHandleNetworkOff: Network connection lost while connection "
                  "state is Connected."));
    else
        gfLog(gLogDebug,
              QStringLiteral(
                  "TVKUDPUSBConnection::mpHandleNetworkOff: Could not establish network connection."));
    emit sgSocketClosed();
}

void TVKUDPUSBConnection::mpOnConnectionTimeout()
{
    gfLog(gLogDebug,
          QStringLiteral("TVKUDPUSBConnection::mpOnConnectionTimeout[%1]: Timeout while connecting.")
              .arg(gfPeerTextForLog(mvDescriptor)));
}

void TVKUDPUSBConnection::mpOnConnectionBroken()
{
    gfLog(
        gLogDebug,
        QStringLiteral("TVKUDPUSBConnection::mpOnConnectionBroken[%1]").arg(gfPeerTextForLog(mvDescriptor)));
    mvLinkBroken = true;
    mvOpen = 0;
}
