#pragma once

#include "Protocol.h"

#include <QString>

struct ClassicCoreMessage;
class QTimer;
class ScreenGrabber;
class TVKAbstractConnection;
class TVKConnectionChecker;
class TVKConnectionClient;
class TVKMessageStream;
class TVKPrefixedConnectionClient;
class TVKUSBDongleConnection;

// The driver for Base Units that speak the classic protocol. It keeps the core connection (XML
// messages on a message stream, watched by a connection checker) and owns the sharing server that
// carries the media. Lives in the Base Unit connection thread; every operation and slot runs there.
// Reports itself connected only after the Base Unit's first status notification.
class ClassicProtocol : public Protocol
{
    Q_OBJECT
public:
    // connectionClient and controlConnection are not owned; controlConnection is null without a
    // Button and only opens and closes the audio connection. address: host and port joined by a colon.
    ClassicProtocol(TVKConnectionClient *connectionClient, TVKUSBDongleConnection *controlConnection,
                    const QString &userName, const QString &address);
    ~ClassicProtocol() override;

    // Registers the maker of this driver for ProtocolClassic with ProtocolFactory.
    static void mpRegisterMaker();

    // The sharing server (owned), for the owner's and tests' reading.
    ScreenGrabber *mpGetScreenGrabber() const { return mvScreenGrabber; }

public slots:
    void mpShowMessageOnDisplay(QString aTitle, QString aMessage) override;
    void mpAddToDisplay(bool aMeOnly) override;
    void mpRemoveFromDisplay() override;
    void mpStartScreenGrabber(float aFrameRate, bool aAudioThroughButton) override;
    void mpStopScreenGrabber() override;
    void mpStartAudio() override;
    void mpStopAudio() override;
    void mpSetTimestampProvider(TVKTimestampProvider *aProvider) override;
    bool mpIsConnected() override { return mvIsConnected; }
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
    void mpOnDesktopConfigChanged() override {}
    void mpBitrateChangeRequest(float aTarget) override;
    void mpConnect() override;
    void mpDisconnect() override;

private slots:
    void mpOnBaseUnitConnected();
    void mpOnBaseUnitDisconnected();
    void mpOnBaseUnitError(QString aError);
    void mpOnMessageReceived(QString aMessage);
    void mpOnConnectionCheckerConnectionLost(unsigned int aMsSinceLastAliveMessage);
    void mpOnRemoteSessionIDChanged();
    void mpOnNumberOfConnectionsChanged(int aNumberOfConnections);
    void mpOpenAudioConnection();
    void mpCloseAudioConnection();
    void mpHandleCoreConnectionBroken();
    void mpCreateBaseUnitConnection();

private:
    void mpClearBaseUnitConnection(bool aFullClean);
    void mpUpdateConnectionState();
    void mfSendMessage(const QString &aMessage);
    void mfSendExecutedReply(const QString &aReceivedMessage, bool aExecuted);
    void mfSendStatus();
    QString mfGetFirstRemoteSessionID();
    void mfUpdateScreenGrabberState();
    void mfHandleStatusNotification(const ClassicCoreMessage &aStatus);
    // Stores a version text that changed, emits the signal with it and logs it.
    void mfUpdateVersion(QString &aStored, const QString &aReceived, void (Protocol::*aSignal)(QString),
                         const QString &aLogFormat);
    void mfHandleAddToDisplayResult(const ClassicCoreMessage &aResult);
    void mfSetPrefix(const QString &aPrefix, const QString &aReceivedMessage);

    TVKConnectionClient *mvConnectionClient;
    TVKUSBDongleConnection *mvControlConnection;
    ScreenGrabber *mvScreenGrabber = nullptr;
    TVKPrefixedConnectionClient *mvPrefixedClient = nullptr;
    TVKAbstractConnection *mvCoreConnection = nullptr;
    TVKMessageStream *mvMessageStream = nullptr;
    TVKConnectionChecker *mvConnectionChecker = nullptr;
    QString mvAddress;
    QString mvConnectionPrefix;
    QString mvMeetingRoomName;
    QTimer *mvReconnectionTimer = nullptr;
    unsigned int mvNumberOfAttemptsToEstablishCoreConnection = 0;
    bool mvIsConnected = false;
    bool mvCoreConnectionReady = false;
    // The current core connection has come up and carried the handshake (cleared with each core
    // connection); mvCoreConnectionReady stays set through a graceful reconnection.
    bool mvCoreLinkUp = false;
    bool mvBaseunitConnectionEstablished = false;
    bool mvHasScreenGrabberConnections = false;
    bool mvBaseUnitSupportsGracefulReconnection = false;
    bool mvBaseUnitInLowMemoryMode = false;
    bool mvAudioConnectionOpen = false;
    TVKCodecType mvCodecType = TVKCodecTypeH264;
    bool mvBackupCompositionRequested = false;
    bool mvScreenGrabberRunning = false;
    bool mvAudioEnabled = false;
    float mvFrameRate = 30.0f;
    bool mvAudioThroughButton = false;
    TVKEncoderSettings mvEncoderSettings{};
    QString mvSerialNumber = QStringLiteral("unknown");
    QString mvBaseUnitVersion;
    QString mvClientSoftwareVersionOnBaseUnit;
    QString mvButtonFirmwareVersionOnBaseUnit;
    bool mvBaseUnitSupportsH264 = false;
    QString mvButtonFirmwareVersion = QStringLiteral("unknown");
    QString mvMacAddress = QStringLiteral("unknown");
    QString mvUserName;
};
