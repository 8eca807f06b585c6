#pragma once

#include "BaseUnitConnection.h"
#include "ConnectionProgress.h"
#include "TVKCapturingEngineType.h"
#include "TVKCodec.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class BaseUnitConnectionThread;
class BatteryMonitor;
class ButtonDetector;
class PopupAnchorSource;
class QTimer;
class TVKLocalCommunication;
class TVKLoggerManager;
class TrayIcon;
class UserMessageManager;
class WindowsSessionInfo;

// What a new connection thread is built with, in the thread's argument order.
struct ConnectionThreadParameters
{
    int connectionMode = 1;
    QString host;
    quint16 port = 0;
    bool autoShow = false;
    QString userName;
    unsigned int maximumFrameRate = 0;
    unsigned int maximumCPULoad = 0;
    bool audioEnabled = true;
    QString gstreamerSource;
};

// The pieces the controller makes for itself. Each empty entry means the real one; tests put doubles in.
struct ClientCoreEnvironment
{
    // A new connection thread; the controller connects its signals and lets it delete itself.
    std::function<BaseUnitConnectionThread *(const ConnectionThreadParameters &)> makeConnectionThread;
    // Owned by the controller.
    std::function<WindowsSessionInfo *()> makeSessionWatcher;
    std::function<BatteryMonitor *()> makeBatteryMonitor;
    // A detector that requires the client program on the Button's volume; not started yet.
    std::function<ButtonDetector *()> makeButtonDetector;
    // Milliseconds since the battery statistics started.
    std::function<qint64()> batteryClock;
    // A monotonic clock in milliseconds for the connection progress.
    std::function<qint64()> monotonicClock;
    // Asked 3000 ms after the exit routine; QCoreApplication::quit when empty.
    std::function<void()> quitApplication;
};

// The application controller: one instance for the whole run, in the GUI thread. Owns the tray icon,
// the popups, the environment watchers, the single-instance channel and at most one connection thread
// to the Base Unit, which it rebuilds 1000 ms after a lost one ended. Derives the application state the
// tray icon shows from what the connection reports. Every call in the GUI thread.
class ClientCore : public QObject
{
    Q_OBJECT
public:
    enum State
    {
        INACTIVE = 0,
        WAITINGFORDONGLE = 1,
        CONNECTINGWITHBASEUNIT = 2,
        READYTOSHARE = 3,
        SHARING = 4,
        AUTHENTICATIONFAILED = 5
    };
    Q_ENUM(State)

    static constexpr const char *kClientVersion = "02.07.02.0002";
    static constexpr const char *kApplicationName = "Lumicaster Client";
    static constexpr const char *kSingleInstanceName = "lumicasterclient";

    // aLoggerManager is not owned; aSingleInstanceChannel (may be null) is owned from now on.
    ClientCore(bool aAutoShow, bool aUsbAudioEnabled, bool aNoVersionCheck, TVKLoggerManager *aLoggerManager,
               TVKLocalCommunication *aSingleInstanceChannel, bool aBatteryStatistics, int aBatteryThreshold,
               ClientCoreEnvironment aEnvironment = ClientCoreEnvironment());
    // Stops the watchers and the single-instance channel, hides the tray icon, ends the connection
    // thread (waiting for it) and restores the composition, then the display state.
    ~ClientCore() override;

    // Connection requests.
    void mpConnectWithBaseUnit();
    void mpDisconnectFromBaseUnit(bool aWait);
    void mpCreateBaseUnitConnection();
    // With aWait, blocks until the connection thread has ended.
    void mpClearBaseUnitConnection(bool aWait);
    // 1 through the Button, 2 network, 3 hybrid. A change ends the current connection.
    void mpSetConnectionMode(int aMode);
    void mpSetBaseUnitAddress(const QString &aAddress, quint16 aPort);

    // Forwards to the connection thread; nothing without one.
    void mpAddToDisplay(bool aMeOnly);
    void mpRemoveFromDisplay();
    // False without a connection thread.
    bool mpDoPerformanceTest(const QString &aFileName);

    // Settings; without a thread they take effect in the next thread's settings push.
    void mpSetGStreamerSource(const QString &aSource);
    void mpSetAVSyncTestEnabled(bool aEnabled);
    void mpSetEncodingStatisticsEnabled(bool aEnabled);
    void mpSetCapturingEngineType(TVKCapturingEngineType aType);

    // Popups. A duration of 0 means 10000 ms.
    void mpShowUserMessage(const QString &aText, const QString &aID, int aDurationMs);
    void mpSetUserMessageLink(const QString &aID, const QString &aPath);
    void mpHideUserInterface(bool aForceMessagesToDisappear);

    // The status line of the current state (empty when there is nothing to say); aWarning is always
    // cleared.
    void mpGetStatusText(QString &aText, bool &aWarning) const;

