#pragma once

#include "ConfigCommand.h"
#include "TVKCapturingEngineType.h"
#include "TVKCodec.h"
#include "TVKDesktopConfig.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <mutex>

class Protocol;
class QThread;
class QTimer;
class TestConnection;
class TimestampProvider;
class TVKThread;
class TVKConnectionClient;
class TVKUSBConnectionClient;
class TVKUSBDongleConnection;

// One attempt to reach one Base Unit. Lives in the connection thread, where every slot runs; other
// threads reach it only through queued calls. It owns the connection client, the Button client
// and the one protocol driver; it keeps the on-display state, turns Button presses into add and
// remove requests, drives capture and the Button's LEDs, keeps the Button's clock synchronised and
// relays what the driver reports.
class BaseUnitConnection : public QObject
{
    Q_OBJECT
public:
    enum OnDisplayState : qint32
    {
        NOTONDISPLAY = 0,
        ONDISPLAY = 1,
        ADDINGTODISPLAY = 2,
        REMOVINGFROMDISPLAY = 3
    };
    Q_ENUM(OnDisplayState)

    // The Base Unit port of each type in Button mode: classic 9876, Prismlet 3268, unified 6542.
    enum ProtocolType : qint32
    {
        ProtocolNone = 0,
        ProtocolClassic = 1,
        ProtocolPrismlet = 2,
        ProtocolUnified = 3
    };
    Q_ENUM(ProtocolType)

    static constexpr int kLongClickMs = 1500;
    static constexpr gTime kQuickRepressMs = 900;
    static constexpr int kPressPollMs = 5;
    static constexpr int kPopupMs = 10000;

    // Registers the types that cross threads in this object's signals and slots under their
    // qualified names ("BaseUnitConnection::OnDisplayState", ...). Safe to call repeatedly.
    static void mpRegisterMetaTypes();
    static QString mfOnDisplayStateName(OnDisplayState aState);

    BaseUnitConnection(bool aAutoShow, const QString &aUserName, unsigned int aMaximumFrameRate,
                       unsigned int aMaximumCPULoad, bool aAudioEnabled, QObject *parent = nullptr);
    ~BaseUnitConnection() override;

    // Start-up steps, called by the creation operations of each connection mode.
    // Takes the Button client (owned), wires its presses, releases, initialisation and link loss,
    // and creates the clock handed to the driver.
    void mfAdoptButtonClient(TVKUSBConnectionClient *aClient);
    // Takes the client the driver opens its connections through (owned): the Button client itself
    // or a network client.
    void mfAdoptConnectionClient(TVKConnectionClient *aClient);
    // Takes the Button's control connection (not owned) once the Button is initialised: restarts
    // the time synchronisation, names the connection and wires the Button's information answers.
    void mfUseControlConnection(TVKUSBDongleConnection *aControl);
    // Creates the driver of the type through ProtocolFactory, reports the type, asks the Button for
    // its network name and identity, and starts the driver. False when there is no driver for the
    // type (the attempt ends with sgDisconnected) or a driver runs already.
    bool mfStartDriver(ProtocolType aType);
    // Sets the Base Unit address text handed to the next driver.
    void mfSetBaseUnitAddress(const QString &aAddress) { mvBaseUnitAddress = aAddress; }
    // The sysfs folder of hidraw devices the Button search reads (default: sys/class/hidraw below
    // the system root).
    void mfSetButtonSearchRoot(const QString &aRoot) { mvButtonSearchRoot = aRoot; }
    // The thread the Prismlet driver runs in while it exists, null otherwise.
    QThread *mpGetProtocolThread() const;

    int mpGetConnectionMode() const { return mvConnectionMode; }
    QString mpGetBaseUnitAddress() const { return mvBaseUnitAddress; }
    OnDisplayState mpGetOnDisplayState() const { return mvOnDisplayState; }
    ProtocolType mpGetProtocolType() const { return mvProtocolType; }
    TVKUSBDongleConnection *mpGetControlConnection() const { return mpControlConnection; }

public slots:
    // Creation operations: the connection thread calls exactly one, right after building the connection.
    // Mode 1: through the Button, which also carries every connection to the Base Unit.
    void mpCreateUSBConnectionClient();
    // Mode 2: no Button; the unified driver at the host and port.
    void mpCreateNetworkConnectionClient(QString aHost, quint16 aPort, QString aGStreamerSource);
    // Mode 3: the Button for presses, configuration and LEDs; the network for the Base Unit connections.
    void mpCreateHybridConnectionClient(QString aHost, quint16 aPort);
    // Drops the driver and sends the file over a test connection of its own ("testconnection").
    void mpDoPerformanceTest(QString aFileName);

