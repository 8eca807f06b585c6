#include "TVKServerSideDataConnection.h"

#include "ICLoggerModel.h"
#include "TVKClientConnection.h"
#include "TVKServerEvents.h"
#include "TVKServerP.h"
#include "TVKSessionCipher.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
constexpr int cBandwidthIntervalMs = 2000;
}

EncryptedConnection::EncryptedConnection(TVKAbstractConnection *device, TVKConnectionDelegate *delegate,
                                         const QString &name, bool typed, const QString &key)
    : TVKServerSideConnection(device, delegate, name, typed), mvEncryptor(key)
{
}

bool EncryptedConnection::mpSendDataBlock(const QByteArray *block, quint8 type)
{
    if (!block)
        return false;
    QByteArray encrypted;
    if (!mvEncryptor.mpEncrypt(*block, encrypted))
        return false;
    return TVKConnection::mpSendDataBlock(&encrypted, type);
}

TVKServerSideDataConnection::TVKServerSideDataConnection(TVKClientConnection *session,
                                                         const QString &clientAddress,
                                                         const QString &secondText,
                                                         const QString &remoteSessionID, bool typed,
                                                         TVKConnectionClient *client, bool encrypted)
    : TVKServerSideChannel(session, clientAddress, secondText, client,
                           QStringLiteral("<DataConnection sessionID=\"%1\"/>").arg(remoteSessionID),
                           QStringLiteral("dataconnection"), QStringLiteral("TVKServerSideDataConnection")),
      mvTyped(typed), mvEncrypted(encrypted), mvKey(session->mpGetSymmetricKey())
{
    mfStartThread();
}

TVKServerSideDataConnection::~TVKServerSideDataConnection()
{
    mpStop();
}

TVKConnection *TVKServerSideDataConnection::mfCreateConnection(TVKAbstractConnection *device)
{
    if (mvEncrypted)
        return new EncryptedConnection(device, this, QStringLiteral("DataConnection"), mvTyped, mvKey);
    return new TVKServerSideConnection(device, this, QStringLiteral("DataConnection"), mvTyped);
}

void TVKServerSideDataConnection::mfPrepareConnection(TVKConnection *connection)
{
    connection->mpSetBandwidthMeasurementInterval(cBandwidthIntervalMs);
    connection->mpSetBandwidthMeasurementEnabled(true);
    connect(connection, &TVKConnection::sgBandwidthMeasurementDone, this,
            &TVKServerSideDataConnection::sgBandwidthMeasurementDone);
    connection->mpSetReceiveBufferSize(0);
}

bool TVKServerSideDataConnection::mpSendVideo(const QByteArray &aDataBlock, int type)
{
    if (aDataBlock.isNull()) {
        std::fprintf(stdout, "mpSendVideo: aDataBlock.isNull() returned true\n");
        std::fflush(stdout);
        return false;
    }
    return mfPostToConnection(new TVKConnectionDataBlockEvent(aDataBlock, static_cast<quint8>(type)));
}

void TVKServerSideDataConnection::mpHandleConnected(TVKConnection *)
{
    gfPostVisibleEvent(this, new DataConnectedEvent());
}

void TVKServerSideDataConnection::mpHandleDisconnected(TVKConnection *connection)
{
    gfPostVisibleEvent(
        this, new DataCloseConnectionEvent(QStringLiteral("Data connection with client (%1) is disconnected.")
                                               .arg(connection->mpGetPeerAddress())));
}

void TVKServerSideDataConnection::mpHandleError(TVKConnection *connection, const QString &error)
{
    gfPostVisibleEvent(
        this, new DataCloseConnectionEvent(QStringLiteral("Data connection with client (%1) has error %2.")
                                               .arg(connection->mpGetPeerAddress(), error)));
}

bool TVKServerSideDataConnection::event(QEvent *event)
{
    gfAcceptPostedEvent(event);
    if (event->type() == DataConnectedEvent::cType && mvSession) {
        gfLog(gLogDebug,
              QStringLiteral("Data connection is connected with client %1. Sending remote session ID %2.")
                  .arg(mvClientAddress, mvSession->mpGetRemoteSessionID()));
        if (TVKServerP *server = mvSession->mpGetServerP()) {
            mvSession->mpSendEncoderType(server->mfGetCodecType());
            mvSession->mpSendVideoMetaData();
        }
    } else if (event->type() == DataCloseConnectionEvent::cType) {
        if (!mvSession)
            return true;
        const QString line = static_cast<DataCloseConnectionEvent *>(event)->mpGetLine();
        if (mvSession->mpGetServerP())
            gfLog(gLogDebug, line);
        mvSession->mpRemoveFromServer();
        return true; // this object may be gone now
    }
    return TVKServerSideChannel::event(event);
}
