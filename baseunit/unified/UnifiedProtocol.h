#pragma once

#include "Protocol.h"

#include <QString>
#include <functional>

class TVKConnectionClient;
class TVKUSBDongleConnection;
class UnifiedServer;

// The driver for Base Units that speak the unified protocol. The unified-protocol session
// (UnifiedServer, normally a UPServer) does the protocol work and the capture; the driver maps its
// operations onto the session's, relays the session's signals, keeps the connected flag and applies
// the start, stop, audio and backup requests. Lives in the Base Unit connection thread with its
// session. It does not reconnect after a loss: it gives up and the owner rebuilds the connection.
class UnifiedProtocol : public Protocol
{
    Q_OBJECT
public:
    // Builds the session: (address, connection client, Button control connection, client version).
    using ServerMaker = std::function<UnifiedServer *(const QString &, TVKConnectionClient *,
                                                      TVKUSBDongleConnection *, const QString &)>;

    // connectionClient and controlConnection are not owned; controlConnection is null without a
    // Button. address: host and port joined by a colon. gstreamerSource is accepted and not used.
    // An empty maker builds the real session.
    UnifiedProtocol(TVKConnectionClient *connectionClient, TVKUSBDongleConnection *controlConnection,
                    const QString &userName, const QString &address, const QString &gstreamerSource,
                    const ServerMaker &serverMaker = ServerMaker());
    ~UnifiedProtocol() override;

    // Registers the maker of this driver for ProtocolUnified with ProtocolFactory.
    static void mpRegisterMaker();

    // The session (owned), for tests.
    UnifiedServer *mpGetServer() const { return mvServer; }

public slots:
    void mpShowMessageOnDisplay(QString aTitle, QString aMessage) override;
    void mpAddToDisplay(bool aMeOnly) override;
    void mpRemoveFromDisplay() override;
    void mpStartScreenGrabber(float aFrameRate, bool aAudioThroughButton) override;
    void mpStopScreenGrabber() override;
    void mpStartAudio() override;
    void mpStopAudio() override;
    void mpSetTimestampProvider(TVKTimestampProvider *aProvider) override;
    bool mpIsConnected() override;
    void mpSetDongleProperties(QString aMacAddress, QString aSerialNumber, QString aFirmwareVersion) override;
    void mpSetUserName(QString aUserName) override;
    void mpSetMaximumFrameRate(unsigned int aFrameRate) override;
    void mpSetMaximumCPULoad(unsigned int aPercent) override;
    void mpSetVideoJPEGQuality(unsigned int aQuality) override;
    void mpSetMaximumResolution(QSize aResolution) override;
    void mpSetFrameRateControlEnabled(bool aEnabled) override;
    void mpSetAVSyncTestEnabled(bool aEnabled) override;
    void mpSetCodecType(TVKCodecType aCodecType) override;
    void mpSetCapturingEngineType(TVKCapturingEngineType aEngineType) override;
    void mpSetSenderSideScalingEnabled(bool aEnabled) override;
    void mpSetEncodingStatisticsLog(TVKEncoderSettings aSettings) override;
    void mpBackupComposition() override;
    void mpOnDesktopConfigChanged() override;
    void mpBitrateChangeRequest(float aTarget) override;
    void mpConnect() override;
    void mpDisconnect() override;

    void mpOpenAudioConnection();
    void mpCloseAudioConnection();
    void mpOnConnected();
    void mpOnDisconnected();

private:
    void mpUpdateScreenGrabberState();
    void mfLogEntry(const char *aOperation);

    TVKConnectionClient *mvConnectionClient;
    TVKUSBDongleConnection *mvControlConnection;
    UnifiedServer *mvServer = nullptr;
    QString mvAddress;
    QString mvGstreamerSource;
    bool mvIsConnected = false;
    bool mvBackupCompositionRequested = false;
    bool mvScreenGrabberRunning = false;
    bool mvAudioEnabled = false;
    float mvFrameRate = 30.0f;
    float mvAudioThroughButton = 0.0f;
    QString mvSerialNumber = QStringLiteral("unknown");
    QString mvButtonFirmwareVersion = QStringLiteral("unknown");
    QString mvMacAddress = QStringLiteral("unknown");
    QString mvUserName;
};
