/*
 * Coordinates the client: it owns the tray icon, the popups, the Button detector and at most one
 * current connection thread to the Base Unit. Requests and thread signals set a few flags, from
 * which mfUpdateState derives the one published state and emits sgStateChanged when it differs. A
 * connection that ends is rebuilt through a loop: the thread's finished signal starts a one second
 * timer, whose slot creates the next thread if a connection is still wanted. Settings are kept
 * here, so they survive each thread and are pushed to the next one. Once mvExiting is set, nothing
 * is rebuilt.
 */
#include "ClientCore.h"

#include "ApplicationLoader.h"
#include "BaseUnitConnectionThread.h"
#include "BatteryMonitor.h"
#include "ButtonDetector.h"
#include "GrabixSettings.h"
#include "ICLoggerModel.h"
#include "PopupAnchorSource.h"
#include "TVKDesktop.h"
#include "TVKLocalCommunication.h"
#include "TVKLoggerManager.h"
#include "TVKSystemHelpers.h"
#include "TrayIcon.h"
#include "UserMessageManager.h"
#include "WindowsSessionInfo.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace {
// The pause between the end of one connection thread and the attempt to create the next.
constexpr int kRebuildDelayMs = 1000;
constexpr int kInfoIntervalMs = 60000;
// How long the Button may be unplugged before the application exits; plugging it in again within
// this time cancels the exit.
constexpr int kButtonAbsenceExitMs = 20000;
constexpr int kQuitDelayMs = 3000;
constexpr int kExitAfterRemovalMs = 1000;
constexpr int kDefaultMessageDurationMs = 10000;
constexpr int kShortRoomNameLength = 30;

// Two or three cores give 70, four or more give 100. QThread::idealThreadCount() returns 1 when it
// cannot detect the count, which lands on the cautious 30.
unsigned int gfMaximumCPULoadFor(int aProcessorCount)
{
    if (aProcessorCount >= 4)
        return 100;
    if (aProcessorCount >= 2)
        return 70;
    return 30;
}
} // namespace

// Takes ownership of aSingleInstanceChannel, which may be null and is deleted in the destructor;
// aLoggerManager stays with the caller. Each factory in aEnvironment may be left empty, in which
// case the standard class is created. Objects from the factories are owned here as well. No
// connection is opened yet: that takes a call to mpConnectWithBaseUnit.
ClientCore::ClientCore(bool aAutoShow, bool aUsbAudioEnabled, bool aNoVersionCheck, TVKLoggerManager *aLoggerManager,
                       TVKLocalCommunication *aSingleInstanceChannel, bool aBatteryStatistics, int aBatteryThreshold,
                       ClientCoreEnvironment aEnvironment)
    : QObject(nullptr), mvEnvironment(std::move(aEnvironment)), mvLoggerManager(aLoggerManager),
      mvNoVersionCheck(aNoVersionCheck), mvAutoShow(aAutoShow), mvUsbAudioEnabled(aUsbAudioEnabled),
      mvLocalCommunication(aSingleInstanceChannel), mvBatteryStatistics(aBatteryStatistics),
      mvBatteryThreshold(aBatteryThreshold)
{
    if (mvLocalCommunication)
        connect(mvLocalCommunication, &TVKLocalCommunication::sgMessageReceivedFromOtherInstance, this,
                &ClientCore::mpOnMessageReceivedFromAnotherInstance);

    const int cores = QThread::idealThreadCount();
    mvMaximumCPULoad = gfMaximumCPULoadFor(cores);
    gfLog(gLogDebug, QStringLiteral("Setting maximum CPU usage to %1 because the CPU has %2 cores.")
                         .arg(mvMaximumCPULoad)
                         .arg(cores));

    // Created before the Button detector, whose insertion and removal slots use this timer without
    // a null check.
    mvExitTimer = new QTimer(this);
    mvExitTimer->setSingleShot(true);
    mvExitTimer->setInterval(kButtonAbsenceExitMs);
    connect(mvExitTimer, &QTimer::timeout, this, &ClientCore::mpOnExitFromApplication);

    TVKDesktop::mpGetDesktopConfig();
    // The state saved here is put back by mpExit and again by the destructor, which covers an end
    // that did not pass through mpExit.
    TVKDesktop::SaveDesktopState();

    // This timer and the rebuild timer have no parent, so the destructor has to delete them
    // itself.
    mvCheckTimer = new QTimer();
    mvCheckTimer->setInterval(connectionprogress::kCheckIntervalMs);
    connect(mvCheckTimer, &QTimer::timeout, this, &ClientCore::mpOnCheckGlobalConnection);
    mvRebuildTimer = new QTimer();
    mvRebuildTimer->setSingleShot(true);
    mvRebuildTimer->setInterval(kRebuildDelayMs);
    connect(mvRebuildTimer, &QTimer::timeout, this, &ClientCore::mpOnBaseUnitConnectionTimeout);
    mvInfoTimer = new QTimer(this);
    mvInfoTimer->setInterval(kInfoIntervalMs);
    connect(mvInfoTimer, &QTimer::timeout, this, &ClientCore::mpAddInfoToLogging);
    mvInfoTimer->start();

    gfLog(gLogDebug, QStringLiteral("Creating tray icon."));
    mvTrayIcon = new TrayIcon(this);
    mvTrayIcon->mpShow();

    mvSessionWatcher = mvEnvironment.makeSessionWatcher ? mvEnvironment.makeSessionWatcher() : new WindowsSessionInfo();
    mfConnectSessionWatcher();

    mpSetConnectionMode(1);

    // The popups take their position from the tray icon, so the order is icon, anchor source,
    // message manager.
    mvAnchorSource = std::make_unique<TrayIconAnchorSource>(mvTrayIcon);
    mvUserMessageManager = new UserMessageManager(this, mvAnchorSource.get());

    mpUpdateUserName();
    mfUpdateState();

    mvBatteryMonitor = mvEnvironment.makeBatteryMonitor ? mvEnvironment.makeBatteryMonitor() : new BatteryMonitor();
    mfSetUpBatteryMonitor();

    // Comes late on purpose: once started, the detector can trigger slots that need the exit timer
    // and the message manager.
    mfCreateButtonDetector();

    mfProbeCompositionAndCaptureMode();
}

