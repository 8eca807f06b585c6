/*
 * Runs a byte stream through the Button over two circular buffers, with a queue in this object
 * behind each. Writes go to the output buffer or, when it lacks room, to mvPendingOutput, which
 * the output mover feeds in through mpFlush; the input mover collects arrivals in mvInputData,
 * which the read methods empty. mpConnect sets Connecting, and mpHandleNetworkOn turns that into
 * Connected, sends the descriptor where needed and starts the movers. Each direction has its own
 * lock.
 */
#include "TVKUSBConnection.h"

#include "ICLoggerModel.h"
#include "PeerText.h"
#include "TVKMessageStream.h"
#include "TVKUSBTunnelOwner.h"
#include "TVKVisibleMutexLocker.h"

#include <QCoreApplication>
#include <algorithm>

void TVKUSBConnectionMover::mpStopAndWait()
{
    mvStop = true;
    wait();
    gfVisibleHandOverAcquire(this);
}

void TVKUSBConnectionOutputThread::run()
{
    const TVKVisibleThreadEnd end(this);
    while (!mvStop) {
        mpConnection->mpFlush();
        // The rest of 250 ms is cut into 25 slices of 10 ms, so a stop is noticed after about one
        // slice instead of a whole rest.
        for (int i = 0; i < 25 && !mvStop; ++i)
            usleep(10000);
    }
}

void TVKUSBConnectionInputThread::run()
{
    const TVKVisibleThreadEnd end(this);
    while (!mvStop) {
        mpConnection->mfTakeInput();
        // Read anew on each pass, so mpSetInputPause takes effect from the next rest. This rest is
        // not sliced: stopping waits for up to one full pause.
        usleep(mpConnection->mvInputPauseUs);
    }
    gfLog(gLogDebug, QStringLiteral("TVKUSBConnectionInputThread::run - thread stopping"));
}

// A connection without a client or buffers can be built: the signal is then left unconnected, and
// without an output buffer the threshold is 0. Otherwise the threshold is half the output
// capacity, for example 4096 of 8192. Neither mover is started here.
TVKUSBConnection::TVKUSBConnection(TVKUSBTunnelOwner *client, CBlockCircularBuffer *input,
                                   CBlockCircularBuffer *output, const QString &descriptor,
                                   const QString &peerAddress)
    : mpClient(client), mpOutputThread(new TVKUSBConnectionOutputThread(this)),
      mpInputThread(new TVKUSBConnectionInputThread(this)), mpOutputLock(new TVKMutex),
      mpOutputBuffer(output), mpInputLock(new TVKMutex), mpInputBuffer(input), mvDescriptor(descriptor),
      mvPeerAddress(peerAddress), mpConnectTimer(new QTimer(this)),
      mvTransferThreshold(output ? output->capacity() / 2 : 0)
{
    mpConnectTimer->setSingleShot(true);
    mpConnectTimer->setInterval(kConnectTimeoutMs);
    connect(mpConnectTimer, &QTimer::timeout, this, &TVKUSBConnection::mpOnConnectionTimeout);
    if (mpClient)
        connect(mpClient, &TVKUSBTunnelOwner::sgDongleConnectionBroken, this,
                &TVKUSBConnection::mpOnConnectionBroken);
}

TVKUSBConnection::~TVKUSBConnection()
{
    gfLog(gLogDebug, QStringLiteral("[TVKUSBConnection::~TVKUSBConnection] Begin..."));
    if (mpClient)
        disconnect(mpClient, &TVKUSBTunnelOwner::sgDongleConnectionBroken, this,
                   &TVKUSBConnection::mpOnConnectionBroken);
    // The movers go first, because both use this object's locks and a QThread must not be deleted
    // while it runs. The client is told after that, as the channel adapter deletes the buffers it
    // holds.
    mpStopTransfer();
    gfLog(gLogDebug, QStringLiteral("[TVKUSBConnection::~TVKUSBConnection] Deleting threads."));
    delete mpOutputThread;
    delete mpInputThread;
    gfLog(gLogDebug, QStringLiteral("[TVKUSBConnection::~TVKUSBConnection] Handle connection deletion."));
    if (mpClient)
        mpClient->mpRemoveConnection(this);
    gfLog(gLogDebug, QStringLiteral("[TVKUSBConnection::~TVKUSBConnection] Deleting mutexes."));
    delete mpOutputLock;
    delete mpInputLock;
    gfLog(gLogDebug, QStringLiteral("[TVKUSBConnection::~TVKUSBConnection] End."));
}

