#include "USBChannel.h"

#include "ICLoggerModel.h"
#include "TVKAbstractConnection.h"
#include "TVKConnectionClient.h"
#include "TVKMutex.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

void logDebug(const QString &line)
{
    gfLog(gLogDebug, line);
}

} // namespace

// ---- setup thread

USBSetupThread::USBSetupThread(USBChannel *channel, quint64 generation)
    : mvChannel(channel), mvGeneration(generation)
{
    setObjectName(QStringLiteral("USBSetupThread"));
}

USBSetupThread::~USBSetupThread()
{
    if (isRunning()) {
        quit();
        while (!wait(10)) {
        }
    }
    gfVisibleHandOverAcquire(this);
}

USBSetupThreadWorker *USBSetupThread::mpWaitForWorker()
{
    mvWorkerReady.acquire();
    gfVisibleHandOverAcquire(&mvWorkerReady);
    return mvWorker;
}

void USBSetupThread::run()
{
    logDebug(QStringLiteral("USBSetupThread [%1] Running ...").arg(mvChannel->mvName));
    mvWorker = new USBSetupThreadWorker(mvChannel, mvGeneration);
    gfVisibleHandOverRelease(&mvWorkerReady);
    mvWorkerReady.release();
    exec();
    {
        // Readers and writers may hold the connection's pointer: it goes only under both locks.
        TVKMutexLocker read(mvChannel->mvReadLock);
        TVKMutexLocker write(mvChannel->mvWriteLock);
        delete mvChannel->mvConnection;
        mvChannel->mvConnection = nullptr;
    }
    delete mvWorker;
    mvWorker = nullptr;
    logDebug(QStringLiteral("USBSetupThread [%1] Finished ...").arg(mvChannel->mvName));
    gfVisibleHandOverRelease(this);
}

// ---- setup thread worker

void USBSetupThreadWorker::mpConnect()
{
    logDebug(QStringLiteral("USBSetupThreadWorker: mpConnect [%1]").arg(mvChannel->mvName));
    // No descriptor: over the network (hybrid mode) it would be written to the receiver ahead of the
    // greeting, which the receiver takes for a broken greeting; through the Button a descriptor that
    // holds an address is not announced anyway. The connection is named by the address below.
    TVKAbstractConnection *connection =
        mvChannel->mvConnectionClient
            ? mvChannel->mvConnectionClient->mpAddConnection(QString(), mvChannel->mvName)
            : nullptr;
    if (!connection) {
        mvChannel->mvFailed = true;
        return;
    }
    connection->mpSetName(mvChannel->mvName);
    {
        TVKMutexLocker write(mvChannel->mvWriteLock);
        mvChannel->mvConnection = connection;
    }
    connect(connection, &TVKAbstractConnection::sgConnected, this, &USBSetupThreadWorker::mpOnConnected);
    connect(connection, &TVKAbstractConnection::sgDisconnected, this,
            &USBSetupThreadWorker::mpOnDisconnected);
    connect(connection, &TVKAbstractConnection::sgError, this, &USBSetupThreadWorker::mpOnError);
    connect(connection, &TVKIODevice::sgReadyRead, this, &USBSetupThreadWorker::mpOnReadyRead);
    connection->mpConnect();
}

void USBSetupThreadWorker::mpOnConnected()
{
    mvWasUp = true;
    mvChannel->mvLinkUp = true;
    mpOnReadyRead();
    mvChannel->mvFailed = false;
    mvChannel->mvConnected = true;
    mpWritePending();
}

void USBSetupThreadWorker::mpOnDisconnected()
{
    mfLinkDown();
}

void USBSetupThreadWorker::mpOnError(QString aError)
{
    // A connection that cannot be made at all reports only an error: that ends the attempt too.
    logDebug(QStringLiteral("USBSetupThreadWorker: error on [%1]: %2").arg(mvChannel->mvName, aError));
    mfLinkDown();
}

void USBSetupThreadWorker::mfLinkDown()
{
    mvChannel->mvLinkUp = false;
    // An error and a disconnection often come together: the first one ends the link.
    if (mvEnded)
        return;
    mvEnded = true;
    if (!mvWasUp) {
        mvChannel->mvConnected = false;
        mvChannel->mvFailed = true;
        return;
    }
    QMetaObject::invokeMethod(mvChannel, "mfOnLinkLost", Qt::QueuedConnection, Q_ARG(quint64, mvGeneration));
}

void USBSetupThreadWorker::mpOnReadyRead()
{
    TVKAbstractConnection *connection = mvChannel->mvConnection;
    if (!connection)
        return;
    const QByteArray bytes = connection->mpReadAll();
    if (bytes.isEmpty())
        return;
    TVKMutexLocker buffer(mvChannel->mvBufferLock);
    // The queue copies the bytes: an array shared with the reading thread would be reference-counted
    // where ThreadSanitizer cannot see it.
    mvChannel->mvReceived.append(bytes);
}