// Tears down by hand, in an order that matters. The message channel and the detectors go first so
// that they trigger no further slots. The connection is cleared while the rebuild timer still
// exists, because mpOnConnectionThreadFinished would start that timer. mvInfoTimer is missing from
// the list as it is a child of this object.
ClientCore::~ClientCore()
{
    delete mvLocalCommunication;
    mvLocalCommunication = nullptr;
    delete mvButtonDetector;
    mvButtonDetector = nullptr;
    delete mvBatteryMonitor;
    mvBatteryMonitor = nullptr;
    mvTrayIcon->mpHide();
    delete mvTrayIcon;
    mvTrayIcon = nullptr;
    // Passes true to have the thread's shutdown waited for before the members around it disappear.
    mpClearBaseUnitConnection(true);
    delete mvRebuildTimer;
    delete mvCheckTimer;
    delete mvUserMessageManager;
    mvUserMessageManager = nullptr;
    delete mvExitTimer;
    delete mvSessionWatcher;
    RestoreDwmComposition();
    TVKDesktop::RestoreDesktopState();
}

void ClientCore::mfCreateButtonDetector()
{
    mvButtonDetector = mvEnvironment.makeButtonDetector ? mvEnvironment.makeButtonDetector() : new ButtonDetector(true);
    mvButtonDetector->mpSetPollInterval(1000);
    connect(mvButtonDetector, &ButtonDetector::sgButtonRemoved, this, &ClientCore::mpOnButtonRemoved);
    connect(mvButtonDetector, &ButtonDetector::sgButtonInserted, this, &ClientCore::mpOnButtonInserted);
    connect(mvButtonDetector, &ButtonDetector::sgNoLongerOnOriginalDesktop, this,
            &ClientCore::mpOnNoLongerOnOriginalDesktop);
    connect(mvButtonDetector, &ButtonDetector::sgBackToOriginalDeskop, this, &ClientCore::mpOnBackToOriginalDeskop);
    // Started after the signals are connected, so that a Button found at once is not missed.
    mvButtonDetector->mpStart();
}

// --- connection requests --------------------------------------------------------------------------------

void ClientCore::mpConnectWithBaseUnit()
{
    gfLog(gLogDebug, QStringLiteral("[ClientCore::mpConnectWithBaseUnit]"));
    // Records the wish for a connection. It outlives single threads and is what makes the rebuild
    // timer try again after a loss.
    mvConnectionRequested = true;
    // An explicit request lifts the block left by a failed authentication. It must be cleared
    // first, as mpCreateBaseUnitConnection returns early while it is set.
    mvAuthenticationFailed = false;
    mpCreateBaseUnitConnection();
    mfShowStatusMessage();
    // In hybrid mode the state does not wait for the Button, and a Button that never comes up must
    // still end in a give-up message, so the progress runs from the request on.
    if (mvConnectionMode == 3 && !mvExiting)
        mfStartConnectionProgress();
}

// Withdraws the request before ending the thread. The thread's finished signal will still start
// the rebuild timer, but the timer's slot then finds no request and does nothing.
void ClientCore::mpDisconnectFromBaseUnit(bool aWait)
{
    gfLog(gLogDebug, QStringLiteral("[ClientCore::mpDisconnectFromBaseUnit]"));
    mvConnectionRequested = false;
    mfStopConnectionProgress();
    mvRebuildTimer->stop();
    // Has to happen before the clearing below, which gives up the thread pointer.
    if (mvConnectionThread)
        mvConnectionThread->mpSendCloseMessageToDongle();
    mpClearBaseUnitConnection(aWait);
    mfUpdateState();
}