void TVKUSBConnection::mpStopTransfer()
{
    gfLog(gLogDebug, QStringLiteral("[TVKUSBConnection::mpStopTransfer] Stopping output thread."));
    mpOutputThread->mpStopAndWait();
    gfLog(gLogDebug, QStringLiteral("[TVKUSBConnection::mpStopTransfer] Stopping input thread."));
    mpInputThread->mpStopAndWait();
}

qint64 TVKUSBConnection::mfWritePlain(const char *data, qint64 length)
{
    TVKMutexLocker lock(mpOutputLock);
    // Being outside Connected only adds a log entry: the bytes are still taken.
    if (mvState != Connected)
        gfLog(gLogError,
              QStringLiteral(
                  "[TVKUSBConnection::mpWriteData] Writing to connection that is not yet connected."));
    if (!mpOutputBuffer || length < 0)
        return 0;
    // Once anything is pending, later bytes must queue behind it or the stream would lose its
    // order. A write is never split here: with room for 1000 bytes, 1500 go to the queue whole,
    // and 10 more written next follow them there although they would fit.
    if (!mvPendingOutput.isEmpty() || mpOutputBuffer->getNumBytesForWrite() < quint64(length))
        mvPendingOutput.append(data, int(length));
    else if (length > 0)
        mpOutputBuffer->write(data, uint32_t(length));
    return length;
}

qint64 TVKUSBConnection::mpWriteData(const char *data, qint64 length)
{
    return mfWritePlain(data, length);
}

// Goes through the virtual overload, so a derived class that overrides that one covers both forms,
// and can use mfWritePlain to reach the buffers.
qint64 TVKUSBConnection::mpWriteData(const QByteArray &data)
{
    return mpWriteData(data.constData(), data.size());
}

// Moves pending bytes on once the output buffer has drained below the threshold. True means that
// bytes were moved; false also covers having nothing to do. With a threshold of 4096, 5000 unread
// bytes hold it back; with 3000 unread, room for 5192 and 6000 pending, 5192 move and 808 stay for
// a later pass.
bool TVKUSBConnection::mpFlush()
{
    TVKMutexLocker lock(mpOutputLock);
    if (!mpOutputBuffer || mvPendingOutput.isEmpty() ||
        mpOutputBuffer->getNumBytesForRead() >= mvTransferThreshold)
        return false;
    const uint32_t room = mpOutputBuffer->getNumBytesForWrite();
    const uint32_t n = std::min<uint32_t>(room, uint32_t(mvPendingOutput.size()));
    if (n == 0)
        return false;
    gfLog(gLogDebug,
          QStringLiteral("Transferring %1 bytes from data buffer to circular buffer. Available space: %2 "
                         "Total data: %3")
              .arg(n)
              .arg(room)
              .arg(mvPendingOutput.size()));
    mpOutputBuffer->write(mvPendingOutput.constData(), n);
    mvPendingOutput.skip(int(n));
    return true;
}

void TVKUSBConnection::mfTakeInput()
{
    TVKMutexLocker lock(mpInputLock);
    if (mpInputBuffer) {
        const uint32_t n = mpInputBuffer->getNumBytesForRead();
        if (n > 0) {
            if (!mpInputBuffer->read(mvInputData.grow(int(n)), n, true)) {
                mvInputData.dropBack(int(n));
                gfLog(
                    0,
                    QStringLiteral(
                        "TVKUSBConnection::mpOnDataTransferTimeout: Error in reading from circular buffer."));
            }
        }
    }
    // Emitted on each pass, with or without new bytes, so a receiver has to check what is
    // available.
    emit sgReadyRead();
}