void USBSetupThreadWorker::mpWritePending()
{
    TVKMutexLocker write(mvChannel->mvWriteLock);
    mvChannel->mvWritePosted = false;
    TVKAbstractConnection *connection = mvChannel->mvConnection;
    if (!connection || !mvChannel->mvLinkUp || mvChannel->mvOutgoing.isEmpty())
        return;
    const qint64 taken =
        connection->mpWriteData(mvChannel->mvOutgoing.constData(), mvChannel->mvOutgoing.size());
    connection->mpFlush();
    if (taken > 0)
        mvChannel->mvOutgoing.skip(int(taken));
    if (!mvChannel->mvOutgoing.isEmpty()) {
        // The connection took only part: try the rest shortly.
        mvChannel->mvWritePosted = true;
        QTimer::singleShot(10, this, &USBSetupThreadWorker::mpWritePending);
    }
}

// ---- channel

USBChannel::USBChannel(TVKConnectionClient *connectionClient, const QString &name, int readTimeoutMs)
    : mvReadLock(new TVKMutex), mvWriteLock(new TVKMutex), mvStateLock(new TVKMutex),
      mvBufferLock(new TVKMutex), mvConnectionClient(connectionClient), mvName(name),
      mvReadTimeout(readTimeoutMs)
{
}

USBChannel::~USBChannel()
{
    mpShutdown();
    delete mvBufferLock;
    delete mvStateLock;
    delete mvWriteLock;
    delete mvReadLock;
}

void USBChannel::mpShutdown()
{
    mvShut = true;
    Close();
}

void USBChannel::SetHandshake(const char *send, const char *expect)
{
    TVKMutexLocker state(mvStateLock);
    mvGreetingToSend = QByteArray(send ? send : "");
    mvExpectedGreeting = QByteArray(expect ? expect : "");
}

bool USBChannel::IsConnected()
{
    return mfLinkReady() && mvGreetingSent && mvGreetingAccepted;
}

int USBChannel::Open()
{
    TVKMutexLocker state(mvStateLock);
    if (!mfLinkReady()) {
        // Whatever is left of an earlier connection goes first.
        mfClose();
        logDebug(QStringLiteral("USBChannel: Opening USB channel [%1]").arg(mvName));
        if (!mfConnectThroughSetupThread())
            return -1;
    }
    if (!(mvGreetingSent && mvGreetingAccepted)) {
        if (mvGreetingToSend.isEmpty()) {
            if (mfReceiveGreeting() == 0)
                mfSendGreeting();
        } else if (mfSendGreeting() == 0) {
            mfReceiveGreeting();
        }
    }
    if (mvGreetingSent && mvGreetingAccepted)
        emit sgConnected();
    return 0;
}

bool USBChannel::mfConnectThroughSetupThread()
{
    mvConnected = false;
    mvFailed = false;
    mvLinkUp = false;
    {
        TVKMutexLocker read(mvReadLock);
        mvLookAhead.clear();
    }
    {
        TVKMutexLocker buffer(mvBufferLock);
        mvReceived.clear();
    }
    if (mvShut)
        return false;
    mvSetupThread = new USBSetupThread(this, ++mvGeneration);
    mvSetupThread->start(QThread::currentThread()->priority());
    USBSetupThreadWorker *worker = mvSetupThread->mpWaitForWorker();
    {
        TVKMutexLocker write(mvWriteLock);
        mvWorker = worker;
        mvOutgoing.clear();
        mvWritePosted = false;
    }
    QMetaObject::invokeMethod(worker, "mpConnect", Qt::QueuedConnection);
    for (;;) {
        if (mvFailed || mvCancelOpen || mvShut)
            break;
        if (mvConnected)
            return true;
        QThread::msleep(10);
    }
    mvConnected = false;
    mfStopSetupThread();
    emit sgDisconnected();
    return false;
}

void USBChannel::mfStopSetupThread()
{
    if (!mvSetupThread)
        return;
    {
        TVKMutexLocker write(mvWriteLock);
        mvWorker = nullptr;
        mvOutgoing.clear();
        mvWritePosted = false;
    }
    mvSetupThread->quit();
    while (!mvSetupThread->wait(10)) {
    }
    delete mvSetupThread;
    mvSetupThread = nullptr;
    mvLinkUp = false;
}

void USBChannel::Close()
{
    // A running Open holds the state lock while it waits for its connection: let it give up first.
    mvCancelOpen = true;
    TVKMutexLocker state(mvStateLock);
    mvCancelOpen = false;
    mfClose();
}

void USBChannel::mfClose()
{
    const bool wasConnected = mvConnected.exchange(false);
    if (wasConnected)
        logDebug(QStringLiteral("USBChannel: Closing USB channel [%1]").arg(mvName));
    mvFailed = false;
    mvGreetingSent = false;
    mvGreetingAccepted = false;
    mfStopSetupThread();
    if (wasConnected)
        emit sgDisconnected();
}

void USBChannel::mpOnDisconnected()
{
    if (mvConnected)
        logDebug(QStringLiteral("USBChannel: Got signal disconnected (%1)...").arg(mvName));
    Close();
}

