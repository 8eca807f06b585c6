#include "TVKClientConnection.h"

#include "ICLoggerModel.h"
#include "TVKAdminProtocol.h"
#include "TVKScreenGrabberData.h"
#include "TVKServerEvents.h"
#include "TVKServerP.h"
#include "TVKServerSideAdminConnection.h"
#include "TVKServerSideChannel.h"
#include "TVKServerSideConnectionHandler.h"
#include "TVKServerSideDataConnection.h"
#include "TVKSessionCipher.h"
#include "TVKSystemHelpers.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QTimer>

namespace {
constexpr int cStatisticsMs = 5000;
constexpr int cCheckMs = 3000;
constexpr qint64 cUnacknowledgedMs = 3000;

enum BlockType : int
{
    cVideoBlock = 1,
    cAudioBlock = 2,
    cEncoderTypeBlock = 3,
    cVideoMetaDataBlock = 4,
    cStatisticsBlock = 5,
};

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString pngBase64(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

QString blankingPolicyName(int policy)
{
    static const char *const names[] = {"alwaysBlank", "alwaysBlankWhenScraping", "blankOnClientRequest",
                                        "neverBlank"};
    return policy >= 0 && policy < 4 ? QLatin1String(names[policy]) : QString();
}
} // namespace

TVKClientConnection::TVKClientConnection(TVKServerSideConnectionHandler *handler, const QString &sessionID,
                                         const QString &password)
    : mvHandler(handler), mvPassword(password), mvSessionID(sessionID), mvStatisticsTimer(new QTimer(this)),
      mvCheckTimer(new QTimer(this))
{
    gfLog(gLogDebug, QStringLiteral("[TVKClientConnection::TVKClientConnection]"));
    gfLog(gLogDebug,
          QStringLiteral("New connection with client established. Session ID is %1.").arg(sessionID));
    TVKServerP *server = mpGetServerP();
    mvDataConnectionEncrypted = server && server->mfIsDataConnectionEncrypted();
    if (mvDataConnectionEncrypted)
        gfCreateRandomKey(mvSymmetricKey);
    gfAsymmetricEncryption_CreateKeyPair(mvPrivateKey, mvPublicKey);

    connect(mvStatisticsTimer, &QTimer::timeout, this, &TVKClientConnection::mpOnStatisticsTimeout);
    connect(mvCheckTimer, &QTimer::timeout, this, &TVKClientConnection::mpOnCheckScreenGrabberData);
    mvStatisticsTimer->start(cStatisticsMs);
    mvCheckTimer->start(cCheckMs);
}

TVKClientConnection::~TVKClientConnection()
{
    gfLog(gLogDebug, QStringLiteral("[TVKClientConnection::~TVKClientConnection]"));
    mvStatisticsTimer->stop();
    mvCheckTimer->stop();
    mvHandler = nullptr;
    mfReleaseChannels();
    mfForgetFramesInFlight();
}

void TVKClientConnection::mfReleaseChannels()
{
    TVKServerSideChannel::gpRelease(mvAdminConnection);
    mvAdminConnection = nullptr;
    TVKServerSideChannel::gpRelease(mvDataConnection);
    mvDataConnection = nullptr;
}

TVKServerP *TVKClientConnection::mpGetServerP() const
{
    return mvHandler ? mvHandler->mpGetServerP() : nullptr;
}

QString TVKClientConnection::gpStateName(int state)
{
    switch (state) {
    case TVKUnconnected:
        return QStringLiteral("Unconnected");
    case TVKTryingToConnect:
        return QStringLiteral("TryingToConnect");
    case TVKHandshaking:
        return QStringLiteral("Handshaking");
    case TVKConnected:
        return QStringLiteral("Connected");
    default:
        return QStringLiteral("UnknownState");
    }
}

void TVKClientConnection::mpCreateAdminConnection(const QPair<QString, QString> &address)
{
    gfLog(gLogDebug,
          QStringLiteral("[TVKClientConnection::mpCreateAdminConnection] Creating admin connection for %1.")
              .arg(address.first));
    mvOpenedByServer = true;
    mvClientAddress = address.first;
    TVKConnectionClient *client = mvHandler ? mvHandler->mpGetConnectionClient() : nullptr;
    if (!client) {
        gfLog(
            gLogWarn,
            QStringLiteral("[TVKClientConnection::mpCreateAdminConnection] No connection client available."));
        return;
    }
    mvAdminConnection = new TVKServerSideAdminConnection(this, address.first, address.second, client);
    mpSetConnectionState(TVKTryingToConnect);
}

void TVKClientConnection::mpCreateDataConnection(const QPair<QString, QString> &address)
{
    gfLog(gLogDebug, QStringLiteral("[TVKClientConnection::mpCreateDataConnection]"));
    if (!mvHandler)
        return;
    mfForgetFramesInFlight();
    // A repeated request replaces the channel; the old one must not keep running beside it.
    TVKServerSideChannel::gpRelease(mvDataConnection);
    mvDataConnection = nullptr;
    const bool typed = gfIsVersionAtLeast(mvClientVersion, QStringLiteral("1.1.0"));
    mvDataConnection =
        new TVKServerSideDataConnection(this, address.first, address.second, mvRemoteSessionID, typed,
                                        mvHandler->mpGetConnectionClient(), mvDataConnectionEncrypted);
    connect(mvDataConnection, &TVKServerSideDataConnection::sgBandwidthMeasurementDone, this,
            &TVKClientConnection::mpOnBandwidthMeasurementDone);
    gfLog(gLogDebug,
          QStringLiteral("Creating data connection to connect to client at %1.").arg(address.first));
}

void TVKClientConnection::mpSetConnectionState(TVKConnectionState state)
{
    if (state == mvConnectionState)
        return;
    gfLog(gLogDebug, QStringLiteral("Connection state of connection %1 has changed: %2")
                         .arg(mvSessionID, gpStateName(state)));
    const TVKConnectionState old = mvConnectionState;
    mvConnectionState = state;
    if (state == TVKConnected && mvHandler)
        mvHandler->mpResetEncoder();
    emit sgConnectionStateChanged(old, state);
    if (state != TVKConnected)
        return;
    mpSendVideoMetaData();
    if (mvHandler) {
        TVKServerP *server = mvHandler->mpGetServerP();
        mvHandler->mpSendEncoderType(server->mfGetCodecType());
        TVKCodec *codec = server->mfGetCodec();
        const quint8 statistics = codec && codec->mpGetEncoderSettings().mvStatisticsEnabled ? 1 : 0;
        mvHandler->mpSendStatisticsSwitch(statistics);
    }
    mpSendSettingsChanged();
    emit sgConnectionEstablished();
}

void TVKClientConnection::mpSetRequestsVideo(bool requests)
{
    if (!mvHandler || requests == mvRequestsVideo)
        return;
    mvRequestsVideo = requests;
    TVKServerP *server = mvHandler->mpGetServerP();
    if (requests) {
        gfLog(gLogDebug, QStringLiteral("Client %1 with session ID %2 requests video data.")
                             .arg(mvClientAddress, mvSessionID));
        server->mfRefreshGrabbers();
    } else {
        gfLog(gLogDebug, QStringLiteral("Client %1 with session ID %2 does not want video data.")
                             .arg(mvClientAddress, mvSessionID));
    }
    server->mfUpdateGrabbingThreads();
    mfForgetFramesInFlight();
    mvNumberOfUnprocessedFrames = 0;
}

void TVKClientConnection::mpSetRequestsAudio(bool requests)
{
    if (!mvHandler || requests == mvRequestsAudio)
        return;
    mvRequestsAudio = requests;
    TVKServerP *server = mvHandler->mpGetServerP();
    if (requests) {
        gfLog(gLogDebug, QStringLiteral("Client %1 with session ID %2 requests audio data.")
                             .arg(mvClientAddress, mvSessionID));
        gfPostVisibleEvent(server, new TVKCommandEvent(QStringLiteral("sendAudioHeaders")));
    } else {
        gfLog(gLogDebug, QStringLiteral("Client %1 with session ID %2 does not want audio data.")
                             .arg(mvClientAddress, mvSessionID));
    }
    server->mfUpdateGrabbingThreads();
}

void TVKClientConnection::mpSetRemoteSessionID(const QString &remoteSessionID)
{
    mvRemoteSessionID = remoteSessionID;
    gfLog(
        gLogDebug,
        QStringLiteral("The connection with session ID %1 has been associated with the remote session ID %2.")
            .arg(mvSessionID, remoteSessionID));
    emit sgRemoteSessionIDChanged();
}

void TVKClientConnection::mpSetTargetResolution(int width, int height)
{
    if (mvTargetResolution == qMakePair(width, height))
        return;
    mvTargetResolution = qMakePair(width, height);
    emit sgTargetResolutionChanged();
}

void TVKClientConnection::mpSetNativeResolution(int width, int height)
{
    if (mvNativeResolution == qMakePair(width, height))
        return;
    mvNativeResolution = qMakePair(width, height);
    emit sgNativeResolutionChanged();
}

bool TVKClientConnection::mfSendDataBlock(const QByteArray &block, int type)
{
    return mvDataConnection && mvDataConnection->mpSendVideo(block, type);
}

bool TVKClientConnection::mfCanSendAdmin() const
{
    return mvAdminConnection && mvConnectionState == TVKConnected;
}

void TVKClientConnection::mpSendVideoFrame(TVKScreenGrabberDataWrapper wrapper)
{
    if (!mvDataConnection || !mvRequestsVideo || mvConnectionState != TVKConnected)
        return;
    auto *data = dynamic_cast<TVKScreenGrabberData *>(wrapper.mpGetData());
    if (!data)
        return;
    if (data->mvPaddingX != mvHorizontalPadding || data->mvPaddingY != mvVerticalPadding) {
        mvHorizontalPadding = data->mvPaddingX;
        mvVerticalPadding = data->mvPaddingY;
        mpSendVideoMetaData();
    }
    if (!mfSendDataBlock(data->mvPayload, cVideoBlock))
        return;
    data->mvPayload = QByteArray();
    InFlight entry{QElapsedTimer(), wrapper};
    entry.mvSent.start();
    mvScreenGrabberData.append(entry);
    ++mvNumberOfUnprocessedFrames;
}

void TVKClientConnection::mpSendAudio(const QByteArray &pcm)
{
    if (mvDataConnection && mvRequestsAudio && mvConnectionState == TVKConnected)
        mfSendDataBlock(pcm, cAudioBlock);
}

void TVKClientConnection::mpSendMouseMessage(int x, int y, const TVKCursor &cursor)
{
    if (!mvDataConnection || mvConnectionState != TVKConnected)
        return;
    TVKAttributeList attributes{{QStringLiteral("x"), QString::number(x)},
                                {QStringLiteral("y"), QString::number(y)},
                                {QStringLiteral("visible"), boolText(cursor.mvVisible)},
                                {QStringLiteral("hideShadow"), boolText(cursor.mvHideShadow)}};
    if (cursor.mvVisible && !mvCursorsSent.contains(cursor.mvHandle)) {
        attributes.append({QStringLiteral("hotSpotX"), QString::number(cursor.mvHotSpotX)});
        attributes.append({QStringLiteral("hotSpotY"), QString::number(cursor.mvHotSpotY)});
        const QPair<const char *, const QImage *> images[] = {{"colorComponent", &cursor.mvColorImage},
                                                              {"ANDComponent", &cursor.mvAndMask},
                                                              {"XORComponent", &cursor.mvXorMask}};
        for (const auto &image : images) {
            if (!image.second->isNull())
                attributes.append({QLatin1String(image.first), pngBase64(*image.second)});
        }
        mvCursorsSent.append(cursor.mvHandle);
    }
    if (cursor.mvVisible)
        attributes.append({QStringLiteral("handle"), QString::number(cursor.mvHandle)});
    if (mfCanSendAdmin())
        mvAdminConnection->mpSendMessage(gfBuildKavroElement(QStringLiteral("Mouse"), attributes));
}

void TVKClientConnection::mpResetMouseCursors()
{
    if (mfCanSendAdmin())
        mvAdminConnection->mpSendMessage(
            QStringLiteral("<Kavro><Action command='resetMouseCursors'/></Kavro>"));
    mvCursorsSent.clear();
}

void TVKClientConnection::mpSendSettingsChanged()
{
    TVKServerP *server = mpGetServerP();
    if (!mfCanSendAdmin() || !server)
        return;
    const QString text =
        QStringLiteral(
            "<Kavro><Notify><Action command='settingsChanged'/><Result frameRate='%1' imageQuality='%2'"
            "\t\t\t\t\t\t"
            "blanking='%3' blankingPolicy='%4' ctrlAltDeleteAvailable='%5' lockDesktopAvailable='%6'"
            "                         "
            "keyboardMouseControlAllowed='%7' contentChangeAllowed='%8' offersVideo='%9' "
            "offersAudio='%10'/></Notify></Kavro>")
            .arg(gfShortestDecimal(server->mfGetMaximumFrameRate()))
            .arg(server->mfGetImageQuality())
            .arg(boolText(server->mfIsBlanking()))
            .arg(blankingPolicyName(server->mfGetBlankingPolicy()))
            .arg(boolText(server->mfIsRunningInService()))
            .arg(boolText(server->mfIsRunningInService()))
            .arg(boolText(server->mfIsKeyboardMouseControlAllowed()))
            .arg(boolText(true))
            .arg(boolText(server->mfIsOfferingVideo()))
            .arg(boolText(server->mfIsOfferingAudio()));
    mvAdminConnection->mpSendMessage(text);
}

void TVKClientConnection::mpSendVideoMetaData()
{
    if (!mvDataConnection)
        return;
    const QString text =
        gfBuildKavroElement(QStringLiteral("VideoMetaData"),
                            {{QStringLiteral("horizontalPadding"), QString::number(mvHorizontalPadding)},
                             {QStringLiteral("verticalPadding"), QString::number(mvVerticalPadding)}});
    mfSendDataBlock(text.toUtf8(), cVideoMetaDataBlock);
}

void TVKClientConnection::mpSendEncoderType(TVKCodecType type)
{
    if (!mvDataConnection)
        return;
    mfSendDataBlock(QByteArray(1, static_cast<char>(type)), cEncoderTypeBlock);
    gfLog(gLogDebug,
          QStringLiteral("Encoder type change request is sent. Status = %1").arg(static_cast<int>(type)));
}

void TVKClientConnection::mpSendStatisticsSwitch(quint8 enabled)
{
    if (!mvDataConnection || !mvRequestsAudio || mvConnectionState != TVKConnected)
        return;
    mfSendDataBlock(QByteArray(1, static_cast<char>(enabled)), cStatisticsBlock);
    gfLog(gLogDebug, QStringLiteral("Show statistics message is sent. Status= %1").arg(enabled));
}

void TVKClientConnection::mpSendAdminMessage(const QString &text)
{
    if (mfCanSendAdmin())
        mvAdminConnection->mpSendMessage(text);
}

void TVKClientConnection::mpRemoveFromServer()
{
    if (mvHandler)
        mvHandler->mpRemoveConnection(this);
}

void TVKClientConnection::mpFrameProcessedMessageReceived(float frameRate)
{
    mvClientFrameRate = frameRate;
    if (mvNumberOfUnprocessedFrames == 0) {
        gfLog(
            gLogDebug,
            QStringLiteral(
                "[TVKClientConnection::mpFrameProcessedMessageReceived] mvNumberOfUnprocessedFrames is 0."));
        return;
    }
    if (mvScreenGrabberData.isEmpty())
        gfLog(gLogDebug,
              QStringLiteral(
                  "[TVKClientConnection::mpFrameProcessedMessageReceived] mvScreenGrabberData is empty."));
    else
        mvScreenGrabberData.removeFirst();
    --mvNumberOfUnprocessedFrames;
}

void TVKClientConnection::mpOnBandwidthMeasurementDone(float aBandwidthUpstreamMbps,
                                                       float aBandwidthDownstreamMbps)
{
    mvBandwidthUpstream = aBandwidthUpstreamMbps;
    mvBandwidthDownstream = aBandwidthDownstreamMbps;
    emit sgBandwidthMeasurementDone(aBandwidthUpstreamMbps, aBandwidthDownstreamMbps);
}

void TVKClientConnection::mpOnStatisticsTimeout()
{
    gfLog(gLogDebug, QStringLiteral("[ClientConnection::mpOnStatisticsTimeout] mvScreenGrabberData.size=%1, "
                                    "mvNumberOfUnprocessedFrames=%2")
                         .arg(mvScreenGrabberData.size())
                         .arg(mvNumberOfUnprocessedFrames));
}

void TVKClientConnection::mpOnCheckScreenGrabberData()
{
    while (!mvScreenGrabberData.isEmpty() &&
           mvScreenGrabberData.first().mvSent.elapsed() > cUnacknowledgedMs) {
        gfLog(gLogWarn,
              QStringLiteral(
                  "[TVKClientConnection::mpOnCheckScreenGrabberData] Removing unacknowledged frame."));
        mvScreenGrabberData.removeFirst();
    }
}

void TVKClientConnection::mfForgetFramesInFlight()
{
    mvScreenGrabberData.clear();
}

bool TVKClientConnection::event(QEvent *event)
{
    gfAcceptPostedEvent(event);
    if (event->type() == TVKFrameProcessedEvent::cType)
        mpFrameProcessedMessageReceived(static_cast<TVKFrameProcessedEvent *>(event)->mpGetFrameRate());
    return QObject::event(event);
}
