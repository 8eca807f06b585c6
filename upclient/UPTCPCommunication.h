#pragma once

#include "DataPacketStream.h"
#include "TVKScreenGrabberDataWrapper.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>

class TVKConnectionClient;
class UPData;

namespace unifiedprotocol {
class Platform;
}
namespace unifiedprotocoldataplane {
class DataPacketStreamClientSide;
}

// The media connection to the Base Unit's port 6545 and the client end of the data plane on it.
// Lives on one thread (the video output's), which runs its timers, the stream and its channel;
// process() and configure() may be called from any thread. Every lost connection is retried 1000 ms
// later; other keys or another descriptor reconnect at once.
class UPTCPCommunication : public QObject, public unifiedprotocoldataplane::DataPacketStream::EventListener
{
    Q_OBJECT
public:
    static constexpr int kMediaPort = 6545;
    static constexpr int kReconnectionMs = 1000;

    UPTCPCommunication(unifiedprotocol::Platform *platform, TVKConnectionClient *connectionClient,
                       const QString &host, const QString &descriptor);
    ~UPTCPCommunication() override;

    // Empties every queue: only for a new connection or the end, when no acknowledgement can come
    // for a frame sent before.
    virtual void clearQueues();
    // Drops the frames not sent yet. Sent ones stay until the Base Unit acknowledges them or the
    // connection ends, so that each acknowledgement frees the frame it was sent for.
    void dropPendingFrames();
    virtual bool writeData(UPData *data);

    // Queues the frame for sending when connected; drops it otherwise.
    void process(const TVKScreenGrabberDataWrapper &wrapper);
    // The descriptor and keys to stream with. Without both keys nothing starts; once started, a
    // change reconnects at once and the same values change nothing.
    void configure(const QString &descriptor, const QString &encryptionKey, const QString &authenticationKey);

    bool isConnected() const { return mvConnected; }
    int connectionAttempts() const { return mvConnectionAttempts; }
    unifiedprotocoldataplane::DataPacketStreamClientSide *stream() const { return mvStream.get(); }

    void connectedEvent() override;
    void disconnectedEvent(std::string reason) override;
    void videoMessageEvent(const unifiedprotocoldataplane::VideoMessageHeader *, const unsigned char *,
                           uint32_t) override
    {
    }
    void videoAckEvent(const unifiedprotocoldataplane::VideoAckMessage *) override {}
    void dataMessageEvent(const unifiedprotocoldataplane::DataMessageHeader *, const unsigned char *,
                          uint32_t) override
    {
    }
    void statisticsEvent(int64_t, const unifiedprotocoldataplane::DataPacketStatistics *) override {}

signals:
    void sgConnected();
    void sgDisconnected();

public slots:
    void onStartConnection();
    void writeData();

private slots:
    void onReconnectionTimeout();
    void onConfigurationChanged();

protected:
    // Called when a connection ends without the stream telling (a reconnection of our own).
    virtual void connectionDropped();

    std::unique_ptr<unifiedprotocoldataplane::DataPacketStreamClientSide> mvStream;
    std::atomic<bool> mvConnected{false};

private:
    void mfConnect();

    TVKConnectionClient *mvConnectionClient;
    QTimer mvReconnectionTimer;
    QString mvHost;
    QString mvDescriptor;
    QString mvEncryptionKey;
    QString mvAuthenticationKey;
    bool mvStarted = false;
    int mvConnectionAttempts = 0;

    QMutex mvConfigurationMutex;
    QString mvWantedDescriptor;
    QString mvWantedEncryptionKey;
    QString mvWantedAuthenticationKey;
    bool mvConfigurationQueued = false;

    QMutex mvPendingMutex;
    QList<TVKScreenGrabberDataWrapper> mvPendingFrames;
};

// Sends frames as data-plane video messages and keeps each sent frame until the Base Unit
// acknowledges it. After every (re)connection it sends nothing before a key frame.
class UPTCPVideoCommunication : public UPTCPCommunication
{
    Q_OBJECT
public:
    UPTCPVideoCommunication(unifiedprotocol::Platform *platform, TVKConnectionClient *connectionClient,
                            const QString &host, const QString &descriptor);

    void clearQueues() override;
    bool writeData(UPData *data) override;
    void disconnectedEvent(std::string reason) override;
    void videoAckEvent(const unifiedprotocoldataplane::VideoAckMessage *ack) override;

    int outstandingFrames();
    int lastSentFrameNumber() const { return mvLastSentFrameNumber; }

protected:
    void connectionDropped() override;

private:
    bool mvWaitingForKeyFrame = true;
    int mvLastSentFrameNumber = 0;
    QMutex mvAckMutex;
    QList<TVKScreenGrabberDataWrapper> mvOutstandingFrames;
};