void USBChannel::mfOnLinkLost(quint64 aGeneration)
{
    // A late notice of a connection that has since been replaced is not this one's.
    if (aGeneration == mvGeneration)
        mpOnDisconnected();
}

// ---- greeting

int USBChannel::mfSendGreeting()
{
    if (mvGreetingToSend.isEmpty()) {
        mvGreetingSent = true;
        return 0;
    }
    QByteArray greeting = mvGreetingToSend.left(cGreetingSize);
    greeting.append(QByteArray(cGreetingSize - greeting.size(), '\0'));
    mvGreetingSent = Send(greeting.constData(), cGreetingSize) > 0;
    return mvGreetingSent ? 0 : -1;
}

int USBChannel::mfReceiveGreeting()
{
    char answer[cGreetingSize] = {};
    const int read = mfRead(answer, cGreetingSize, true, mvGreetingTimeout);
    if (read <= 0) {
        logDebug(QStringLiteral("USBChannel: Hand sent, no shake, no joy on %1...").arg(mvName));
        mvGreetingAccepted = false;
        return -1;
    }
    // Only the first five bytes count.
    QByteArray expected = mvExpectedGreeting.left(5);
    expected.append(QByteArray(5 - expected.size(), '\0'));
    if (std::memcmp(answer, expected.constData(), 5) == 0) {
        logDebug(QStringLiteral("USBChannel: Valid handshake performed for %1...").arg(mvName));
        mvGreetingAccepted = true;
        return 0;
    }
    gfLog(gLogError, QStringLiteral("USBChannel: Invalid handshake performed for %1...").arg(mvName));
    mvGreetingAccepted = false;
    return -1;
}

// ---- reading

qint64 USBChannel::mfReadableCount()
{
    TVKMutexLocker buffer(mvBufferLock);
    return mvReceived.size();
}

int USBChannel::WaitForData()
{
    TVKMutexLocker read(mvReadLock);
    QElapsedTimer clock;
    clock.start();
    while (mfLinkReady()) {
        // Peeked bytes are readable too.
        if (!mvLookAhead.isEmpty() || mfReadableCount() > 0)
            return 1;
        if (clock.elapsed() >= 30)
            break;
        QThread::msleep(mvPollInterval);
    }
    return mvConnected ? 0 : -1;
}

int USBChannel::Recv(void *buffer, int n)
{
    return mfRead(static_cast<char *>(buffer), n, true, mvReadTimeout);
}

int USBChannel::Peek(void *buffer, int n)
{
    return mfRead(static_cast<char *>(buffer), n, false, mvReadTimeout);
}

int USBChannel::mfRead(char *buffer, int n, bool consume, int timeoutMs)
{
    TVKMutexLocker read(mvReadLock);
    if (!mfLinkReady())
        return -1;
    if (n <= 0)
        return 0;
    int remaining = n;
    if (!mvLookAhead.isEmpty()) {
        if (mvLookAhead.size() >= n)
            return consume ? mvLookAhead.read(buffer, n) : mvLookAhead.peek(buffer, n);
        remaining = n - mvLookAhead.peek(buffer, n);
        if (consume)
            mvLookAhead.clear();
    }

    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (mfLinkReady()) {
            // Only a complete remainder is taken; fewer bytes stay for a later read.
            TVKMutexLocker received(mvBufferLock);
            if (mvReceived.size() >= remaining) {
                char *target = buffer + (n - remaining);
                mvReceived.read(target, remaining);
                if (!consume)
                    mvLookAhead.append(target, remaining);
                remaining = 0;
            }
        }
        QThread::msleep(mvPollInterval);
        if (!mfLinkReady() || remaining == 0 || clock.elapsed() >= timeoutMs || mvCancelOpen || mvShut)
            break;
    }
    if (remaining == n)
        logDebug(QStringLiteral("USBChannel: Requested %1 bytes, received %2 bytes (%3) ...")
                     .arg(n)
                     .arg(0)
                     .arg(mvName));
    return n - remaining;
}

// ---- writing

int USBChannel::Send(const void *data, int length)
{
    TVKMutexLocker write(mvWriteLock);
    if (!mvConnection || !mvWorker)
        return -1;
    if (!mvLinkUp) {
        logDebug(QStringLiteral("USBChannel: Channel has been disconnected (%1) !!!").arg(mvName));
        return -1;
    }
    const qint64 backlog = mvOutgoing.size() + mvConnection->mpBytesToWrite();
    if (backlog > cMaxBacklog) {
        gfLog(gLogWarn, QStringLiteral("USBChannel: Backlog to write is %1 bytes ...").arg(backlog));
        return -1;
    }
    if (length <= 0)
        return 0;
    mvOutgoing.append(static_cast<const char *>(data), length);
    if (!mvWritePosted) {
        mvWritePosted = true;
        QMetaObject::invokeMethod(mvWorker, "mpWritePending", Qt::QueuedConnection);
    }
    return length;
}

void USBChannel::Flush()
{
    TVKMutexLocker write(mvWriteLock);
}