qint64 TVKUSBConnection::mpBytesAvailable()
{
    TVKMutexLocker lock(mpInputLock);
    return mvInputData.size();
}

// Adds what the other end has not yet taken from the output buffer to the pending queue. mpFlush
// shifts bytes between the two under the same lock, so none are counted twice or missed.
qint64 TVKUSBConnection::mpBytesToWrite()
{
    TVKMutexLocker lock(mpOutputLock);
    if (!mpOutputBuffer)
        return 0;
    return mvPendingOutput.size() + qint64(mpOutputBuffer->getNumBytesForRead());
}

QByteArray TVKUSBConnection::mpRead(qint64 maxLength)
{
    TVKMutexLocker lock(mpInputLock);
    // Clamped before the cast: a negative maxLength reads nothing, and one beyond the int range
    // cannot wrap.
    return mvInputData.read(int(std::clamp<qint64>(maxLength, 0, mvInputData.size())));
}

qint64 TVKUSBConnection::mpRead(char *data, qint64 maxLength)
{
    TVKMutexLocker lock(mpInputLock);
    return mvInputData.read(data, int(std::clamp<qint64>(maxLength, 0, mvInputData.size())));
}

qint64 TVKUSBConnection::mpPeek(char *data, qint64 maxLength)
{
    TVKMutexLocker lock(mpInputLock);
    return mvInputData.peek(data, int(std::clamp<qint64>(maxLength, 0, mvInputData.size())));
}

QByteArray TVKUSBConnection::mpReadAll()
{
    TVKMutexLocker lock(mpInputLock);
    return mvInputData.readAll();
}

void TVKUSBConnection::mpConnect()
{
    if (mvState == Connected) {
        gfLog(gLogDebug, QStringLiteral("[TVKUSBConnection::mpConnect] Connection is already established."));
        return;
    }
    if (!mpInputBuffer || !mpOutputBuffer) {
        emit sgError(QCoreApplication::translate(
            "TVKUSBConnection", "[TVKUSBConnection::mpConnect] Could not connect with dongle."));
        return;
    }
    gfLog(gLogDebug, QStringLiteral("TVKUSBConnection::mpConnect[%1]").arg(gfPeerTextForLog(mvDescriptor)));
    // Must be set before mpHandleNetworkOn runs, which makes only a Connecting connection
    // Connected.
    mvState = Connecting;
    // Audio neither waits for a network answer nor starts the timer, but mpHandleNetworkOn still
    // requires an open USB layer for it.
    if (mvDescriptor.contains(QLatin1String("usb://audio"))) {
        gfLog(gLogDebug,
              QStringLiteral("TVKUSBConnection::mpConnect[%1] immediately starting input/output threads for "
                             "audio ...")
                  .arg(gfPeerTextForLog(mvDescriptor)));
        mpHandleNetworkOn();
        return;
    }
    mpConnectTimer->start();
}

void TVKUSBConnection::mpDisconnect()
{
    if (mpClient)
        mpClient->mpCloseConnection(this);
    emit sgDisconnected();
}

void TVKUSBConnection::mpLogBufferStatus()
{
    if (!mpInputBuffer || !mpOutputBuffer)
        return;
    TVKMutexLocker lock(mpOutputLock);
    gfLog(gLogDebug, QStringLiteral("TVKUSBConnection[%1]:mvOutDataBuffer: %2 bytes")
                         .arg(gfPeerTextForLog(mvDescriptor))
                         .arg(mvPendingOutput.size()));
    gfLog(gLogDebug, QStringLiteral("TVKUSBConnection[%1]:mpCircularBufferOut: %2 bytes")
                         .arg(gfPeerTextForLog(mvDescriptor))
                         .arg(mpOutputBuffer->getNumBytesForRead()));
    gfLog(gLogDebug, QStringLiteral("TVKUSBConnection[%1]:mpCircularBufferIn: %2 bytes")
                         .arg(gfPeerTextForLog(mvDescriptor))
                         .arg(mpInputBuffer->getNumBytesForRead()));
    gfLog(gLogDebug, QStringLiteral("TVKUSBConnection[%1]:mvInDataBuffer: %2 bytes")
                         .arg(gfPeerTextForLog(mvDescriptor))
                         .arg(mpBytesAvailable()));
}

