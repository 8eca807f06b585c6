#pragma once

#include "TVKServerSideChannel.h"
#include "TVKSessionCipher.h"

// A framed connection that encrypts every data block under the session key before sending it; the
// type byte stays clear, and messages and keep-alive blocks are sent unchanged.
class EncryptedConnection : public TVKServerSideConnection
{
    Q_OBJECT
public:
    EncryptedConnection(TVKAbstractConnection *device, TVKConnectionDelegate *delegate, const QString &name,
                        bool typed, const QString &key);

    // False, sending nothing, when the block cannot be encrypted.
    bool mpSendDataBlock(const QByteArray *block, quint8 type) override;

private:
    TVKBlockEncryptor mvEncryptor;
};

// The data channel of one session: opened outwards with "<DataConnection sessionID="…"/>", it
// carries the session's blocks (1 video, 2 audio, 3 encoder type, 4 video metadata, 5 statistics
// switch) and measures its bandwidth over 2000 ms; whatever the Base Unit sends here is discarded.
// Blocks carry their type byte when the client version is 1.1.0 or later.
class TVKServerSideDataConnection : public TVKServerSideChannel
{
    Q_OBJECT
public:
    TVKServerSideDataConnection(TVKClientConnection *session, const QString &clientAddress,
                                const QString &secondText, const QString &remoteSessionID, bool typed,
                                TVKConnectionClient *client, bool encrypted);
    ~TVKServerSideDataConnection() override;

    // Queues one block for the connection's thread; true means queued, not sent. False before the
    // thread has made its connection, after it is gone, and for a null array.
    bool mpSendVideo(const QByteArray &aDataBlock, int type);

    bool event(QEvent *event) override;

    void mpHandleConnected(TVKConnection *connection) override;
    void mpHandleDisconnected(TVKConnection *connection) override;
    void mpHandleError(TVKConnection *connection, const QString &error) override;
    void mpHandleDataBlockReceived(TVKConnection *, QByteArray &, quint8) override {}

signals:
    void sgBandwidthMeasurementDone(float aBandwidthUpstreamMbps, float aBandwidthDownstreamMbps);

protected:
    TVKConnection *mfCreateConnection(TVKAbstractConnection *device) override;
    void mfPrepareConnection(TVKConnection *connection) override;

private:
    bool mvTyped;
    bool mvEncrypted;
    QString mvKey;
};
