#pragma once

#include "ByteQueue.h"
#include "CBlockBuffer.h"
#include "TVKAbstractConnection.h"
#include "TVKMutex.h"
#include "TVKThread.h"

#include <QTimer>
#include <atomic>

class TVKUSBConnection;
class TVKUSBTunnelOwner;

// Moves bytes between a tunnelled connection and its channel buffers. Every pause is short and
// checks the stop flag, so stopping never waits long.
class TVKUSBConnectionMover : public TVKThread
{
public:
    TVKUSBConnectionMover(const QString &name, TVKUSBConnection *connection)
        : TVKThread(name), mpConnection(connection)
    {
    }
    void mpSetStop(bool stop) { mvStop = stop; }
    // Sets the stop flag and waits until the thread has ended.
    void mpStopAndWait();

protected:
    TVKUSBConnection *mpConnection;
    std::atomic<bool> mvStop{false};
};

class TVKUSBConnectionOutputThread : public TVKUSBConnectionMover
{
public:
    explicit TVKUSBConnectionOutputThread(TVKUSBConnection *connection)
        : TVKUSBConnectionMover(QStringLiteral("TVKUSBConnectionOutputThread"), connection)
    {
    }

protected:
    void run() override;
};

class TVKUSBConnectionInputThread : public TVKUSBConnectionMover
{
public:
    explicit TVKUSBConnectionInputThread(TVKUSBConnection *connection)
        : TVKUSBConnectionMover(QStringLiteral("TVKUSBConnectionInputThread"), connection)
    {
    }

protected:
    void run() override;
};

// A stream connection whose bytes travel through the Button on one multiplexed channel. Whether it
// is connected is decided by the Button's network answers, which arrive through the channel adapter.
class TVKUSBConnection : public TVKAbstractConnection
{
    Q_OBJECT
    friend class TVKUSBConnectionOutputThread;
    friend class TVKUSBConnectionInputThread;

public:
    enum State
    {
        NotConnected = 0,
        Connecting = 1,
        Connected = 2
    };
    static constexpr int kConnectTimeoutMs = 5000;

    TVKUSBConnection(TVKUSBTunnelOwner *client, CBlockCircularBuffer *input, CBlockCircularBuffer *output,
                     const QString &descriptor, const QString &peerAddress);
    ~TVKUSBConnection() override;

    qint64 mpWriteData(const char *data, qint64 length) override;
    qint64 mpWriteData(const QByteArray &data) override;
    qint64 mpBytesAvailable() override;
    qint64 mpBytesToWrite() override;
    QByteArray mpRead(qint64 maxLength) override;
    qint64 mpRead(char *data, qint64 maxLength) override;
    qint64 mpPeek(char *data, qint64 maxLength) override;
    QByteArray mpReadAll() override;
    bool mpFlush() override;

    bool mpIsConnected() override { return mvState == Connected; }
    void mpConnect() override;
    void mpDisconnect() override;
    QString mpGetPeerAddress() override { return mvPeerAddress; }

    // Stops both movers and waits for them. The destructor of the most derived class calls it
    // first, since the movers call virtual functions of this object; calling it again does nothing.
    void mpStopTransfer();
    void mpLogBufferStatus();
    int mpGetState() const { return mvState; }
    // How long the input mover rests between passes.
    void mpSetInputPause(unsigned long microseconds) { mvInputPauseUs = microseconds; }
    QString mpGetDescriptor() const { return mvDescriptor; }

public slots:
    void mpHandleNetworkOn();
    void mpHandleNetworkOff();

private slots:
    void mpOnConnectionTimeout();
    void mpOnConnectionBroken();

protected:
    // Hands the bytes to the output buffer or the pending array; answers the length taken.
    qint64 mfWritePlain(const char *data, qint64 length);
    void mfTakeInput();

    TVKUSBTunnelOwner *mpClient;
    TVKUSBConnectionOutputThread *mpOutputThread;
    TVKUSBConnectionInputThread *mpInputThread;
    TVKMutex *mpOutputLock;
    ByteQueue mvPendingOutput;
    CBlockCircularBuffer *mpOutputBuffer;
    TVKMutex *mpInputLock;
    CBlockCircularBuffer *mpInputBuffer;
    ByteQueue mvInputData;
    QString mvDescriptor;
    QString mvPeerAddress;
    std::atomic<int> mvState{NotConnected};
    QTimer *mpConnectTimer;
    uint32_t mvTransferThreshold;
    std::atomic<unsigned long> mvInputPauseUs{10000};
};