// Creates the connection thread, or does nothing if a condition is not met; callers are not told
// which. It can be called at any time, because it replaces an existing thread and never leaves two
// in use.
void ClientCore::mpCreateBaseUnitConnection()
{
    gfLog(gLogDebug, QStringLiteral("[ClientCore::mpCreateBaseUnitConnection]"));
    if (!mvConnectionRequested || mvExiting || mvAuthenticationFailed || !mvConsoleConnected)
        return;
    mvRebuildTimer->stop();
    // Clearing sets mvWaitingForThreadToEnd, so the next test normally returns here. The
    // replacement then comes later: the old thread's finished signal resets the flag and starts
    // the timer that calls this method again.
    if (mvConnectionThread)
        mpClearBaseUnitConnection(true);
    if (mvWaitingForThreadToEnd)
        return;

    // A copy of the settings as they are now. Changes made while the thread starts up are caught
    // by mfPushSettings when it reports that it is initialized.
    ConnectionThreadParameters parameters;
    parameters.connectionMode = mvConnectionMode;
    parameters.host = mvBaseUnitAddress;
    parameters.port = mvBaseUnitPort;
    parameters.autoShow = mvAutoShow;
    parameters.userName = mvUserName;
    parameters.maximumFrameRate = mvMaximumFrameRate;
    parameters.maximumCPULoad = mvMaximumCPULoad;
    parameters.audioEnabled = mvUsbAudioEnabled;
    parameters.gstreamerSource = mvGStreamerSource;
    if (mvEnvironment.makeConnectionThread)
        mvConnectionThread = mvEnvironment.makeConnectionThread(parameters);
    else
        mvConnectionThread = new BaseUnitConnectionThread(
            parameters.connectionMode, parameters.host, parameters.port, parameters.autoShow, parameters.userName,
            parameters.maximumFrameRate, parameters.maximumCPULoad, parameters.audioEnabled,
            parameters.gstreamerSource);
    mfConnectThreadSignals(mvConnectionThread);
    // With a thread in place the state leaves INACTIVE: for WAITINGFORDONGLE in mode 1, for
    // CONNECTINGWITHBASEUNIT in the other modes.
    mfUpdateState();
}

// Signals emitted in another thread are queued by Qt and run their slots later in this object's
// thread. The members therefore need no lock, but a slot may run when mvConnectionThread has
// already been cleared, so the slots check it before use.
void ClientCore::mfConnectThreadSignals(BaseUnitConnectionThread *aThread)
{
    using T = BaseUnitConnectionThread;
    connect(aThread, &T::sgConnectionInitialized, this, &ClientCore::mpOnConnectionInitialized);
    connect(aThread, &T::finished, this, &ClientCore::mpOnConnectionThreadFinished);
    connect(aThread, &T::sgConnected, this, &ClientCore::mpOnBaseUnitConnectionEstablished);
    connect(aThread, &T::sgDisconnected, this, &ClientCore::mpOnBaseUnitConnectionLost);
    connect(aThread, &T::sgAuthenticationFailed, this, &ClientCore::mpOnAuthenticationFailed);
    connect(aThread, &T::sgDisplayStateChanged, this, &ClientCore::mpOnDisplayStateChanged);
    connect(aThread, &T::sgProtocolTypeChanged, this, &ClientCore::mpOnProtocolTypeChanged);
    connect(aThread, &T::sgMeetingRoomNameChanged, this, &ClientCore::mpOnMeetingRoomNameChanged);
    connect(aThread, &T::sgSSIDChanged, this, &ClientCore::mpOnSSIDChanged);
    connect(aThread, &T::sgUserMessage, this, &ClientCore::mpOnUserMessage);
    connect(aThread, &T::sgCloseUserMessage, this, &ClientCore::mpOnCloseUserMessage);
    connect(aThread, &T::sgDongleConnectionBroken, this, &ClientCore::mpOnDongleConnectionBroken);
    connect(aThread, &T::sgDongleConnectionEstablished, this, &ClientCore::mpOnDongleConnectionEstablished);
    connect(aThread, &T::sgSerialNumberOfButtonReceived, this, &ClientCore::mpOnSerialNumberOfButtonReceived);
    connect(aThread, &T::sgConnectionIDAvailable, this, &ClientCore::mpOnConnectionIDAvailable);
    connect(aThread, &T::sgNativeResolutionChanged, this, &ClientCore::mpOnNativeResolutionChanged);
    connect(aThread, &T::sgBaseUnitVersionNumberChanged, this, &ClientCore::mpOnBaseUnitVersionNumberChanged);
    connect(aThread, &T::sgBaseUnitProductNameChanged, this, &ClientCore::mpOnBaseUnitProductNameChanged);
    connect(aThread, &T::sgButtonVersionNumberChanged, this, &ClientCore::mpOnButtonVersionNumberChanged);
    connect(aThread, &T::sgVersionOfButtonFirmwareOnBaseUnitChanged, this,
            &ClientCore::mpOnVersionOfButtonFirmwareOnBaseUnitChanged);
    connect(aThread, &T::sgVersionOfClientSoftwareOnBaseUnitChanged, this,
            &ClientCore::mpOnVersionOfClientSoftwareOnBaseUnitChanged);
    connect(aThread, &T::sgVersionOfButtonPairingDeviceChanged, this,
            &ClientCore::mpOnVersionOfButtonPairingDeviceChanged);
    connect(aThread, &T::sgButtonErrorStatusUpdate, this, &ClientCore::mpOnButtonErrorStatusUpdate);
    // The thread deletes itself once it has ended; a pointer still held to it must not outlive it.
    connect(aThread, &QObject::destroyed, this, &ClientCore::mfForgetDeletedThread);
}

