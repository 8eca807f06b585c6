#include "TVKServerSideAdminConnection.h"

#include "ICLoggerModel.h"
#include "PeerText.h"
#include "TVKAdminProtocol.h"
#include "TVKClientConnection.h"
#include "TVKConnection.h"
#include "TVKServerEvents.h"
#include "TVKServerP.h"
#include "TVKSessionCipher.h"

#include <QCoreApplication>
#include <QTimer>

namespace {
constexpr int cAliveMs = 2000;
constexpr int cCheckMs = 10000;
constexpr qint64 cMaxSilenceMs = 5000;
const char *const cAlive = "<Kavro><Alive/></Kavro>";

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

TVKServerSideAdminConnection::TVKServerSideAdminConnection(TVKClientConnection *session,
                                                           const QString &clientAddress,
                                                           const QString &secondText,
                                                           TVKConnectionClient *client)
    : TVKServerSideChannel(session, clientAddress, secondText, client, QStringLiteral("<AdminConnection/>"),
                           QStringLiteral("adminconnection"), QStringLiteral("TVKServerSideAdminConnection")),
      mvAliveTimer(new QTimer(this)), mvCheckTimer(new QTimer(this))
{
    connect(mvAliveTimer, &QTimer::timeout, this, &TVKServerSideAdminConnection::mpOnSendAliveMessageTimeout);
    connect(mvCheckTimer, &QTimer::timeout, this,
            &TVKServerSideAdminConnection::mpOnCheckAliveMessageTimeout);
    mvAliveTimer->start(cAliveMs);
    mvCheckTimer->start(cCheckMs);
    mvRoundTripClock.start();
    mvAliveClock.start();
    mfStartThread();
}

TVKServerSideAdminConnection::~TVKServerSideAdminConnection()
{
    mpStop();
}

TVKConnection *TVKServerSideAdminConnection::mfCreateConnection(TVKAbstractConnection *device)
{
    return new TVKServerSideConnection(device, this, QStringLiteral("AdminConnection"), false);
}

void TVKServerSideAdminConnection::mfPrepareConnection(TVKConnection *)
{
    gfLog(gLogDebug,
          QStringLiteral("Trying to establish admin connection with client %1.").arg(mvClientAddress));
}

void TVKServerSideAdminConnection::mpSendMessage(const QString &text)
{
    mfPostToConnection(new TVKConnectionMessageEvent(text));
}

// Connection thread: everything that touches the session is posted to this object's thread.
void TVKServerSideAdminConnection::mpHandleConnected(TVKConnection *connection)
{
    gfPostVisibleEvent(this, new TVKServerSideAdminConnectedEvent(connection->mpGetPeerAddress()));
}

void TVKServerSideAdminConnection::mpHandleDisconnected(TVKConnection *connection)
{
    gfPostVisibleEvent(this, new TVKServerSideAdminCloseConnectionEvent(
                                 QStringLiteral("Admin connection with client (%1) is disconnected.")
                                     .arg(connection->mpGetPeerAddress())));
}

void TVKServerSideAdminConnection::mpHandleError(TVKConnection *, const QString &error)
{
    gfPostVisibleEvent(
        this,
        new TVKServerSideAdminCloseConnectionEvent(
            QStringLiteral("Admin connection with client (%1) has error %2.").arg(mvClientAddress, error)));
}

void TVKServerSideAdminConnection::mpHandleDataBlockReceived(TVKConnection *, QByteArray &block, quint8)
{
    const int zero = block.indexOf('\0');
    const QString text = QString::fromUtf8(block.constData(), zero >= 0 ? zero : block.size());
    gfPostVisibleEvent(this, new TVKServerSideAdminConnectionMessageEvent(text));
}

void TVKServerSideAdminConnection::mpOnSendAliveMessageTimeout()
{
    mpSendMessage(QLatin1String(cAlive));
}

void TVKServerSideAdminConnection::mpOnCheckAliveMessageTimeout()
{
    const qint64 silence = mvAliveClock.elapsed();
    if (silence > cMaxSilenceMs) {
        gfLog(gLogWarn,
              QStringLiteral("No 'Alive' message received on admin connection for %1ms.").arg(silence));
        gfPostVisibleEvent(this, new TVKServerSideAdminCloseConnectionEvent());
    }
    mvAliveClock.restart();
}

bool TVKServerSideAdminConnection::event(QEvent *event)
{
    gfAcceptPostedEvent(event);
    switch (static_cast<int>(event->type())) {
    case TVKServerSideAdminConnectionMessageEvent::cType:
        mfHandleMessage(static_cast<TVKServerSideAdminConnectionMessageEvent *>(event)->mpGetText());
        break;
    case TVKServerSideAdminCloseConnectionEvent::cType:
        mfClose(static_cast<TVKServerSideAdminCloseConnectionEvent *>(event)->mpGetLine());
        return true; // this object may be gone now
    case TVKServerSideAdminConnectedEvent::cType:
        if (mvSession) {
            const QString peer = static_cast<TVKServerSideAdminConnectedEvent *>(event)->mpGetPeer();
            mvSession->mpSetClientAddress(peer);
            gfLog(gLogDebug, QStringLiteral("In mpHandleConnected for connection %1.").arg(peer));
            gfLog(gLogDebug, QStringLiteral("Admin connection established with client (%1).").arg(peer));
            mvRoundTripClock.restart();
        }
        break;
    default:
        break;
    }
    return TVKServerSideChannel::event(event);
}

void TVKServerSideAdminConnection::mfClose(const QString &line)
{
    if (!mvSession)
        return;
    if (!line.isEmpty() && mvSession->mpGetServerP())
        gfLog(gLogDebug, line);
    mvSession->mpRemoveFromServer();
}

void TVKServerSideAdminConnection::mfHandleMessage(const QString &text)
{
    const TVKAdminMessage message = gfParseAdminMessage(text);
    if (!message.mvWellFormed)
        return;
    mvAliveClock.restart();
    if (!mvSession)
        return;
    if (message.mvKind == TVKAdminMessage::DataConnectionActive)
        mvSession->mpSetConnectionState(TVKConnected);
    else if (message.mvKind == TVKAdminMessage::Action)
        mfHandleCommand(message);
}

void TVKServerSideAdminConnection::mfHandleCommand(const TVKAdminMessage &message)
{
    const QString &command = message.mvCommand;
    TVKServerP *server = mvSession->mpGetServerP();
    if (command == QLatin1String("frameProcessed")) {
        gfPostVisibleEvent(mvSession,
                           new TVKFrameProcessedEvent(
                               1, message.mpFloat(QStringLiteral("frameRate"), QStringLiteral("25.0"))));
    } else if (command == QLatin1String("mouseEvent") || command == QLatin1String("keyEvent") ||
               command == QLatin1String("keyCombinationEvent")) {
        mfInput(message);
    } else if (command == QLatin1String("sendMessage")) {
        mfSendMessageToServer(message);
    } else if (command == QLatin1String("exchangePublicKeys")) {
        mfExchangePublicKeys(message);
    } else if (command == QLatin1String("setRequestsVideo")) {
        mvSession->mpSetRequestsVideo(message.mpFlag(QStringLiteral("value")));
    } else if (command == QLatin1String("setRequestsAudio")) {
        mvSession->mpSetRequestsAudio(message.mpFlag(QStringLiteral("value")));
    } else if (command == QLatin1String("requestAudioHeaders")) {
        if (server)
            gfPostVisibleEvent(server, new TVKCommandEvent(QStringLiteral("sendAudioHeaders")));
    } else if (command == QLatin1String("authenticate")) {
        mfAuthenticate(message);
    } else if (command == QLatin1String("requestDataConnection")) {
        mfRequestDataConnection(message);
    } else if (command == QLatin1String("statusUpdate")) {
        mfStatusUpdate(message);
    }
}

void TVKServerSideAdminConnection::mfExchangePublicKeys(const TVKAdminMessage &message)
{
    mvFirstRoundTripDelay = mvRoundTripClock.restart();
    gfLog(gLogDebug,
          QStringLiteral("The 1st round-trip delay on the network is %1 ms.").arg(mvFirstRoundTripDelay));
    gfLog(gLogDebug,
          QStringLiteral("Encryption keys received from client (%1).").arg(mvSession->mpGetSessionID()));
    mvSession->mpSetClientPublicKey(message.mpAttribute(QStringLiteral("publicKey")));
    mpSendMessage(
        gfBuildAdminReply(message.mvElement, {{QStringLiteral("publicKey"), mvSession->mpGetPublicKey()}}));
}

void TVKServerSideAdminConnection::mfAuthenticate(const TVKAdminMessage &message)
{
    const qint64 second = mvRoundTripClock.restart();
    gfLog(gLogDebug, QStringLiteral("The 2nd round-trip delay on the network is %1 ms.").arg(second));
    const int average = static_cast<int>((mvFirstRoundTripDelay + second) / 2);
    mvSession->mpSetAverageRoundTripDelay(average);
    gfLog(gLogDebug, QStringLiteral("The average round-trip delay on the network is %1 ms.").arg(average));

    const QString version = message.mpAttribute(QStringLiteral("version"));
    mvSession->mpSetClientVersion(version);
    const QString requestsVideo = message.mpAttribute(QStringLiteral("requestsVideo"));
    mvSession->mpSetRequestsVideo(requestsVideo.isEmpty() || requestsVideo == QLatin1String("true"));
    mvSession->mpSetRequestsAudio(message.mpFlag(QStringLiteral("requestsAudio")));
    const QString sessionID = mvSession->mpGetSessionID();
    gfLog(gLogDebug,
          QStringLiteral("Admin connection received 'authenticate' message from client (%1) that uses "
                         "version %2.")
              .arg(sessionID, gfPeerTextForLog(version)));

    bool decrypted = true;
    bool passed = mvSession->mpIsOpenedByServer();
    if (!passed) {
        QString password;
        decrypted = gfAsymmetricEncryption_DecryptMessageWithPrivateKey(
            message.mpAttribute(QStringLiteral("password")), mvSession->mpGetPrivateKey(), password);
        passed = decrypted && password == mvSession->mpGetPassword();
    }
    gfLog(gLogDebug, passed
                         ? QStringLiteral("Password received from client (%1) is correct.").arg(sessionID)
                         : QStringLiteral("Password received from client (%1) is incorrect.").arg(sessionID));
    gfLog(gLogDebug,
          QStringLiteral("Version received from client (%1) is compatible with this server.").arg(sessionID));

    const auto refuse = [&](bool wrongPassword) {
        mpSendMessage(gfBuildAdminReply(
            message.mvElement, {{QStringLiteral("actionExecuted"), QStringLiteral("false")}},
            wrongPassword ? QStringLiteral("INCORRECT_PASSWORD_ERROR") : QStringLiteral("UNKNOWN_ERROR"),
            wrongPassword ? QStringLiteral("The password is not correct.")
                          : QStringLiteral("An unknown error has occured.")));
    };
    if (!passed) {
        refuse(decrypted);
        return;
    }
    TVKServerP *server = mvSession->mpGetServerP();
    const QString clientKey = mvSession->mpGetClientPublicKey();
    QString encryptedSessionID;
    bool keyUsable =
        gfAsymmetricEncryption_EncryptMessageWithPublicKey(sessionID, clientKey, encryptedSessionID);
    const bool encrypted = mvSession->mpIsDataConnectionEncrypted();
    QString encryptedKey;
    if (encrypted)
        keyUsable = gfAsymmetricEncryption_EncryptMessageWithPublicKey(mvSession->mpGetSymmetricKey(),
                                                                       clientKey, encryptedKey) &&
                    keyUsable;
    // Without any key exchanged the session ID goes out empty; a key that was sent but cannot be used
    // ends the session: the Base Unit could read neither the session ID nor the data connection.
    if (!keyUsable && !clientKey.isEmpty()) {
        refuse(false);
        gfLog(gLogWarn, QStringLiteral("The public key of client (%1) cannot be used. Closing the admin "
                                       "connection.")
                            .arg(sessionID));
        gfPostVisibleEvent(this, new TVKServerSideAdminCloseConnectionEvent());
        return;
    }
    mvSession->mpSetAuthenticated();
    TVKAttributeList result{{QStringLiteral("actionExecuted"), QStringLiteral("true")},
                            {QStringLiteral("encryptedSessionID"), encryptedSessionID},
                            {QStringLiteral("dataConnectionEncrypted"), boolText(encrypted)}};
    if (encrypted)
        result.append({QStringLiteral("encryptedSymmetricKey"), encryptedKey});
    if (server) {
        int width = 0;
        int height = 0;
        server->mfGetScaledResolution(width, height);
        result.append(
            {QStringLiteral("dataConnectionCompressed"), boolText(server->mfIsDataConnectionCompressed())});
        result.append({QStringLiteral("version"), server->mfGetVersion()});
        result.append(
            {QStringLiteral("maximumFrameRate"), gfShortestDecimal(server->mfGetMaximumFrameRate())});
        result.append({QStringLiteral("imageQuality"), QString::number(server->mfGetImageQuality())});
        result.append({QStringLiteral("width"), QString::number(width)});
        result.append({QStringLiteral("height"), QString::number(height)});
        server->mfNotifySettingsChanged();
    }
    mpSendMessage(gfBuildAdminReply(message.mvElement, result));
}

void TVKServerSideAdminConnection::mfSendMessageToServer(const TVKAdminMessage &message)
{
    TVKServerP *server = mvSession->mpGetServerP();
    if (!mvSession->mpIsAuthenticated()) {
        gfLog(gLogDebug, QStringLiteral("Dropping sendMessage received before authentication."));
        return;
    }
    QString text = message.mpAttribute(QStringLiteral("message"));
    if (mvSession->mpIsDataConnectionEncrypted()) {
        QByteArray plain;
        if (!gfSymmetricEncryption_DecryptData(QByteArray::fromBase64(text.toLatin1()),
                                               mvSession->mpGetSymmetricKey(), plain))
            return;
        const int zero = plain.indexOf('\0');
        text = QString::fromUtf8(plain.constData(), zero >= 0 ? zero : plain.size());
    }
    if (server)
        gfPostVisibleEvent(server, new TVKServerSideMessageEvent(mvSession->mpGetSessionID(), text));
}

void TVKServerSideAdminConnection::mfStatusUpdate(const TVKAdminMessage &message)
{
    const auto has = [&](const char *name) { return message.mvElement.hasAttribute(QLatin1String(name)); };
    if (has("targetWidth") && has("targetHeight")) {
        const int width = message.mpInteger(QStringLiteral("targetWidth"));
        const int height = message.mpInteger(QStringLiteral("targetHeight"));
        mvSession->mpSetTargetResolution(width, height);
        gfLog(gLogDebug, QStringLiteral("Target resolution has changed to %1x%2.").arg(width).arg(height));
    }
    if (has("nativeWidth") && has("nativeHeight")) {
        const int width = message.mpInteger(QStringLiteral("nativeWidth"));
        const int height = message.mpInteger(QStringLiteral("nativeHeight"));
        mvSession->mpSetNativeResolution(width, height);
        gfLog(gLogDebug, QStringLiteral("Native resolution has changed to %1x%2.").arg(width).arg(height));
    }
}

void TVKServerSideAdminConnection::mfInput(const TVKAdminMessage &message)
{
    if (!mvSession->mpIsAuthenticated()) {
        gfLog(gLogDebug,
              QStringLiteral("Dropping %1 received before authentication.").arg(message.mvCommand));
        return;
    }
    TVKServerP *server = mvSession->mpGetServerP();
    if (!server)
        return;
    if (message.mvCommand == QLatin1String("mouseEvent")) {
        int x = 0;
        int y = 0;
        server->mfGetCapturePosition(x, y);
        server->mpSendMouseEvent(
            message.mpFlag(QStringLiteral("leftDown")), message.mpFlag(QStringLiteral("middleDown")),
            message.mpFlag(QStringLiteral("rightDown")), message.mpInteger(QStringLiteral("x")) + x,
            message.mpInteger(QStringLiteral("y")) + y, message.mpInteger(QStringLiteral("wheelDelta")));
        return;
    }
    QString plain;
    if (!gfAsymmetricEncryption_DecryptMessageWithPrivateKey(
            message.mpAttribute(QStringLiteral("encryptedKeyData")), mvSession->mpGetPrivateKey(), plain))
        return;
    const TVKKeyDocument key = gfParseKeyDocument(plain);
    if (!key.mvValid)
        return;
    if (message.mvCommand == QLatin1String("keyEvent")) {
        bool ok = false;
        const int code = key.mvKey.toInt(&ok);
        server->mpSendKeyEvent(ok ? code : 0, key.mvModifiers, key.mvText, key.mvPressed);
    } else {
        server->mpSimulateKeyCombination(key.mvKey);
    }
}

void TVKServerSideAdminConnection::mfRequestDataConnection(const TVKAdminMessage &message)
{
    if (!mvSession->mpIsAuthenticated()) {
        gfLog(gLogDebug, QStringLiteral("Dropping requestDataConnection received before authentication."));
        return;
    }
    mvSession->mpSetRemoteSessionID(message.mpAttribute(QStringLiteral("sessionID")));
    mvSession->mpCreateDataConnection(qMakePair(mvClientAddress, mvSecondText));
}