void TVKUSBConnection::mpHandleNetworkOn()
{
    if (mvState == Connected) {
        gfLog(gLogWarn,
              QStringLiteral("[TVKUSBConnection::mpHandleNetworkOn] Connection <<%1>> already connected.")
                  .arg(gfPeerTextForLog(mvDescriptor)));
        return;
    }
    gfLog(gLogDebug,
          QStringLiteral("[TVKUSBConnection::mpHandleNetworkOn] Network is on for connection <<%1>>")
              .arg(gfPeerTextForLog(mvDescriptor)));
    mpConnectTimer->stop();
    if (mvState == Connecting) {
        // Connected only once the link is known to be there: a closed HID layer is a failure.
        if (!mpClient || !mpClient->mpIsUSBLayerOpen()) {
            emit sgError(QCoreApplication::translate("TVKUSBConnection", "Could not connect with dongle"));
            return;
        }
        // Set before the descriptor is written, as mfWritePlain logs an error in any other state.
        mvState = Connected;
        if (!mvDescriptor.isEmpty() && !mvDescriptor.contains(QLatin1Char(':'))) {
            auto *stream = new TVKMessageStream(this);
            const bool sent = stream->mpSendMessage(mvDescriptor);
            delete stream;
            if (!sent) {
                // The peer would take the first data for the descriptor.
                mvState = NotConnected;
                if (mpClient)
                    mpClient->mpCloseConnection(this);
                emit sgError(QCoreApplication::translate(
                    "TVKUSBConnection", "The descriptor of the connection is too long to be sent."));
                return;
            }
            gfLog(gLogDebug, QStringLiteral("Sending descriptor for USB connection: <<%1>>")
                                 .arg(gfPeerTextForLog(mvDescriptor)));
        }
        emit sgConnected();
    }
    gfLog(gLogDebug,
          QStringLiteral("TVKUSBConnection::mpHandleNetworkOn Starting output data transfer for %1 ...")
              .arg(gfPeerTextForLog(mvDescriptor)));
    // After a broken link mvState is NotConnected but the movers still run. start would do nothing
    // on a running thread, so each is ended first; that leaves its stop flag set, which must be
    // cleared or run would return at once.
    mpOutputThread->mpStopAndWait();
    mpOutputThread->mpSetStop(false);
    mpOutputThread->start(QThread::InheritPriority);
    gfLog(gLogDebug,
          QStringLiteral("TVKUSBConnection::mpHandleNetworkOn Starting input data transfer for %1 ...")
              .arg(gfPeerTextForLog(mvDescriptor)));
    mpInputThread->mpStopAndWait();
    mpInputThread->mpSetStop(false);
    mpInputThread->start(QThread::InheritPriority);
}

void TVKUSBConnection::mpHandleNetworkOff()
{
    if (mvState == Connected)
        gfLog(gLogDebug,
              QStringLiteral("TVKUSBConnection::mpHandleNetworkOff: Network connection lost while connection "
                             "state is Connected."));
    else
        gfLog(
            gLogDebug,
            QStringLiteral("TVKUSBConnection::mpHandleNetworkOff: Could not establish network connection."));
    emit sgDisconnected();
}

// mvState stays Connecting, so a network answer that comes after the timeout can still complete
// the connection.
void TVKUSBConnection::mpOnConnectionTimeout()
{
    gfLog(gLogDebug, QStringLiteral("TVKUSBConnection::mpOnConnectionTimeout[%1]: Timeout while connecting.")
                         .arg(gfPeerTextForLog(mvDescriptor)));
    emit sgDisconnected();
}

// No signal goes out from here and the movers keep running; with mvState reset, mpConnect can be
// called again.
void TVKUSBConnection::mpOnConnectionBroken()
{
    gfLog(gLogDebug, QStringLiteral("TVKUSBConnection::mpOnConnectionBroken[%1]").arg(mpGetName()));
    mvState = NotConnected;
}
