#include "TVKServer.h"

TVKServer::TVKServer(bool runningInService) : mvPrivate(std::make_unique<TVKServerP>(runningInService))
{
    connect(mvPrivate.get(), &TVKServerP::sgCaptureRegionChanged, this, &TVKServer::sgCaptureRegionChanged);
    connect(mvPrivate.get(), &TVKServerP::sgNumberOfConnectionsChanged, this,
            &TVKServer::sgNumberOfConnectionsChanged);
    connect(mvPrivate.get(), &TVKServerP::sgConnectionAdded, this, &TVKServer::sgConnectionAdded);
    connect(mvPrivate.get(), &TVKServerP::sgConnectionRemoved, this, &TVKServer::sgConnectionRemoved);
    connect(mvPrivate.get(), &TVKServerP::sgMessageReceivedFromClient, this,
            &TVKServer::sgMessageReceivedFromClient);
    connect(mvPrivate.get(), &TVKServerP::sgBandwidthMeasurementDone, this,
            &TVKServer::sgBandwidthMeasurementDone);
    connect(mvPrivate.get(), &TVKServerP::sgIsValidRecordingDeviceChanged, this,
            &TVKServer::sgIsValidRecordingDeviceChanged);
    connect(mvPrivate.get(), &TVKServerP::sgRemoteSessionIDChanged, this,
            &TVKServer::sgRemoteSessionIDChanged);
    connect(mvPrivate.get(), &TVKServerP::sgTargetResolutionChanged, this,
            &TVKServer::sgTargetResolutionChanged);
    connect(mvPrivate.get(), &TVKServerP::sgNativeResolutionChanged, this,
            &TVKServer::sgNativeResolutionChanged);
    connect(mvPrivate.get(), &TVKServerP::sgCapturedScreenLost, this, &TVKServer::sgCapturedScreenLost);
}

TVKServer::~TVKServer() = default;

void TVKServer::mpSetConnectionClient(TVKConnectionClient *client)
{
    mvPrivate->mpSetConnectionClient(client);
}

void TVKServer::mpSetOutgoingConnections(const QList<QPair<QString, QString>> &connections)
{
    mvPrivate->mpSetOutgoingConnections(connections);
}

bool TVKServer::mpStart()
{
    return mvPrivate->mpStart();
}

void TVKServer::mpStop()
{
    mvPrivate->mpStop();
}

void TVKServer::mpSetPassword(const QString &password)
{
    mvPrivate->mpSetPassword(password);
}

void TVKServer::mpSetDataConnectionEncrypted(bool encrypted)
{
    mvPrivate->mpSetDataConnectionEncrypted(encrypted);
}

void TVKServer::mpSetDataConnectionCompressed(bool compressed)
{
    mvPrivate->mpSetDataConnectionCompressed(compressed);
}

void TVKServer::mpSetMultiProcessorEnabled(bool enabled)
{
    mvPrivate->mpSetMultiProcessorEnabled(enabled);
}

void TVKServer::mpSetMouseGrabbingEnabled(bool enabled)
{
    mvPrivate->mpSetMouseGrabbingEnabled(enabled);
}

void TVKServer::mpSetKeyboardMouseControlAllowed(bool allowed)
{
    mvPrivate->mpSetKeyboardMouseControlAllowed(allowed);
}

void TVKServer::mpSetBlankingPolicy(int policy)
{
    mvPrivate->mpSetBlankingPolicy(policy);
}

void TVKServer::mpSetMaximumFrameRate(float frameRate)
{
    mvPrivate->mpSetMaximumFrameRate(frameRate);
}

void TVKServer::mpSetCodecType(TVKCodecType type)
{
    mvPrivate->mpSetCodecType(type);
}

void TVKServer::mpSetCapturingEngineType(TVKCapturingEngineType type)
{
    mvPrivate->mpSetCapturingEngineType(type);
}

void TVKServer::mpSetMaximumCPULoad(unsigned int percent)
{
    mvPrivate->mpSetMaximumCPULoad(percent);
}

void TVKServer::mpSetVideoJPEGQuality(int quality)
{
    mvPrivate->mpSetVideoJPEGQuality(quality);
}

void TVKServer::mpSetImageQuality(int quality)
{
    mvPrivate->mpSetImageQuality(quality);
}

void TVKServer::mpSetCaptureFullScreen(bool enabled)
{
    mvPrivate->mpSetCaptureFullScreen(enabled);
}

void TVKServer::mpSetFrameRateControlEnabled(bool enabled)
{
    mvPrivate->mpSetFrameRateControlEnabled(enabled);
}

void TVKServer::mpSetCaptureAlphaBlending(bool enabled)
{
    mvPrivate->mpSetCaptureAlphaBlending(enabled);
}

void TVKServer::mpSetInputDesktopOverlay(const QString &overlay)
{
    mvPrivate->mpSetInputDesktopOverlay(overlay);
}

void TVKServer::mpBackupComposition()
{
    mvPrivate->mpBackupComposition();
}

void TVKServer::mpBitrateChangeRequest(float bitrate)
{
    mvPrivate->mpBitrateChangeRequest(bitrate);
}

void TVKServer::mpSetOffersAudio(bool offers)
{
    mvPrivate->mpSetOffersAudio(offers);
}

void TVKServer::mpSetPaused(bool paused)
{
    mvPrivate->mpSetPaused(paused);
}

void TVKServer::mpSetMaximumBandwidth(unsigned int bytesPerSecond)
{
    mvPrivate->mpSetMaximumBandwidth(bytesPerSecond);
}

void TVKServer::mpSetTimestampProvider(TVKTimestampProvider *provider)
{
    mvPrivate->mpSetTimestampProvider(provider);
}

void TVKServer::mpSetAVSyncTestEnabled(bool enabled)
{
    mvPrivate->mpSetAVSyncTestEnabled(enabled);
}

void TVKServer::mpSetMaximumResolution(int width, int height)
{
    mvPrivate->mpSetMaximumResolution(width, height);
}

void TVKServer::mpSetSenderSideScalingEnabled(bool enabled)
{
    mvPrivate->mpSetSenderSideScalingEnabled(enabled);
}

void TVKServer::mpSetEncoderSettings(TVKEncoderSettings settings)
{
    mvPrivate->mpSetEncoderSettings(settings);
}

QStringList TVKServer::mpGetRemoteSessionIDs()
{
    return mvPrivate->mpGetRemoteSessionIDs();
}
