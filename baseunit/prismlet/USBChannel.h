#pragma once

#include "ByteQueue.h"
#include "IOChannel.h"

#include <QByteArray>
#include <QObject>
#include <QSemaphore>
#include <QString>
#include <QThread>

#include <atomic>

class TVKAbstractConnection;
class TVKConnectionClient;
class TVKMutex;
class USBChannel;
class USBSetupThreadWorker;

// Owns one connection of a USBChannel: the connection is made, read, written and deleted in this
// thread, which runs an event loop until it is told to quit.
class USBSetupThread : public QThread
{
    Q_OBJECT
public:
    USBSetupThread(USBChannel *channel, quint64 generation);
    // Quits and waits when still running.
    ~USBSetupThread() override;

    // Blocks until the worker exists; the worker lives until run ends.
    USBSetupThreadWorker *mpWaitForWorker();

protected:
    void run() override;

private:
    USBChannel *const mvChannel;
    const quint64 mvGeneration;
    USBSetupThreadWorker *mvWorker = nullptr;
    QSemaphore mvWorkerReady;
};

// The setup thread's side of the channel: makes and starts the connection, keeps the channel's link
// state, moves received bytes into the channel's receive buffer and writes the channel's queued bytes.
class USBSetupThreadWorker : public QObject
{
    Q_OBJECT
public:
    USBSetupThreadWorker(USBChannel *channel, quint64 generation)
        : mvChannel(channel), mvGeneration(generation)
    {
    }

public slots:
    void mpConnect();
    void mpOnConnected();
    void mpOnDisconnected();
    void mpOnError(QString aError);
    void mpOnReadyRead();
    void mpWritePending();

private:
    void mfLinkDown();

    USBChannel *const mvChannel;
    const quint64 mvGeneration;
    bool mvWasUp = false;
    bool mvEnded = false;
};

// The byte transport of the mirroring client over one connection that a connection client makes:
// tunnelled through the Button, or over the network. Open connects on a USBSetupThread and runs the
// 12-byte greeting; reads poll with a time-out and a look-ahead buffer for peeks; writes refuse to
// queue more than 4 MiB.
//
// The channel belongs to the thread that creates it (the driver's), which receives its signals and
// closes it when the link drops. Every IOChannel operation may be called from any thread. The
// connection itself is touched only in the setup thread: received bytes reach a receive buffer there,
// and writes are queued to it, so a network connection, whose socket belongs to one thread, is safe.
class USBChannel : public QObject, public IOChannel
{
    Q_OBJECT
public:
    // connectionClient is not owned. name: host, colon and port of the receiver end point; also the
    // connection's address and name. readTimeoutMs bounds Recv and Peek.
    USBChannel(TVKConnectionClient *connectionClient, const QString &name, int readTimeoutMs);
    ~USBChannel() override;

    // Connects (when not connected) and greets: 0, or -1 when the connection could not be made
    // (sgDisconnected follows). A missing or wrong greeting still gives 0; IsConnected stays false.
    int Open() override;
    void Close() override;
    void SetHandshake(const char *send, const char *expect) override;
    // Connected and greeted both ways.
    bool IsConnected() override;
    // Up to about 30 ms: 1 bytes are readable, 0 none, -1 the channel is closed.
    int WaitForData() override;
    // Queues the bytes for the setup thread: the count, or -1 when not connected or more than
    // 4194304 bytes wait to be sent.
    int Send(const void *data, int length) override;
    // Exactly n bytes within the read time-out: n, what the look-ahead held (0 as a rule) after the
    // time-out, or -1 when not connected. Bytes that are too few stay in the channel.
    int Recv(void *buffer, int n) override;
    int Peek(void *buffer, int n) override;
    void Flush() override;

    // Closes for good: a running Open gives up, later ones fail. For the owner's shutdown.
    void mpShutdown();
    QString mpGetName() const { return mvName; }

signals:
    void sgConnected();
    void sgDisconnected();

public slots:
    void mpOnDisconnected();

private slots:
    void mfOnLinkLost(quint64 aGeneration);

private:
    friend class USBSetupThread;
    friend class USBSetupThreadWorker;

    bool mfConnectThroughSetupThread();
    void mfStopSetupThread();
    void mfClose();
    int mfSendGreeting();
    int mfReceiveGreeting();
    bool mfLinkReady() const { return mvLinkUp && mvConnected; }
    int mfRead(char *buffer, int n, bool consume, int timeoutMs);
    qint64 mfReadableCount();

    static constexpr int cGreetingSize = 12;
    static constexpr qint64 cMaxBacklog = 4194304;

    USBSetupThread *mvSetupThread = nullptr; // under mvStateLock
    TVKMutex *mvReadLock;
    TVKMutex *mvWriteLock;
    TVKMutex *mvStateLock;                         // serialises Open and Close
    TVKMutex *mvBufferLock;                        // the receive buffer, shared with the setup thread
    TVKAbstractConnection *mvConnection = nullptr; // the setup thread's; set and cleared under mvWriteLock
    USBSetupThreadWorker *mvWorker = nullptr;      // under mvWriteLock
    TVKConnectionClient *const mvConnectionClient;
    const QString mvName;
    ByteQueue mvLookAhead; // under mvReadLock
    ByteQueue mvReceived;  // under mvBufferLock
    ByteQueue mvOutgoing;  // under mvWriteLock
    bool mvWritePosted = false;
    QByteArray mvExpectedGreeting; // under mvStateLock
    QByteArray mvGreetingToSend;
    std::atomic<bool> mvGreetingSent{false};
    std::atomic<bool> mvGreetingAccepted{false};
    const int mvReadTimeout;
    const int mvGreetingTimeout = 30000;
    const int mvPollInterval = 15;
    std::atomic<bool> mvConnected{false};
    std::atomic<bool> mvFailed{false};
    std::atomic<bool> mvLinkUp{false};
    std::atomic<bool> mvCancelOpen{false};
    std::atomic<bool> mvShut{false};
    std::atomic<quint64> mvGeneration{0};
};
