#pragma once

#include "ConnectParams.h"
#include "ErrorCodes.h"
#include "TVKCursor.h"
#include "TVKDesktopConfig.h"
#include "TVKScreenGrabberDataWrapper.h"
#include "UPTypes.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QTemporaryFile>

class QTimer;
class TVKAbstractConnectionChannel;
class TVKConnectionClient;
class TVKTimestampProvider;
class TVKTimestampProxy;
class TVKUSBDongleConnection;
class UPAuthenticationProtocolHandler;
class UPBaseProtocolHandler;
class UPCompositorProtocolHandler;
class UPMouseGrabber;
class UPPlatform;
class UPPointerProtocolHandler;
class UPProtocolHandler;
class UPResourceProtocolHandler;
class UPScreenGrabberThread;

namespace unifiedprotocol {
class DefaultPacketChannel;
class Protocol;
} // namespace unifiedprotocol

// The client's session with one Base Unit over the unified protocol. For each connection attempt it
// builds the platform, the engine, the handlers and a TLS (plain on port 6541) channel on a
// connection from the connection client; it authenticates, sets up the modules, retries up to six
// times a second apart, resumes a lost session, and drives the grabber thread from the compositor's
// reports. Lives on the Base Unit connection thread; every slot runs there.
class UPServer : public QObject
{
    Q_OBJECT
public:
    enum State
    {
        Idle = 0,
        Connecting = 1,
        Connected = 2,
        Disconnected = 3,
        Resuming = 4
    };
    static constexpr unsigned kMaxConnectionAttempts = 6;
    static constexpr int kConnectionAttemptIntervalMs = 1000;
    static constexpr int kPlainPort = 6541;
    static constexpr int kMaxStreamSide = 4096;

    // Neither client nor Button connection is owned; the Button connection may be null (network mode).
    UPServer(const QString &baseUnitAddress, TVKConnectionClient *connectionClient,
             TVKUSBDongleConnection *dongleConnection, const QString &clientVersion);
    ~UPServer() override;

    bool connectToBaseUnit();
    void disconnectFromBaseUnit();
    void addToDisplay(bool onlyMe);
    void removeFromDisplay();
    void setUserName(const QString &name);
    void setMaximumFrameRate(float framesPerSecond);
    void setMaximumCPULoad(unsigned percent);
    void setMaximumResolution(int width, int height);
    void setAVSyncTestEnabled(bool enabled);
    void setCapturingEngineType(int type);
    void setSenderSideScalingEnabled(bool enabled);
    // Not owned; null leaves the pipeline without a clock.
    void setTimestampProvider(TVKTimestampProvider *provider);
    void setDongleProperties(const QString &model, const QString &firmwareVersion,
                             const QString &serialNumber, const QString &macAddress);
    void setTargetBitrate(float megabits);
    void backupComposition();

    const UPDongleProperties &dongleProperties() const { return mvDongleProperties; }

    // For tests and diagnostics.
    State state() const { return mvState; }
    const QString &sessionID() const { return mvSessionID; }
    unsigned connectionAttemptCount() const { return mvConnectionAttemptCount; }
    const UPScreenGrabberParameters &grabberParameters() const { return mvGrabberParameters; }
    UPScreenGrabberThread *screenGrabberThread() const { return mvScreenGrabberThread; }
    UPMouseGrabber *mouseGrabber() const { return mvMouseGrabber; }
    unifiedprotocol::Protocol *protocol() const { return mvProtocol; }
    TVKAbstractConnectionChannel *channel() const { return mvChannel; }
    UPCompositorProtocolHandler *compositorHandler() const { return mvCompositorHandler; }
    UPPointerProtocolHandler *pointerHandler() const { return mvPointerHandler; }
    UPResourceProtocolHandler *resourceHandler() const { return mvResourceHandler; }
    UPAuthenticationProtocolHandler *authenticationHandler() const { return mvAuthenticationHandler; }
    bool isOnDisplay() const { return mvOnDisplay; }
    QString caCertificateFileName() const { return mvCaCertificateFile.fileName(); }

signals:
    void sgConnected();
    void sgDisconnected();
    void sgAuthenticationFailed(unifiedprotocol::ErrorCodes errorCode);
    void sgIsOnDisplay();
    void sgIsNotOnDisplay();
    void sgUserMessage(QString aMessage, QString aID, int aDuration);
    void sgBaseUnitVersionNumberChanged(QString version);
    void sgVersionOfClientSoftwareOnBaseUnitChanged(QString version);
    void sgVersionOfButtonFirmwareOnBaseUnitChanged(QString version);
    void sgMeetingRoomNameChanged(QString name);
    void sgBaseUnitProductNameChanged(QString name);
    void sgSessionIDChanged(QString sessionID);
    void sgTargetResolutionChanged(QSize resolution);
    void sgNativeResolutionOfReceiverChanged(QSize resolution);
    void sgCapturedScreenLost(TVKExtendedDesktopMode mode);

public slots:
    // Lets go of both pictures of a frame; the pipeline sends its frames itself, so nothing in the
    // program hands frames here.
    void onVideoDataAvailable(TVKScreenGrabberDataWrapper aData);
    void onMouseChanged(int aPosX, int aPosY, TVKCursor acCursor);
    void onResetMouseCursors();

