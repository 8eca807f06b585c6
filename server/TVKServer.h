#pragma once

#include "TVKServerP.h"

#include <memory>

// The classic sharing server as the classic protocol driver sees it: every operation is forwarded to
// the private part and every signal re-emitted under the same name. Lives in, and is called from, the
// thread that creates it.
class TVKServer : public QObject
{
    Q_OBJECT
public:
    explicit TVKServer(bool runningInService);
    ~TVKServer() override;

    void mpSetConnectionClient(TVKConnectionClient *client);
    void mpSetOutgoingConnections(const QList<QPair<QString, QString>> &connections);
    bool mpStart();
    void mpStop();
    void mpSetPassword(const QString &password);
    void mpSetDataConnectionEncrypted(bool encrypted);
    void mpSetDataConnectionCompressed(bool compressed);
    void mpSetMultiProcessorEnabled(bool enabled);
    void mpSetMouseGrabbingEnabled(bool enabled);
    void mpSetKeyboardMouseControlAllowed(bool allowed);
    void mpSetBlankingPolicy(int policy);
    void mpSetMaximumFrameRate(float frameRate);
    void mpSetCodecType(TVKCodecType type);
    void mpSetCapturingEngineType(TVKCapturingEngineType type);
    void mpSetMaximumCPULoad(unsigned int percent);
    void mpSetVideoJPEGQuality(int quality);
    void mpSetImageQuality(int quality);
    void mpSetCaptureFullScreen(bool enabled);
    void mpSetFrameRateControlEnabled(bool enabled);
    void mpSetCaptureAlphaBlending(bool enabled);
    void mpSetInputDesktopOverlay(const QString &overlay);
    void mpBackupComposition();
    void mpBitrateChangeRequest(float bitrate);
    void mpSetOffersAudio(bool offers);
    void mpSetPaused(bool paused);
    void mpSetMaximumBandwidth(unsigned int bytesPerSecond);
    void mpSetTimestampProvider(TVKTimestampProvider *provider);
    void mpSetAVSyncTestEnabled(bool enabled);
    void mpSetMaximumResolution(int width, int height);
    void mpSetSenderSideScalingEnabled(bool enabled);
    void mpSetEncoderSettings(TVKEncoderSettings settings);
    QStringList mpGetRemoteSessionIDs();

    TVKServerP *mpGetPrivate() const { return mvPrivate.get(); }

signals:
    void sgCaptureRegionChanged(int x, int y, int width, int height);
    void sgNumberOfConnectionsChanged(int count);
    void sgConnectionAdded(QString aSessionID);
    void sgConnectionRemoved(QString aSessionID);
    void sgMessageReceivedFromClient(QString aSessionID, QString aMessage);
    void sgBandwidthMeasurementDone(float aBandwidthUpstreamMbps, float aBandwidthDownstreamMbps);
    void sgIsValidRecordingDeviceChanged(bool valid);
    void sgRemoteSessionIDChanged();
    void sgTargetResolutionChanged(QSize size);
    void sgNativeResolutionChanged(QSize size);
    void sgCapturedScreenLost(TVKExtendedDesktopMode mode);

private:
    std::unique_ptr<TVKServerP> mvPrivate;
};