void ClientCore::mfForgetDeletedThread(QObject *aThread)
{
    // Just the address is compared, since the derived parts of the object are already destroyed.
    // If a newer thread has taken its place, the pointer stays as it is.
    if (mvConnectionThread == aThread)
        mvConnectionThread = nullptr;
}

// Drops the current connection and resets everything that depended on it. It is also called
// without a thread, and then merely resets the flags. The request flag is left alone, so a cleared
// connection comes back by itself unless the caller has withdrawn the request.
void ClientCore::mpClearBaseUnitConnection(bool aWait)
{
    gfLog(gLogDebug, QStringLiteral("[ClientCore::mpClearBaseUnitConnection]"));
    // A broken link was marked down before; a thread that never opened the Button leaves it unknown.
    mvButtonLinkHeldOver = mvButtonConnectionEstablished;
    mvButtonConnectionEstablished = false;
    mvBaseUnitConnectionEstablished = false;
    // Listeners may see two changes here. While sharing in mode 1, the thread still exists at this
    // point and the state becomes WAITINGFORDONGLE; once the pointer is gone, the last call makes
    // it INACTIVE.
    if (mvOnDisplayState != BaseUnitConnection::NOTONDISPLAY) {
        mvOnDisplayState = BaseUnitConnection::NOTONDISPLAY;
        mfUpdateState();
    }
    if (mvConnectionThread) {
        BaseUnitConnectionThread *thread = mvConnectionThread;
        // Reset before the shutdown, so that code running during the wait no longer sends anything
        // to the ending thread.
        mvConnectionThread = nullptr;
        // Stays set until mpOnConnectionThreadFinished runs, even if the shutdown was waited for,
        // and keeps a second thread from being created until then.
        mvWaitingForThreadToEnd = true;
        thread->mpShutdown(aWait);
    }
    mfUpdateState();
}

void ClientCore::mpSetConnectionMode(int aMode)
{
    if (aMode == mvConnectionMode)
        return;
    // The old thread was created for the old mode and must go first. If a connection is still
    // requested, the rebuild timer creates one with the new mode about a second after the old
    // thread has ended.
    mpClearBaseUnitConnection(true);
    mvConnectionMode = aMode;
}

void ClientCore::mpSetBaseUnitAddress(const QString &aAddress, quint16 aPort)
{
    // An unchanged address must not interrupt a running connection. A changed one takes effect by
    // the same route as a new mode.
    if (aAddress == mvBaseUnitAddress && aPort == mvBaseUnitPort)
        return;
    mpClearBaseUnitConnection(true);
    mvBaseUnitAddress = aAddress;
    mvBaseUnitPort = aPort;
}

void ClientCore::mpAddToDisplay(bool aMeOnly)
{
    if (mvConnectionThread)
        mvConnectionThread->mpAddToDisplay(aMeOnly);
}

void ClientCore::mpRemoveFromDisplay()
{
    if (mvConnectionThread)
        mvConnectionThread->mpRemoveFromDisplay();
}

// True means that a thread received the order, not that the test succeeded.
bool ClientCore::mpDoPerformanceTest(const QString &aFileName)
{
    if (!mvConnectionThread)
        return false;
    mvConnectionThread->mpDoPerformanceTest(aFileName);
    return true;
}

// --- settings --------------------------------------------------------------------------------------------

void ClientCore::mpSetGStreamerSource(const QString &aSource)
{
    // Read when the next thread is created; a running connection keeps its source.
    mvGStreamerSource = aSource;
}

// The value is stored in any case, so that mfPushSettings gives it to the next thread even when
// none exists now.
void ClientCore::mpSetAVSyncTestEnabled(bool aEnabled)
{
    const bool changed = aEnabled != mvAVSyncTestEnabled;
    mvAVSyncTestEnabled = aEnabled;
    if (changed && mvConnectionThread)
        mvConnectionThread->mpSetAVSyncTestEnabled(aEnabled);
}

void ClientCore::mpSetEncodingStatisticsEnabled(bool aEnabled)
{
    const bool changed = aEnabled != mvEncoderSettings.mvStatisticsEnabled;
    mvEncoderSettings.mvStatisticsEnabled = aEnabled;
    // Sends the complete encoder settings, of which the statistics flag is one field.
    if (changed && mvConnectionThread)
        mvConnectionThread->mpSetEncoderSettings(mvEncoderSettings);
}