    bool mpIsConnectedWithBaseUnit() const { return mvBaseUnitConnectionEstablished; }
    BaseUnitConnection::OnDisplayState mpGetOnDisplayState() const { return mvOnDisplayState; }
    BaseUnitConnection::ProtocolType mpGetProtocolType() const { return mvProtocolType; }
    TVKCapturingEngineType mpGetCapturingEngineType() const { return mvCapturingEngineType; }
    QString mpGetMeetingRoomName() const { return mvMeetingRoomName; }
    QString mpGetSSID() const { return mvSSID; }
    QString mpGetButtonSerialNumber() const { return mvButtonSerialNumber; }
    QString mpGetConnectionID() const { return mvConnectionID; }
    QString mpGetButtonVersion() const { return mvButtonVersion; }
    QString mpGetBaseUnitVersion() const { return mvBaseUnitVersion; }
    QString mpGetBaseUnitProductName() const { return mvBaseUnitProductName; }
    QString mpGetVersionOfClientSoftwareOnBaseUnit() const { return mvVersionOfClientSoftwareOnBaseUnit; }
    QString mpGetVersionOfButtonFirmwareOnBaseUnit() const { return mvVersionOfButtonFirmwareOnBaseUnit; }
    QString mpGetVersionOfButtonPairingDevice() const { return mvVersionOfButtonPairingDevice; }
    // The logging manager has at least one output.
    bool mpIsLoggingEnabled() const;

    State mpGetState() const { return mvState; }
    QString mpGetUserName() const { return mvUserName; }
    bool mpIsExiting() const { return mvExiting; }
    bool mpIsConnectionRequested() const { return mvConnectionRequested; }
    // Not owned by the caller; null while none exists.
    BaseUnitConnectionThread *mpGetConnectionThread() const { return mvConnectionThread; }
    TVKLocalCommunication *mpGetLocalCommunication() const { return mvLocalCommunication; }
    TrayIcon *mpGetTrayIcon() const { return mvTrayIcon; }
    UserMessageManager *mpGetUserMessageManager() const { return mvUserMessageManager; }

    // The state's word as the log spells it; empty for another number.
    static QString mfStateToString(int aState);
    // The name itself up to 30 characters, else its first 30 followed by "...".
    static QString mfGetShortMeetingRoomName(const QString &aName);

signals:
    // The state, the meeting room name or one of the version texts changed.
    void sgStateChanged();

public slots:
    void mpExit();
    void mpOnExitFromApplication();
    void mpOnMessageReceivedFromAnotherInstance(const QString &aMessage);

    // From the connection thread.
    void mpOnConnectionInitialized();
    void mpOnBaseUnitConnectionEstablished();
    void mpOnBaseUnitConnectionLost();
    void mpOnAuthenticationFailed();
    void mpOnConnectionThreadFinished();
    void mpOnBaseUnitConnectionTimeout();
    void mpOnDongleConnectionEstablished();
    void mpOnDongleConnectionBroken(bool aWasInitialized);
    void mpOnDisplayStateChanged(BaseUnitConnection::OnDisplayState aState);
    void mpOnProtocolTypeChanged(BaseUnitConnection::ProtocolType aType);
    void mpOnMeetingRoomNameChanged(QString aName);
    void mpOnSSIDChanged(QString aSSID);
    void mpOnBaseUnitProductNameChanged(QString aProductName);
    void mpOnBaseUnitVersionNumberChanged(QString aVersion);
    void mpOnButtonVersionNumberChanged(QString aVersion);
    void mpOnVersionOfClientSoftwareOnBaseUnitChanged(QString aVersion);
    void mpOnVersionOfButtonFirmwareOnBaseUnitChanged(QString aVersion);
    void mpOnVersionOfButtonPairingDeviceChanged(QString aVersion);
    void mpOnSerialNumberOfButtonReceived(QString aSerialNumber);
    void mpOnConnectionIDAvailable(QString aConnectionID);
    void mpOnButtonErrorStatusUpdate(int aStatus);
    void mpOnNativeResolutionChanged(QSize aResolution);
    void mpOnUserMessage(QString aMessage, QString aID, int aDuration);
    void mpOnCloseUserMessage(QString aID);

    // From the Button detector.
    void mpOnButtonInserted(QString aApplicationPath);
    void mpOnButtonRemoved(bool aKillClientImmediately);
    void mpOnNoLongerOnOriginalDesktop();
    void mpOnBackToOriginalDeskop();

    // From the session watcher.
    void mpOnSystemLocked();
    void mpOnUserLoggedOut();
    void mpOnSystemUnlocked();
    void mpOnUserLoggedIn();
    void mpOnConsoleConnected();
    void mpOnConsoleDisconnected();
    void mpOnCompositionChanged(bool aEnabled);
    void mpOnDesktopConfigChanged();

    // From the battery monitor.
    void mpOnBatteryMonitorAlarm(int aPercentage, int aLifeTimeInSeconds);
    void mpOnBatteryMonitorChanged();