    void mpDisconnect();
    void mpAddToDisplay(bool aMeOnly);
    void mpRemoveFromDisplay();
    void mpSetUserName(QString aUserName);
    void mpSetMaximumFrameRate(unsigned int aFrameRate);
    void mpSetMaximumCPULoad(unsigned int aPercent);
    void mpSetMaximumResolution(QSize aResolution);
    void mpSetVideoJPEGQuality(unsigned int aQuality);
    void mpSetCodecType(TVKCodecType aCodecType);
    void mpSetCapturingEngineType(TVKCapturingEngineType aEngineType);
    void mpSetSystemIsLocked(bool aIsLocked);
    bool mfGetSystemIsLocked() const { return mvSystemLocked; }
    void mpSetCurrentDesktopIsOriginalDesktop(bool aIsOriginal);
    void mpSetFrameRateControlEnabled(bool aEnabled);
    void mpShowMessageOnDisplay(QString aTitle, QString aMessage);
    void mpSetAVSyncTestEnabled(bool aEnabled);
    void mpSetSenderSideScalingEnabled(bool aEnabled);
    void mpSetEncoderSettings(TVKEncoderSettings aSettings);
    void mpBackupComposition();
    void mpOnDesktopConfigChanged();
    void mpBitrateChangeRequest(float aTarget);
    void mpSendCloseMessageToDongle();

signals:
    void sgConnected();
    void sgDisconnected();
    void sgAuthenticationFailed();
    void sgDisplayStateChanged(BaseUnitConnection::OnDisplayState aState);
    void sgProtocolTypeChanged(BaseUnitConnection::ProtocolType aType);
    void sgMeetingRoomNameChanged(QString aMeetingRoomName);
    void sgSSIDChanged(QString aSSID);
    void sgUserMessage(QString aMessage, QString aID, int aDuration);
    void sgCloseUserMessage(QString aID);
    void sgDongleConnectionEstablished();
    void sgDongleConnectionBroken(bool aWasInitialized);
    void sgSerialNumberOfButtonReceived(QString aSerialNumber);
    void sgConnectionIDAvailable(QString aConnectionID);
    void sgNativeResolutionChanged(QSize aNativeResolution);
    void sgCapturedScreenLost(TVKExtendedDesktopMode aNewCaptureTarget);
    void sgBaseUnitVersionNumberChanged(QString aVersionNumber);
    void sgBaseUnitProductNameChanged(QString aProductName);
    void sgButtonVersionNumberChanged(QString aVersionNumber);
    void sgVersionOfClientSoftwareOnBaseUnitChanged(QString aVersionNumber);
    void sgVersionOfButtonFirmwareOnBaseUnitChanged(QString aVersionNumber);
    void sgVersionOfButtonPairingDeviceChanged(QString aVersionNumber);
    void sgButtonErrorStatusUpdate(int aStatus);

private slots:
    void mpOnConnectionClientInitialized();
    void mpOnConnectionClientInitializationFailed();
    void mpOnDongleConnectionBroken(bool aWasInitialized);
    void mpOnGetMfctInfoReceived(QString aParam, QString aValue);
    void mpOnParameterValueRetreived(QString aParam, QString aValue);
    void mpOnGetButtonErrorStatusUpdate(gu8 aStatus);
    void mpSendTimestampSyncToDongle();
    void mpOnBaseUnitConnected();
    void mpOnBaseUnitDisconnected();
    void mpOnAuthenticationFailed();
    void mpOnProtocolGivingUpOnConnection();
    void mpOnProjectorStatusChanged(QString aStatus);
    void mpUpdateState();
    // Start-up and bandwidth test (BaseUnitConnectionStartup.cpp).
    void mpOnButtonInformationRetrievedTimeout();
    void mpCtrlCmdReturnGetConfigListReceived(QList<ConfigCommand> aList, bool aAcknowledged);
    void mpOnGetBaseIPReceived(QString aAddress);
    void mpStartTestConnection();
    void mpOnTestConnectionDisconnected();
    // Button presses (BaseUnitConnectionPresses.cpp).
    void mpOnDongleButtonPressed(gTime nEventTime);
    void mpOnDongleButtonReleased(gTime nEventTime);
    void mpOnDongleButtonPressTimeout();
    void mpIsOnDisplay();
    void mpIsNotOnDisplay();

private:
    // Stores a setting; when it changed and a driver exists, hands it on with push.
    template <class T, class Push> void mfStoreSetting(T &aStored, const T &aValue, Push aPush);
    void mfStartProtocol();
    // Connects the driver: at once, or the Prismlet driver from a set-up thread of its own.
    void mfConnectProtocol();
    // Asks the Button once for its configuration list, guarded by the information timer.
    void mfRequestConfiguration();
    // Tries the Button at the path; true when its HID layer opened and the client was adopted.
    bool mfOpenButton(const QString &aPath);
    // The port of the protocol type in Button mode; in mode 1 the address text becomes the
    // Button's placeholder address with that port.
    void mfSetButtonModeAddress(ProtocolType aType);
    // Deletes the driver: one in a set-up thread ends with that thread, which is waited for.
    void mfReleaseProtocol();
    void mfReleaseTestConnection();
    void mfWireProtocol();
    void mfSetLEDs(int aColour, bool aBlinking);
    bool mfDriverConnected();
    void mfOnDongleButton(bool aPressed, gTime aEventTime);
    void mfOnSingleClick();
    void mfOnLongClick();
    // Whether the release with this Button time ends a long press, judged by the two events' own
    // Button times however late they were handled; false when either carries none.
    bool mfReleaseEndsLongPress(gTime aReleaseTime) const;
    void mfSetOnDisplayState(OnDisplayState aState);
    // Forgets a press in progress: the hold timer stops and no click or long click follows.
    void mfCancelPress();