void ClientCore::mpOnConnectionInitialized()
{
    if (mvConnectionThread)
        mfPushSettings();
}

// Brings a newly initialized thread up to date with all settings, including those it was created
// with, as they may have changed in between. The caller must have checked mvConnectionThread. A
// new setting that should survive a reconnect has to be added here.
void ClientCore::mfPushSettings()
{
    BaseUnitConnectionThread *thread = mvConnectionThread;
    thread->mpSetSystemIsLocked(mvSystemLocked);
    thread->mpSetCurrentDesktopIsOriginalDesktop(mvOnOriginalDesktop);
    thread->mpSetVideoJPEGQuality(mvJPEGQuality);
    thread->mpSetAVSyncTestEnabled(mvAVSyncTestEnabled);
    thread->mpSetCodecType(mvCodecType);
    thread->mpSetMaximumCPULoad(mvMaximumCPULoad);
    thread->mpSetMaximumFrameRate(mvMaximumFrameRate);
    thread->mpSetFrameRateControlEnabled(mvFrameRateControlEnabled);
    thread->mpSetMaximumResolution(mvMaximumResolution);
    thread->mpSetUserName(mvUserName);
    thread->mpSetSenderSideScalingEnabled(mvSenderSideScalingEnabled);
    thread->mpSetEncoderSettings(mvEncoderSettings);
    thread->mpSetCapturingEngineType(mvCapturingEngineType);
}

// --- what the connection reports ------------------------------------------------------------------------

void ClientCore::mpOnBaseUnitConnectionEstablished()
{
    gfLog(gLogDebug, QStringLiteral("[ClientCore::mpOnBaseUnitConnectionEstablished]"));
    // Stands before the test for a repeated report, so the progress ends in either case.
    mfStopConnectionProgress();
    if (mvBaseUnitConnectionEstablished)
        return;
    // Set before the update, which derives READYTOSHARE or SHARING from it.
    mvBaseUnitConnectionEstablished = true;
    mfUpdateState();
    mfShowStatusMessage();
    // These popups ask for something that the new connection has made pointless.
    mvUserMessageManager->mpCloseMessage(QStringLiteral("returnbutton"));
    mvUserMessageManager->mpCloseMessage(QStringLiteral("couldnotconnecttobutton"));
    mvTrayIcon->mpShow();
    mvTrayIcon->mpUpdateContextMenu();
}

void ClientCore::mpOnBaseUnitConnectionLost()
{
    gfLog(gLogDebug, QStringLiteral("[ClientCore::mpOnBaseUnitConnectionLost]"));
    // Limits the popup to a connection that had been up; a failed attempt to connect passes
    // without it.
    if (mvBaseUnitConnectionEstablished) {
        mvUserMessageManager->mpCloseMessage(QStringLiteral("status"));
        const QString text =
            mvMeetingRoomName.isEmpty()
                ? tr("Connection with Base Unit lost, please return Lumicaster Button to the meeting room.")
                : tr("Connection with Base Unit lost, please return Lumicaster Button to meeting room %1.")
                      .arg(mfGetShortMeetingRoomName(mvMeetingRoomName));
        // The 0 selects the default duration of 10 seconds.
        mpShowUserMessage(text, QStringLiteral("returnbutton"), 0);
        mvBaseUnitConnectionEstablished = false;
        mvTrayIcon->mpUpdateContextMenu();
    }
    // Clearing leads to the automatic rebuild. After a failed authentication the thread is kept,
    // and the state remains AUTHENTICATIONFAILED.
    if (!mvAuthenticationFailed)
        mpClearBaseUnitConnection(true);
    mfUpdateState();
}

void ClientCore::mpOnAuthenticationFailed()
{
    gfLog(gLogDebug, QStringLiteral("[ClientCore::mpOnAuthenticationFailed]"));
    // Blocks each automatic attempt, since both mpCreateBaseUnitConnection and the rebuild slot
    // test it, until mpConnectWithBaseUnit resets it.
    mvAuthenticationFailed = true;
    mfStopConnectionProgress();
    mfUpdateState();
    mfShowStatusMessage();
}

void ClientCore::mpOnConnectionThreadFinished()
{
    // Reset even while exiting. From here on a new thread may be created.
    mvWaitingForThreadToEnd = false;
    gfLog(gLogDebug, QStringLiteral("[ClientCore::mpOnConnectionThreadFinished]"));
    if (mvExiting)
        return;
    mvOnDisplayState = BaseUnitConnection::NOTONDISPLAY;
    // Restarting a timer that already runs begins the second anew, so several threads ending close
    // together lead to one attempt.
    mvRebuildTimer->start();
}

void ClientCore::mpOnBaseUnitConnectionTimeout()
{
    gfLog(gLogDebug, QStringLiteral("[ClientCore::mpOnBaseUnitConnectionTimeout]"));
    // The request may have been withdrawn, or an exit begun, during the delay, so the conditions
    // are tested now and not when the timer was started.
    if (mvConnectionRequested && !mvExiting && !mvAuthenticationFailed && mvConsoleConnected)
        mpCreateBaseUnitConnection();
}