    void mpAddInfoToLogging();
    void mpUpdateUserName();
    void mpOnCheckGlobalConnection();

private:
    friend class ClientCoreTestAccess;

    void mfConnectThreadSignals(BaseUnitConnectionThread *aThread);
    void mfPushSettings();
    void mfUpdateState();
    void mfShowStatusMessage();
    void mfStartConnectionProgress();
    void mfStopConnectionProgress();
    qint64 mfNowMs() const;
    void mfCreateButtonDetector();
    void mfForgetDeletedThread(QObject *aThread);

    // Update check against the Button.
    void mfCheckVersionOnButton();
    // Session, desktop and capture mode: the watcher's connections, the single-instance channel on and
    // off the original desktop, and the composition probe that ends the construction.
    void mfConnectSessionWatcher();
    void mfUpdateLocalCommunication();
    void mfProbeCompositionAndCaptureMode();
    // Battery: the monitor's set-up in construction.
    void mfSetUpBatteryMonitor();
    qint64 mfBatteryElapsedMs() const;

    ClientCoreEnvironment mvEnvironment;
    TrayIcon *mvTrayIcon = nullptr;
    std::unique_ptr<PopupAnchorSource> mvAnchorSource;
    UserMessageManager *mvUserMessageManager = nullptr;
    TVKLoggerManager *mvLoggerManager = nullptr;
    BaseUnitConnectionThread *mvConnectionThread = nullptr;
    bool mvWaitingForThreadToEnd = false;
    QTimer *mvRebuildTimer = nullptr;
    bool mvNoVersionCheck = false;
    bool mvAutoShow = false;
    bool mvUsbAudioEnabled = true;
    unsigned int mvMaximumFrameRate = 30;
    unsigned int mvMaximumCPULoad = 100;
    QSize mvMaximumResolution{1920, 1080};
    unsigned int mvJPEGQuality = 50;
    bool mvFrameRateControlEnabled = true;
    bool mvAVSyncTestEnabled = false;
    QString mvUserName;
    QTimer *mvInfoTimer = nullptr;
    int mvConnectionMode = 1;
    QString mvBaseUnitAddress = QStringLiteral("192.168.2.1");
    quint16 mvBaseUnitPort = 9876;
    QString mvGStreamerSource;
    QString mvMeetingRoomName;
    QString mvSSID;
    bool mvButtonConnectedOnce = false;
    bool mvButtonConnectionEstablished = false;
    // The last connection cleared had its Button link up, and not because the link broke: the Button
    // is still plugged in while the next connection opens it again.
    bool mvButtonLinkHeldOver = false;
    bool mvBaseUnitConnectionEstablished = false;
    BaseUnitConnection::OnDisplayState mvOnDisplayState = BaseUnitConnection::NOTONDISPLAY;
    BaseUnitConnection::ProtocolType mvProtocolType = BaseUnitConnection::ProtocolClassic;
    bool mvSystemLocked = false;
    bool mvOnOriginalDesktop = true;
    bool mvConsoleConnected = true;
    QString mvButtonSerialNumber;
    QString mvButtonVersion;
    QString mvBaseUnitVersion;
    QString mvBaseUnitProductName;
    QString mvVersionOfClientSoftwareOnBaseUnit;
    QString mvVersionOfButtonFirmwareOnBaseUnit;
    QString mvVersionOfButtonPairingDevice;
    QString mvConnectionID;
    QSize mvNativeResolution{0, 0};
    bool mvCompositionEnabled = false;
    bool mvSkipNextCompositionChange = false;
    quint8 mvButtonErrorStatus = 0;
    State mvState = INACTIVE;
    bool mvExiting = false;
    bool mvConnectionRequested = false;
    bool mvAuthenticationFailed = false;
    TVKCodecType mvCodecType = TVKCodecTypeH264;
    TVKCapturingEngineType mvCapturingEngineType = TVKCapturingEngineTypeEngineBasic;
    WindowsSessionInfo *mvSessionWatcher = nullptr;
    bool mvProgressRunning = false;
    // Readings of the monotonic clock when the attempt and the stage began.
    qint64 mvAttemptStart = 0;
    qint64 mvStageStart = 0;
    QTimer *mvCheckTimer = nullptr;
    QTimer *mvExitTimer = nullptr;
    ButtonDetector *mvButtonDetector = nullptr;
    TVKLocalCommunication *mvLocalCommunication = nullptr;
    TVKEncoderSettings mvEncoderSettings;
    bool mvSenderSideScalingEnabled = true;
    BatteryMonitor *mvBatteryMonitor = nullptr;
    bool mvBatteryStatistics = false;
    int mvBatteryThreshold = 10;
    int mvBatteryPercentageAtStart = -1;
    QElapsedTimer mvBatteryClock;
    int mvBatteryMinutesToThreshold = -1;
    ConnectionProgressRun mvProgress;
    // Kept across attempts for the life of the process.
    static ConnectionProgressMemory mvProgressMemory;
};