    QString mvUserName;
    TVKUSBConnectionClient *mpButtonClient = nullptr;      // owned
    TVKConnectionClient *mpConnectionClient = nullptr;     // owned; may be the Button client
    TVKUSBDongleConnection *mpControlConnection = nullptr; // owned by the Button client
    QString mvBaseUnitAddress;
    int mvConnectionMode = 0; // 1 through the Button, 2 network, 3 hybrid
    QString mvGStreamerSource;
    QString mvButtonSearchRoot;
    bool mvSystemLocked = false;
    bool mvCurrentDesktopIsOriginal = true;
    bool mvAutoShow;
    bool mvAudioEnabled;
    unsigned int mvMaximumCPULoad;
    unsigned int mvMaximumFrameRate;
    QSize mvMaximumResolution{1920, 1080};
    bool mvSenderSideScaling = false;
    unsigned int mvJPEGQuality = 50;
    bool mvFrameRateControl = true;
    bool mvAVSyncTest = false;
    TVKCodecType mvCodecType = TVKCodecTypeH264;
    TVKCapturingEngineType mvCapturingEngineType = TVKCapturingEngineType(0);
    TVKEncoderSettings mvEncoderSettings;
    OnDisplayState mvOnDisplayState = NOTONDISPLAY;
    ProtocolType mvProtocolType = ProtocolNone;
    Protocol *mpProtocol = nullptr;       // owned
    QPointer<TVKThread> mpProtocolThread; // the Prismlet driver's set-up thread
    // Orders this thread's calls into a driver in a set-up thread before the driver's deletion
    // there, and that deletion before what this thread does once the set-up thread ended.
    std::mutex mvProtocolHandover;

    QString mvSerialNumber = QStringLiteral("unknown");
    QString mvMacAddress = QStringLiteral("unknown");
    QString mvFirmwareVersion = QStringLiteral("unknown");
    bool mvSerialReceived = false;
    bool mvMacReceived = false;
    bool mvVersionReceived = false;
    QString mvSSID;

    QTimer *mpTimeSyncTimer;
    QTimer *mpInformationTimer;
    bool mvConfigurationRequested = false;
    bool mvConfigurationAnswered = false;
    TimestampProvider *mpClock = nullptr; // owned

    // Bandwidth test: the running test, and one that ended and awaits its deletion.
    bool mvTestPending = false;
    QString mvTestFileName;
    QPointer<TestConnection> mpTestConnection;
    QPointer<TestConnection> mpEndedTestConnection;

    // Press data.
    QTimer *mpPressTimer;
    bool mvPressed = false;
    gTime mvLastPressTime = 0;
    gTime mvPressButtonTime = 0; // the current press's own Button time, 0 when it carried none
    quint32 mvHoldProgress = 0;
    quint32 mvHoldStart = 0; // the process-wide millisecond clock at the press
    bool mvQuickRepress = false;
    bool mvLongClickDone = false;
};