void ClientCore::mpOnDongleConnectionEstablished()
{
    if (mvExiting)
        return;
    gfLog(gLogDebug, QStringLiteral("[ClientCore::mpOnDongleConnectionEstablished]"));
    // Unlike the flag below, this one is not reset when the link breaks or the connection is
    // cleared.
    mvButtonConnectedOnce = true;
    mvButtonConnectionEstablished = true;
    // Brings back the icon that mpOnDongleConnectionBroken may have hidden.
    mvTrayIcon->mpShow();
    mfUpdateState();
    // In modes other than 3 the progress begins here, because the request itself did not start it:
    // time spent waiting for the Button does not count.
    mfStartConnectionProgress();
}

// Reacts once per established link, as the first report resets the flag it tests. A request stays
// in force, so the clearing at the end leads to a new attempt.
void ClientCore::mpOnDongleConnectionBroken(bool aWasInitialized)
{
    gfLog(gLogDebug, QStringLiteral("[ClientCore::mpOnDongleConnectionBroken]"));
    if (!mvButtonConnectionEstablished)
        return;
    gfLog(gLogDebug, QStringLiteral("The connection with the dongle is broken."));
    // Must be reset before the clearing, which copies it to mvButtonLinkHeldOver; a broken link
    // must not be carried over as a held one.
    mvButtonConnectionEstablished = false;
    mvBaseUnitConnectionEstablished = false;
    mfUpdateState();
    // Hides the tray icon but leaves popups open, so a message explaining the loss can still be
    // read.
    if (aWasInitialized)
        mpHideUserInterface(false);
    mpClearBaseUnitConnection(true);
}

void ClientCore::mpOnDisplayStateChanged(BaseUnitConnection::OnDisplayState aState)
{
    if (aState == mvOnDisplayState)
        return;
    mvOnDisplayState = aState;
    // Once the screen is on display the status popup has served its purpose and would only cover
    // the shared picture.
    if (aState == BaseUnitConnection::ONDISPLAY)
        mvUserMessageManager->mpCloseMessage(QStringLiteral("status"));
    mfUpdateState();
}

void ClientCore::mpOnProtocolTypeChanged(BaseUnitConnection::ProtocolType aType)
{
    mvProtocolType = aType;
}

void ClientCore::mpOnMeetingRoomNameChanged(QString aName)
{
    if (aName == mvMeetingRoomName)
        return;
    mvMeetingRoomName = aName;
    mfUpdateState();
    mfShowStatusMessage();
    // Needed besides mfUpdateState, which emits only when the state itself changes; a new name
    // alone would not reach the listeners.
    emit sgStateChanged();
}

void ClientCore::mpOnSSIDChanged(QString aSSID)
{
    if (aSSID == mvSSID)
        return;
    mvSSID = aSSID;
    mfUpdateState();
}

void ClientCore::mpOnBaseUnitProductNameChanged(QString aProductName)
{
    if (aProductName == mvBaseUnitProductName)
        return;
    mvBaseUnitProductName = aProductName;
    gfLog(gLogDebug, QStringLiteral("[ClientCore::mpOnBaseUnitProductNameChanged] Product name: %1").arg(aProductName));
}

namespace {
// Stores a changed version text; true when it changed.
bool gfStoreChanged(QString &aStored, const QString &aValue)
{
    if (aStored == aValue)
        return false;
    aStored = aValue;
    return true;
}
} // namespace

// This slot and the four like it signal real changes only, so a thread that reports the same
// versions after a reconnect causes no updates.
void ClientCore::mpOnBaseUnitVersionNumberChanged(QString aVersion)
{
    if (gfStoreChanged(mvBaseUnitVersion, aVersion))
        emit sgStateChanged();
}

void ClientCore::mpOnButtonVersionNumberChanged(QString aVersion)
{
    if (gfStoreChanged(mvButtonVersion, aVersion))
        emit sgStateChanged();
}

void ClientCore::mpOnVersionOfClientSoftwareOnBaseUnitChanged(QString aVersion)
{
    if (gfStoreChanged(mvVersionOfClientSoftwareOnBaseUnit, aVersion))
        emit sgStateChanged();
}

void ClientCore::mpOnVersionOfButtonFirmwareOnBaseUnitChanged(QString aVersion)
{
    if (gfStoreChanged(mvVersionOfButtonFirmwareOnBaseUnit, aVersion))
        emit sgStateChanged();
}

void ClientCore::mpOnVersionOfButtonPairingDeviceChanged(QString aVersion)
{
    if (gfStoreChanged(mvVersionOfButtonPairingDevice, aVersion))
        emit sgStateChanged();
}

void ClientCore::mpOnSerialNumberOfButtonReceived(QString aSerialNumber)
{
    mvButtonSerialNumber = aSerialNumber;
}

