#pragma once

#include "ByteQueue.h"
#include "CBlockBuffer.h"
#include "TVKAbstractUDPConnection.h"
#include "TVKMutex.h"
#include "TVKThread.h"

#include <QTimer>
#include <atomic>

class TVKUDPUSBConnection;
class TVKUSBTunnelOwner;

class TVKUDPUSBConnectionOutputThread : public TVKThread
{
public:
    explicit TVKUDPUSBConnectionOutputThread(
        TVKUDPUSBConnection *connection,
        const QString &name = QStringLiteral("TVKUDPUSBConnectionOutputThread"))
        : TVKThread(name), mpConnection(connection)
    {
    }
    void mpSetStop(bool stop) { mvStop = stop; }
    void mpStopAndWait();

protected:
    // Datagrams go straight into the output list; this thread only idles.
    void run() override;
    TVKUDPUSBConnection *mpConnection;
    std::atomic<bool> mvStop{false};
};

class TVKUDPUSBConnectionInputThread : public TVKUDPUSBConnectionOutputThread
{
public:
    explicit TVKUDPUSBConnectionInputThread(TVKUDPUSBConnection *connection)
        : TVKUDPUSBConnectionOutputThread(connection, QStringLiteral("TVKUDPUSBConnectionInputThread"))
    {
    }

protected:
    void run() override;
};

// A datagram path through the Button on one multiplexed datagram channel. Received datagrams are
// not kept apart: everything that arrived since the last pass is appended to one input array.
class TVKUDPUSBConnection : public TVKAbstractUDPConnection
{
    Q_OBJECT
    friend class TVKUDPUSBConnectionInputThread;

public:
    // A datagram above this would be split by the list's byte writes.
    static constexpr qint64 kMaxDatagram = 4096;

    TVKUDPUSBConnection(TVKUSBTunnelOwner *client, CBlockBufferList *input, CBlockBufferList *output,
                        const QString &descriptor, const QString &peerAddress);
    ~TVKUDPUSBConnection() override;

    bool mpOpen() override { return true; }
    bool mpClose() override { return true; }
    bool mpSendDatagram(const char *data, qint64 length) override;
    bool mpReadDatagram(char *buffer, qint64 maxLength, qint64 *length) override;
    void mpLogBufferStatus();
    bool mpIsOpen() const { return mvOpen; }
    QString mpGetDescriptor() const { return mvDescriptor; }

public slots:
    void mpHandleNetworkOn();
    void mpHandleNetworkOff();

private slots:
    void mpOnConnectionTimeout();
    void mpOnConnectionBroken();

private:
    void mfTakeInput();

    TVKUSBTunnelOwner *mpClient;
    TVKUDPUSBConnectionOutputThread *mpOutputThread;
    TVKUDPUSBConnectionInputThread *mpInputThread;
    TVKMutex *mpOutputLock;
    QByteArray mvPendingOutput;
    CBlockBufferList *mpOutputList;
    TVKMutex *mpInputLock;
    CBlockBufferList *mpInputList;
    ByteQueue mvInputData;
    QString mvDescriptor;
    QString mvPeerAddress;
    std::atomic<int> mvOpen{0};
    std::atomic<bool> mvLinkBroken{false};
    std::atomic<bool> mvClosing{false};
    QTimer *mpConnectTimer;
};