    // Display and resolution.
    void onUpdatePreferredStreamResolutionTimeout();
    void onUpdateScreenCaptureTimer();
    void onTargetResolutionChanged(QSize resolution);
    void onNativeResolutionOfReceiverChanged(QSize resolution);
    void onActualStreamDescriptionChanged(UPStreamDescription description);
    void onIsOnDisplay();
    void onIsNotOnDisplay(unifiedprotocol::ErrorCodes code);
    void onNegotiationStarted();
    void onKeysReceived(QString encryptionKey, QString authenticationKey);

    // Connection life cycle.
    void onConnectionAttemptTimeout();
    void onChannelOpened();
    void onAuthenticationSucceeded();
    void onAuthenticationFailed(unifiedprotocol::ErrorCodes code);
    void onConnected(unifiedprotocol::ConnectReplyParams reply);
    void onBaseModuleAdded();
    void onCompositorModuleAvailable();
    void onResourceModuleAvailable();
    void onPointerModuleAvailable();
    void onBaseUnitNotificationReceived(QString baseUnitVersion, QString clientVersion,
                                        QString buttonFirmwareVersion, QString roomName);
    void onDisconnected();
    void onBaseUnitNotResponding();

private:
    void createBaseUnitConnection(bool resume);
    void scheduleConnectionAttempt();
    void clearBaseUnitConnection(bool resume);
    void dropChannel();
    void pushParameters();
    void updateMouseTransformation();
    void suspendGrabbingThreads();
    void updateGrabbingThreads();
    void markNotOnDisplay();
    // The accepted stream as the pipeline may use it: {-1, -1, 0, 0} for a geometry it cannot hold.
    static UPStreamDescription checkedStream(const UPStreamDescription &description);

    QString mvUserName;
    QString mvBaseUnitAddress;
    QString mvClientVersion;
    bool mvOnDisplay = false;
    bool mvAudioConnectionOpen = false;
    bool mvStarted = false;
    State mvState = Idle;
    QString mvSessionID = QStringLiteral("unknown");
    QTimer *mvConnectionAttemptTimer = nullptr;
    unsigned mvConnectionAttemptCount = 0;
    TVKConnectionClient *mvConnectionClient;
    TVKUSBDongleConnection *mvDongleConnection;

    UPPlatform *mvPlatform = nullptr;
    unifiedprotocol::Protocol *mvProtocol = nullptr;
    TVKAbstractConnectionChannel *mvChannel = nullptr; // owned by the packet channel
    unifiedprotocol::DefaultPacketChannel *mvPacketChannel = nullptr;
    QTemporaryFile mvCaCertificateFile;

    UPProtocolHandler *mvProtocolHandler = nullptr;
    UPBaseProtocolHandler *mvBaseHandler = nullptr;
    UPCompositorProtocolHandler *mvCompositorHandler = nullptr;
    UPPointerProtocolHandler *mvPointerHandler = nullptr;
    UPResourceProtocolHandler *mvResourceHandler = nullptr;
    UPAuthenticationProtocolHandler *mvAuthenticationHandler = nullptr;

    UPScreenGrabberThread *mvScreenGrabberThread = nullptr;
    UPMouseGrabber *mvMouseGrabber = nullptr;
    TVKTimestampProxy *mvTimestampProxy = nullptr;
    TVKTimestampProvider *mvTimestampProvider = nullptr;
    bool mvOwnsTimestampProvider = true;

    TVKDesktopConfig mvDesktopConfig;
    QSize mvMaximumResolution{1920, 1080};
    QSize mvTargetResolution{-1, -1};
    QSize mvNativeResolutionOfReceiver{0, 0};
    QTimer *mvPreferredResolutionTimer = nullptr;
    QTimer *mvScreenCaptureTimer = nullptr;
    bool mvSenderSideScalingEnabled = true;
    UPScreenGrabberParameters mvGrabberParameters;
    UPDongleProperties mvDongleProperties;
    QString mvNonModeratingButtonArticle = QStringLiteral("K4471008T07");
    QString mvModeratingButtonArticle = QStringLiteral("K4471200T07");
};