void ClientCore::mpOnConnectionIDAvailable(QString aConnectionID)
{
    mvConnectionID = aConnectionID;
}

void ClientCore::mpOnButtonErrorStatusUpdate(int aStatus)
{
    // Keeps the low eight bits: 0x1A3 is stored as 0xA3.
    mvButtonErrorStatus = static_cast<quint8>(aStatus & 0xff);
}

void ClientCore::mpOnUserMessage(QString aMessage, QString aID, int aDuration)
{
    mpShowUserMessage(aMessage, aID, aDuration);
}

void ClientCore::mpOnCloseUserMessage(QString aID)
{
    mvUserMessageManager->mpCloseMessage(aID);
}

// --- state -----------------------------------------------------------------------------------------------

QString ClientCore::mfStateToString(int aState)
{
    switch (aState) {
    case INACTIVE:
        return QStringLiteral("INACTIVE");
    case WAITINGFORDONGLE:
        return QStringLiteral("WAITINGFORDONGLE");
    case CONNECTINGWITHBASEUNIT:
        return QStringLiteral("CONNECTINGWITHBASEUNIT");
    case READYTOSHARE:
        return QStringLiteral("READYTOSHARE");
    case SHARING:
        return QStringLiteral("SHARING");
    case AUTHENTICATIONFAILED:
        return QStringLiteral("AUTHENTICATIONFAILED");
    // Any other value gives an empty text, which would show as a gap in the log line of
    // mfUpdateState.
    default:
        return QString();
    }
}

// Keeps popups short. The dots come on top of the limit: a name of 31 characters becomes 30 plus
// 3, while one of 30 stays whole.
QString ClientCore::mfGetShortMeetingRoomName(const QString &aName)
{
    if (aName.size() <= kShortRoomNameLength)
        return aName;
    return aName.left(kShortRoomNameLength) + QStringLiteral("...");
}

// Derives the state from the flags alone, so it can be called after any change, as often as
// needed; without a difference it does nothing. Code that changes one of the flags must call it,
// or listeners keep the old state.
void ClientCore::mfUpdateState()
{
    State state;
    // The order is the priority. Exiting beats everything, a failed authentication beats a
    // connection that still stands, and only then do the connection and the thread count. In mode
    // 1 with a thread but no Button link the result is WAITINGFORDONGLE; the link turns it into
    // CONNECTINGWITHBASEUNIT, and the Base Unit's answer into READYTOSHARE.
    if (mvExiting)
        state = INACTIVE;
    else if (mvAuthenticationFailed)
        state = AUTHENTICATIONFAILED;
    else if (mvBaseUnitConnectionEstablished)
        state = (mvOnDisplayState == BaseUnitConnection::ONDISPLAY ||
                 mvOnDisplayState == BaseUnitConnection::ADDINGTODISPLAY)
                    ? SHARING
                    : READYTOSHARE;
    else if (!mvConnectionThread)
        state = INACTIVE;
    else if (mvConnectionMode == 1)
        state = mvButtonConnectionEstablished ? CONNECTINGWITHBASEUNIT : WAITINGFORDONGLE;
    else
        state = CONNECTINGWITHBASEUNIT;
    if (state == mvState)
        return;
    gfLog(gLogInfo, QStringLiteral("Application state changed from %1 to %2.")
                        .arg(mfStateToString(mvState), mfStateToString(state)));
    // Stored before the signal, so a listener that asks for the state gets the new one.
    mvState = state;
    emit sgStateChanged();
}

// --- Button, exit and other instances --------------------------------------------------------------------

void ClientCore::mpOnButtonInserted(QString aApplicationPath)
{
    gfLog(gLogDebug, QStringLiteral("[ClientCore::mpOnButtonInserted]"));
    gfLog(gLogInfo, QStringLiteral("The Button is inserted. Path is: %1").arg(aApplicationPath));
    // A running timer means that the Button was removed less than 20 seconds ago, so the pending
    // exit is called off.
    if (mvExitTimer->isActive()) {
        gfLog(gLogDebug, QStringLiteral("Button is reconnected within 20 sec."));
        mvExitTimer->stop();
    }
    ApplicationLoader::loadCurrentApplication();
    gfLog(gLogDebug, QStringLiteral("[ClientCore::mpOnButtonInserted] loadCurrentApplication"));
    // An exit that has already begun is not stopped by plugging the Button in; the version check
    // is pointless then.
    if (!mvExiting)
        mfCheckVersionOnButton();
}

// Repeated removal reports do not prolong the wait: after a second one at 15 seconds the exit
// still comes at 20.
void ClientCore::mpOnButtonRemoved(bool)
{
    if (mvExitTimer->isActive())
        return;
    gfLog(gLogDebug, QStringLiteral("The Button is removed. The application will exit after 20 secs if not "
                                    "reconnected in the meantime."));
    mvExitTimer->start();
}

void ClientCore::mpOnExitFromApplication()
{
    gfLog(gLogDebug, QStringLiteral("[ClientCore::mpOnExitFromApplication]"));
    // Set before the clearing, so the state goes straight to INACTIVE and the ending thread does
    // not start the rebuild timer.
    mvExiting = true;
    gfLog(gLogInfo, QStringLiteral("The Button is removed. The application will exit now."));
    mpClearBaseUnitConnection(true);
    // Runs mpExit from the event loop, after this slot has returned.
    QTimer::singleShot(0, this, &ClientCore::mpExit);
    mvUserMessageManager->mpCloseMessage(QStringLiteral("returnbutton"));
}

// Ends the application in steps: stop the message channel, remove the user interface, close the
// connection, restore the desktop, and quit after a delay. It sets mvExiting itself, as it is also
// reached without mpOnExitFromApplication, for instance by the "exit" message.
void ClientCore::mpExit()
{
    gfLog(gLogDebug, QStringLiteral("[ClientCore::mpExit]"));
    mvExiting = true;
    if (mvLocalCommunication)
        mvLocalCommunication->mpStopCommunication();
    mpHideUserInterface(true);
    // The Button is told before the clearing, which resets the pointer needed to reach it.
    if (mvConnectionThread)
        mvConnectionThread->mpSendCloseMessageToDongle();
    mpClearBaseUnitConnection(true);
    TVKDesktop::RestoreDesktopState();
    std::function<void()> quit = mvEnvironment.quitApplication;
    if (!quit)
        quit = [] { QCoreApplication::quit(); };
    // The event loop runs on for 3 seconds, so queued signals and closing windows are still
    // handled. With this object as context, the call is dropped if the object is destroyed
    // earlier.
    QTimer::singleShot(kQuitDelayMs, this, quit);
}

// Handles two orders from a second instance; any other text is logged and ignored.
void ClientCore::mpOnMessageReceivedFromAnotherInstance(const QString &aMessage)
{
    gfLog(gLogDebug, QStringLiteral("Received message from local peer: <<%1>>").arg(aMessage));
    if (aMessage == QLatin1String("showStatus")) {
        mfShowStatusMessage();
    } else if (aMessage == QLatin1String("exit")) {
        if (mvConnectionThread)
            mpRemoveFromDisplay();
        // The second of delay gives the removal from the display time to take effect before mpExit
        // ends the connection.
        QTimer::singleShot(kExitAfterRemovalMs, this, &ClientCore::mpExit);
    }
}

// --- popups and the log ----------------------------------------------------------------------------------

void ClientCore::mpShowUserMessage(const QString &aText, const QString &aID, int aDurationMs)
{
    // Only 0 is replaced by the default; other values, negative ones included, are passed on
    // unchanged.
    const int duration = aDurationMs == 0 ? kDefaultMessageDurationMs : aDurationMs;
    mvUserMessageManager->mpShowMessage(aText, aID, duration);
    // The colours are assigned through the ID, so the message has to be shown first.
    mvUserMessageManager->mpSetMessageColors(aID, QColor(255, 255, 255, 80), QColor(0, 0, 0, 200));
}

void ClientCore::mpSetUserMessageLink(const QString &aID, const QString &aPath)
{
    mvUserMessageManager->mpSetMessageLink(aID, aPath);
}

// The tray icon goes in either case, but popups close only when forced: mpExit forces it, a broken
// Button link does not.
void ClientCore::mpHideUserInterface(bool aForceMessagesToDisappear)
{
    gfLog(gLogDebug, QStringLiteral("Hiding user interface elements."));
    if (aForceMessagesToDisappear) {
        gfLog(gLogDebug, QStringLiteral("Forcing user messages to disappear."));
        mvUserMessageManager->mpCloseAllMessages();
    }
    mvTrayIcon->mpHide();
}

bool ClientCore::mpIsLoggingEnabled() const
{
    // Logging counts as enabled when at least one sink is attached; without a logger manager it is
    // off. The About dialog uses this to decide on its serial number line.
    return mvLoggerManager && !mvLoggerManager->mpGetSinks().isEmpty();
}

// Repeated each minute, so any longer stretch of the log names the versions. A version not yet
// reported leaves its line empty after the colon.
void ClientCore::mpAddInfoToLogging()
{
    gfLog(gLogInfo, QStringLiteral("VERSION:%1").arg(QLatin1String(kClientVersion)));
    gfLog(gLogInfo, QStringLiteral("VERSION BUTTON:%1").arg(mvButtonVersion));
    gfLog(gLogInfo, QStringLiteral("VERSION BASE:%1").arg(mvBaseUnitVersion));
}

// Called by the constructor before any thread exists; the name then reaches the connection through
// its creation parameters. Later calls also pass a changed name to the running thread.
void ClientCore::mpUpdateUserName()
{
    const QString name = gfGetUserName();
    if (name == mvUserName)
        return;
    mvUserName = name;
    gfLog(gLogInfo, QStringLiteral("Name of user: %1").arg(name));
    if (mvConnectionThread)
        mvConnectionThread->mpSetUserName(name);
}
