/*
 * Sits between the Button's USB clients, one protocol driver and the controller's signals. The
 * clients and the control connection are adopted first; mfStartDriver then creates the driver,
 * gives it the stored settings, wires its signals and connects it. Settings are kept here, so they
 * can be changed with or without a driver. Driver events end in mpUpdateState, which derives
 * capture, audio and LEDs from the current fields. Pointers to the driver and the control
 * connection may be null for long periods, so the methods test them before use.
 */
#include "BaseUnitConnection.h"

#include "ICLoggerModel.h"
#include "Protocol.h"
#include "ProtocolFactory.h"
#include "TVKConnectionClient.h"
#include "TVKThread.h"
#include "TVKUSBConnectionClient.h"
#include "TVKUSBDongleConnection.h"
#include "TestConnection.h"
#include "TimestampProvider.h"
#include "TimestampSync.h"

#include <QMetaEnum>
#include <QTimer>

namespace {

// Colour codes handed to mpSetLEDs; mfSetLEDs logs every value other than kLedRed as white.
constexpr int kLedWhite = 1;
constexpr int kLedRed = 2;

// Manufacturer-information requests: serial number, firmware version, MAC address.
constexpr quint8 kRequestSerial = 26;
constexpr quint8 kRequestVersion = 29;
constexpr quint8 kRequestMacAddress = 28;

} // namespace

// Queued signals carry copies of their arguments, and Qt can copy these types only once they are
// registered. Registering again is harmless, so each constructor may call this.
void BaseUnitConnection::mpRegisterMetaTypes()
{
    qRegisterMetaType<BaseUnitConnection::OnDisplayState>("BaseUnitConnection::OnDisplayState");
    qRegisterMetaType<BaseUnitConnection::ProtocolType>("BaseUnitConnection::ProtocolType");
    qRegisterMetaType<TVKCodecType>("TVKCodecType");
    qRegisterMetaType<TVKEncoderSettings>("TVKEncoderSettings");
    qRegisterMetaType<TVKExtendedDesktopMode>("TVKExtendedDesktopMode");
    qRegisterMetaType<QList<ConfigCommand>>("QList<ConfigCommand>");
}

QString BaseUnitConnection::mfOnDisplayStateName(OnDisplayState aState)
{
    // valueToKey returns null for a value that is not in the enum, which gives an empty string
    // here.
    return QString::fromLatin1(QMetaEnum::fromType<OnDisplayState>().valueToKey(aState));
}

BaseUnitConnection::BaseUnitConnection(bool aAutoShow, const QString &aUserName,
                                       unsigned int aMaximumFrameRate, unsigned int aMaximumCPULoad,
                                       bool aAudioEnabled, QObject *parent)
    : QObject(parent), mvUserName(aUserName), mvAutoShow(aAutoShow), mvAudioEnabled(aAudioEnabled),
      mvMaximumCPULoad(aMaximumCPULoad), mvMaximumFrameRate(aMaximumFrameRate),
      mpTimeSyncTimer(new QTimer(this)), mpInformationTimer(new QTimer(this)), mpPressTimer(new QTimer(this))
{
    gfLog(gLogDebug,
          QStringLiteral(
              "BaseUnitConnection::BaseUnitConnection: Creating new connection with the base unit."));
    mpRegisterMetaTypes();
    // Single-shot: mpSendTimestampSyncToDongle starts the timer again on each call, so the syncs
    // form a chain instead of a fixed beat.
    mpTimeSyncTimer->setSingleShot(true);
    connect(mpTimeSyncTimer, &QTimer::timeout, this, &BaseUnitConnection::mpSendTimestampSyncToDongle);
    mpInformationTimer->setSingleShot(true);
    connect(mpInformationTimer, &QTimer::timeout, this,
            &BaseUnitConnection::mpOnButtonInformationRetrievedTimeout);
    // This one repeats until it is stopped, unlike the other two timers.
    mpPressTimer->setInterval(kPressPollMs);
    connect(mpPressTimer, &QTimer::timeout, this, &BaseUnitConnection::mpOnDongleButtonPressTimeout);
}

BaseUnitConnection::~BaseUnitConnection()
{
    mpPressTimer->stop();
    // The driver was given the clients, the control connection and the clock, so it is released
    // before they are.
    mfReleaseProtocol();
    // Cut the signals first, so that nothing the clients emit while being deleted calls into this
    // half-destroyed object.
    if (mpButtonClient)
        mpButtonClient->disconnect(this);
    if (mpControlConnection)
        mpControlConnection->disconnect(this);
    // Only forgotten, not deleted: the control connection is not owned here.
    mpControlConnection = nullptr;
    mfReleaseTestConnection();
    // Both pointers may name the same object; the test prevents deleting it twice.
    if (mpConnectionClient != mpButtonClient)
        delete mpConnectionClient;
    delete mpButtonClient;
    mpConnectionClient = nullptr;
    mpButtonClient = nullptr;
    delete mpClock;
    // The timers are children of this object, but deleting them early is fine: a deleted child
    // removes itself from its parent.
    delete mpTimeSyncTimer;
    delete mpInformationTimer;
    delete mpPressTimer;
}

// ---- start-up steps

void BaseUnitConnection::mfAdoptButtonClient(TVKUSBConnectionClient *aClient)
{
    // The client now belongs to this object, whose destructor deletes it. The connections below
    // are not unique ones, so adopting the same client twice would run each slot twice per signal.
    mpButtonClient = aClient;
    connect(aClient, &TVKUSBConnectionClient::sgButtonPressed, this,
            &BaseUnitConnection::mpOnDongleButtonPressed);
    connect(aClient, &TVKUSBConnectionClient::sgButtonReleased, this,
            &BaseUnitConnection::mpOnDongleButtonReleased);
    connect(aClient, &TVKUSBConnectionClient::sgInitialized, this,
            &BaseUnitConnection::mpOnConnectionClientInitialized);
    connect(aClient, &TVKUSBConnectionClient::sgInitializationFailed, this,
            &BaseUnitConnection::mpOnConnectionClientInitializationFailed);
    connect(aClient, &TVKUSBConnectionClient::sgDongleConnectionBroken, this,
            &BaseUnitConnection::mpOnDongleConnectionBroken);
    // Created once and kept for later Buttons. Without a Button client there is no clock, and
    // mfStartProtocol then sets no timestamp provider.
    if (!mpClock)
        mpClock = new TimestampProvider;
}

void BaseUnitConnection::mfAdoptConnectionClient(TVKConnectionClient *aClient)
{
    // Ownership passes here too; the destructor deletes the client, which may be the Button client
    // itself.
    mpConnectionClient = aClient;
}

void BaseUnitConnection::mfUseControlConnection(TVKUSBDongleConnection *aControl)
{
    mpControlConnection = aControl;
    TimestampSync *sync = TimestampSync::mpGetInstance();
    // The old synchronisation is dropped before the interval is read and before the first new
    // timestamp is sent.
    sync->mpResetSync(true);
    mpTimeSyncTimer->setInterval(int(sync->mpGetSyncInterval()));
    // Queued, so the first sync goes out from the event loop, after the name and the connections
    // below are in place. A second call of this method does not start a second chain, because both
    // would restart the same timer.
    QMetaObject::invokeMethod(this, &BaseUnitConnection::mpSendTimestampSyncToDongle, Qt::QueuedConnection);
    aControl->mpSetName(QStringLiteral("dongleconnection"));
    // Unique: a Button that initialises again keeps its control connection.
    connect(aControl, &TVKUSBDongleConnection::sgGetMfctInfoReceived, this,
            &BaseUnitConnection::mpOnGetMfctInfoReceived, Qt::UniqueConnection);
    connect(aControl, &TVKUSBDongleConnection::sgParameterValueRetreived, this,
            &BaseUnitConnection::mpOnParameterValueRetreived, Qt::UniqueConnection);
    connect(aControl, &TVKUSBDongleConnection::sgGetButtonErrorStatusUpdate, this,
            &BaseUnitConnection::mpOnGetButtonErrorStatusUpdate, Qt::UniqueConnection);
    emit sgCloseUserMessage(QStringLiteral("buttoninuse"));
}

// Reported with the same signal as a driver that gave up or could not be created, so receivers
// cannot tell these cases apart.
void BaseUnitConnection::mpOnConnectionClientInitializationFailed()
{
    gfLog(gLogWarn, QStringLiteral("Initialization of communication with Lumicaster Button has failed."));
    emit sgDisconnected();
}

void BaseUnitConnection::mpOnDongleConnectionBroken(bool aWasInitialized)
{
    // No release will follow a press the Button was unplugged in.
    mfCancelPress();
    emit sgDongleConnectionBroken(aWasInitialized);
}

bool BaseUnitConnection::mfStartDriver(ProtocolType aType)
{
    // At most one driver exists at a time. This refusal emits nothing and leaves the running
    // driver alone, whereas a failed creation below also emits sgDisconnected; both return false.
    if (mpProtocol) {
        gfLog(gLogWarn,
              QStringLiteral("[BaseUnitConnection]: a protocol driver runs already, protocol %1 not started")
                  .arg(int(aType)));
        return false;
    }
    // Used for the log only. A type outside the range from ProtocolNone to ProtocolUnified is
    // logged with entry 0 but goes to the factory unchanged.
    static const char *const names[] = {"Classic", "Classic", "Prismlet", "Unified"};
    gfLog(gLogDebug,
          QStringLiteral("[BaseUnitConnection]: creating %1 protocol with baseunit address ... %2")
              .arg(QLatin1String(names[aType >= ProtocolNone && aType <= ProtocolUnified ? aType : 0]),
                   mvBaseUnitAddress));
    ProtocolSetup setup;
    setup.connectionClient = mpConnectionClient;
    setup.controlConnection = mpControlConnection;
    setup.userName = mvUserName;
    setup.baseUnitAddress = mvBaseUnitAddress;
    setup.gstreamerSource = mvGStreamerSource;
    mpProtocol = ProtocolFactory::mpCreate(aType, setup);
    if (!mpProtocol) {
        gfLog(gLogError, QStringLiteral("[BaseUnitConnection]: no driver for protocol %1").arg(int(aType)));
        emit sgDisconnected();
        return false;
    }
    // Recorded and announced only after the driver exists, and before its signals are wired, so
    // listeners learn the type ahead of what the driver reports.
    mvProtocolType = aType;
    emit sgProtocolTypeChanged(aType);
    mpProtocol->mpSetUserName(mvUserName);
    // The answers come back later through mpOnParameterValueRetreived and mpOnGetMfctInfoReceived.
    // mpProtocol is already set by now, so the Button's properties can be passed on as soon as
    // they are complete. Without a Button there is nobody to ask.
    if (mpControlConnection) {
        mpControlConnection->mpRequestParameter(QStringLiteral("ssid"));
        mpControlConnection->mpSendCommand(kRequestSerial);
        mpControlConnection->mpSendCommand(kRequestVersion);
        mpControlConnection->mpSendCommand(kRequestMacAddress);
    }
    mfStartProtocol();
    return true;
}

// Settings first, then signals, then the connection: the driver connects with the stored values,
// and nothing it emits while connecting is missed. The frame rate limit is absent from this list
// because mpUpdateState passes it with each start of the grabber.
void BaseUnitConnection::mfStartProtocol()
{
    Protocol *p = mpProtocol;
    p->mpSetMaximumCPULoad(mvMaximumCPULoad);
    p->mpSetVideoJPEGQuality(mvJPEGQuality);
    p->mpSetMaximumResolution(mvMaximumResolution);
    p->mpSetFrameRateControlEnabled(mvFrameRateControl);
    p->mpSetAVSyncTestEnabled(mvAVSyncTest);
    p->mpSetCodecType(mvCodecType);
    p->mpSetCapturingEngineType(mvCapturingEngineType);
    p->mpSetEncodingStatisticsLog(mvEncoderSettings);
    p->mpSetSenderSideScalingEnabled(mvSenderSideScaling);
    mfWireProtocol();
    if (mpClock && mpControlConnection)
        p->mpSetTimestampProvider(mpClock);
    mfConnectProtocol();
    // Brings the LEDs in line right away: with a control connection and a driver that is not
    // connected yet, they blink white.
    mpUpdateState();
}

// Run once per driver, since most of these are plain connections that would double on a second
// call. Signals that need no handling here are connected straight to the signal of the same
// purpose on this object.
void BaseUnitConnection::mfWireProtocol()
{
    Protocol *p = mpProtocol;
    connect(p, &Protocol::sgBaseUnitConnected, this, &BaseUnitConnection::mpOnBaseUnitConnected);
    connect(p, &Protocol::sgBaseUnitDisconnected, this, &BaseUnitConnection::mpOnBaseUnitDisconnected);
    connect(p, &Protocol::sgGivingUpOnConnection, this,
            &BaseUnitConnection::mpOnProtocolGivingUpOnConnection);
    connect(p, &Protocol::sgUpdateState, this, &BaseUnitConnection::mpUpdateState);
    // Queued, so the state changes from this thread's event loop even when the driver runs elsewhere.
    connect(p, &Protocol::sgIsOnDisplay, this, &BaseUnitConnection::mpIsOnDisplay, Qt::QueuedConnection);
    connect(p, &Protocol::sgIsNotOnDisplay, this, &BaseUnitConnection::mpIsNotOnDisplay,
            Qt::QueuedConnection);
    connect(p, &Protocol::sgConnectionIDChanged, this, &BaseUnitConnection::sgConnectionIDAvailable);
    connect(p, &Protocol::sgUserMessage, this, &BaseUnitConnection::sgUserMessage);
    connect(p, &Protocol::sgMeetingRoomNameChanged, this, &BaseUnitConnection::sgMeetingRoomNameChanged);
    connect(p, &Protocol::sgNativeResolutionChanged, this, &BaseUnitConnection::sgNativeResolutionChanged);
    connect(p, &Protocol::sgCapturedScreenLost, this, &BaseUnitConnection::sgCapturedScreenLost);
    connect(p, &Protocol::sgBaseUnitVersionNumberChanged, this,
            &BaseUnitConnection::sgBaseUnitVersionNumberChanged);
    connect(p, &Protocol::sgBaseUnitProductNameChanged, this,
            &BaseUnitConnection::sgBaseUnitProductNameChanged);
    connect(p, &Protocol::sgVersionOfClientSoftwareOnBaseUnitChanged, this,
            &BaseUnitConnection::sgVersionOfClientSoftwareOnBaseUnitChanged);
    connect(p, &Protocol::sgVersionOfButtonFirmwareOnBaseUnitChanged, this,
            &BaseUnitConnection::sgVersionOfButtonFirmwareOnBaseUnitChanged);
    connect(p, &Protocol::sgProjectorStatusChanged, this, &BaseUnitConnection::mpOnProjectorStatusChanged);
    connect(p, &Protocol::sgAuthenticationFailed, this, &BaseUnitConnection::mpOnAuthenticationFailed);
}

// ---- settings

template <class T, class Push>
void BaseUnitConnection::mfStoreSetting(T &aStored, const T &aValue, Push aPush)
{
    // An equal value stops here, so the driver is not disturbed. For example, with 30 stored, a
    // first call with 15 stores and pushes it, and a second call with 15 does nothing. Without a
    // driver the value is only stored and takes effect when a driver starts or the value is next
    // used.
    if (aStored == aValue)
        return;
    aStored = aValue;
    if (mpProtocol)
        aPush(mpProtocol);
}

void BaseUnitConnection::mpSetUserName(QString aUserName)
{
    mfStoreSetting(mvUserName, aUserName, [&](Protocol *p) { p->mpSetUserName(aUserName); });
}

void BaseUnitConnection::mpSetMaximumFrameRate(unsigned int aFrameRate)
{
    mfStoreSetting(mvMaximumFrameRate, aFrameRate,
                   [&](Protocol *p) { p->mpSetMaximumFrameRate(aFrameRate); });
}

void BaseUnitConnection::mpSetMaximumCPULoad(unsigned int aPercent)
{
    mfStoreSetting(mvMaximumCPULoad, aPercent, [&](Protocol *p) { p->mpSetMaximumCPULoad(aPercent); });
}

void BaseUnitConnection::mpSetMaximumResolution(QSize aResolution)
{
    mfStoreSetting(mvMaximumResolution, aResolution,
                   [&](Protocol *p) { p->mpSetMaximumResolution(aResolution); });
}

void BaseUnitConnection::mpSetVideoJPEGQuality(unsigned int aQuality)
{
    mfStoreSetting(mvJPEGQuality, aQuality, [&](Protocol *p) { p->mpSetVideoJPEGQuality(aQuality); });
}

void BaseUnitConnection::mpSetCodecType(TVKCodecType aCodecType)
{
    mfStoreSetting(mvCodecType, aCodecType, [&](Protocol *p) { p->mpSetCodecType(aCodecType); });
}

void BaseUnitConnection::mpSetCapturingEngineType(TVKCapturingEngineType aEngineType)
{
    mfStoreSetting(mvCapturingEngineType, aEngineType,
                   [&](Protocol *p) { p->mpSetCapturingEngineType(aEngineType); });
}

void BaseUnitConnection::mpSetFrameRateControlEnabled(bool aEnabled)
{
    mfStoreSetting(mvFrameRateControl, aEnabled,
                   [&](Protocol *p) { p->mpSetFrameRateControlEnabled(aEnabled); });
}

void BaseUnitConnection::mpSetAVSyncTestEnabled(bool aEnabled)
{
    mfStoreSetting(mvAVSyncTest, aEnabled, [&](Protocol *p) { p->mpSetAVSyncTestEnabled(aEnabled); });
}

void BaseUnitConnection::mpSetSenderSideScalingEnabled(bool aEnabled)
{
    mfStoreSetting(mvSenderSideScaling, aEnabled,
                   [&](Protocol *p) { p->mpSetSenderSideScalingEnabled(aEnabled); });
}

void BaseUnitConnection::mpSetEncoderSettings(TVKEncoderSettings aSettings)
{
    // Equality is judged by the statistics and OpenCL switches alone; a call that changes neither
    // is dropped. This is done by hand instead of through mfStoreSetting.
    if (aSettings.mvStatisticsEnabled == mvEncoderSettings.mvStatisticsEnabled &&
        aSettings.mvOpenCLEnabled == mvEncoderSettings.mvOpenCLEnabled)
        return;
    mvEncoderSettings = aSettings;
    if (mpProtocol)
        mpProtocol->mpSetEncodingStatisticsLog(aSettings);
}

void BaseUnitConnection::mpShowMessageOnDisplay(QString aTitle, QString aMessage)
{
    // Needs an established connection, not just a driver; otherwise the message is dropped and not
    // kept for later.
    if (mfDriverConnected())
        mpProtocol->mpShowMessageOnDisplay(aTitle, aMessage);
}

void BaseUnitConnection::mpBackupComposition()
{
    // Passed on as soon as a driver exists, connected or not; the same holds for the next three
    // methods.
    if (mpProtocol)
        mpProtocol->mpBackupComposition();
}

void BaseUnitConnection::mpOnDesktopConfigChanged()
{
    if (mpProtocol)
        mpProtocol->mpOnDesktopConfigChanged();
}

void BaseUnitConnection::mpBitrateChangeRequest(float aTarget)
{
    if (mpProtocol)
        mpProtocol->mpBitrateChangeRequest(aTarget);
}

void BaseUnitConnection::mpDisconnect()
{
    // Only asks the driver. This call does not itself clear mpProtocol, and mfStartDriver refuses
    // a new driver for as long as that is set.
    if (mpProtocol)
        mpProtocol->mpDisconnect();
}

void BaseUnitConnection::mpSendCloseMessageToDongle()
{
    if (!mpControlConnection)
        return;
    gfLog(gLogDebug, QStringLiteral("Sending close message to dongle."));
    mpControlConnection->mpSendCloseMessage();
}

// ---- capture and LEDs

bool BaseUnitConnection::mfDriverConnected()
{
    return mpProtocol && mpProtocol->mpIsConnected();
}

// Derives everything from the current fields and remembers nothing, so it can be called after any
// change, but each call repeats its orders to the driver and the LEDs. The order of the tests is
// the priority: no connection, then a test running or pending, then the display state.
void BaseUnitConnection::mpUpdateState()
{
    if (!mfDriverConnected()) {
        mfSetLEDs(kLedWhite, true);
        return;
    }
    // A test takes precedence over showing the screen: capture stops even in state ONDISPLAY,
    // while audio and LEDs are left as they are.
    if (mpTestConnection || mvTestPending) {
        mpProtocol->mpStopScreenGrabber();
        return;
    }
    // Capture starts already while the picture is being added, not only once it is on display.
    if (mvOnDisplayState == ONDISPLAY || mvOnDisplayState == ADDINGTODISPLAY) {
        // The frame rate limit is read at each start. The audio flag is true only if audio is
        // enabled and a Button's control connection exists.
        mpProtocol->mpStartScreenGrabber(float(mvMaximumFrameRate), mvAudioEnabled && mpControlConnection);
        if (mvAudioEnabled)
            mpProtocol->mpStartAudio();
        mfSetLEDs(kLedRed, false);
        return;
    }
    mpProtocol->mpStopScreenGrabber();
    mpProtocol->mpStopAudio();
    // Steady white means ready. When the system is locked or another desktop is in front the light
    // blinks: unlocked on the original desktop gives false, and either condition alone gives true.
    mfSetLEDs(kLedWhite, mvSystemLocked || !mvCurrentDesktopIsOriginal);
}

void BaseUnitConnection::mfSetLEDs(int aColour, bool aBlinking)
{
    // Without a Button there are no LEDs, so mpUpdateState may call this in every state.
    if (!mpControlConnection)
        return;
    const QString how = aBlinking ? QStringLiteral("blinking") : QStringLiteral("steady");
    gfLog(gLogDebug, aColour == kLedRed ? QStringLiteral("Setting LEDs to %1 red.").arg(how)
                                        : QStringLiteral("Setting LEDs to %1 white.").arg(how));
    mpControlConnection->mpSetLEDs(aColour, aBlinking);
}

void BaseUnitConnection::mpSendTimestampSyncToDongle()
{
    // Restarted before the test, so the chain goes on while there is no control connection and the
    // next one is served without a new start.
    mpTimeSyncTimer->start();
    if (mpControlConnection)
        mpControlConnection->mpSendTimestampSync();
}

// ---- link events

void BaseUnitConnection::mpOnBaseUnitConnected()
{
    // The driver's own state decides, not the signal: if it is not connected at this moment, the
    // event is reported as a disconnection.
    if (mfDriverConnected()) {
        if (mvAutoShow) {
            gfLog(gLogDebug,
                  QStringLiteral("Due to 'autoshow' command line flag, the image is shown automatically."));
            mpAddToDisplay(false);
        }
        emit sgConnected();
    } else {
        emit sgDisconnected();
    }
    // Last, so that it works from the display state the steps above left behind.
    mpUpdateState();
}

void BaseUnitConnection::mpOnBaseUnitDisconnected()
{
    gfLog(gLogInfo, QStringLiteral("[BaseUnitConnection::mpOnBaseUnitDisconnected]"));
    // Done before the tests below, so the display state is reset even when there is no client or
    // driver.
    mfSetOnDisplayState(NOTONDISPLAY);
    if (mpConnectionClient)
        mpConnectionClient->mpLogBufferStatus();
    if (!mpProtocol)
        return;
    // The driver's answer tells the two cases apart: still connected means a working link broke,
    // otherwise the link never came up. This handler emits no sgDisconnected itself;
    // mpOnProtocolGivingUpOnConnection does that once the driver stops trying.
    if (mpProtocol->mpIsConnected())
        gfLog(gLogDebug, QStringLiteral("Connection with base unit broken."));
    else
        gfLog(gLogWarn, QStringLiteral("Connection with base unit could not be established."));
}

void BaseUnitConnection::mpOnProtocolGivingUpOnConnection()
{
    emit sgDisconnected();
}

void BaseUnitConnection::mpOnAuthenticationFailed()
{
    gfLog(gLogInfo, QStringLiteral("[BaseUnitConnection::mpOnAuthenticationFailed]"));
    // Set directly, past mpUpdateState, which never asks for blinking red. The signal lasts only
    // until the next mpUpdateState sets the LEDs again.
    if (mpControlConnection)
        mpControlConnection->mpSetLEDs(kLedRed, true);
    emit sgAuthenticationFailed();
}

void BaseUnitConnection::mpOnProjectorStatusChanged(QString aStatus)
{
    // Both texts share one id, so a receiver that keeps one popup per id, as UserMessageManager
    // does, replaces the first by the second. Other states show nothing and close nothing.
    if (aStatus == QLatin1String("poweringUp"))
        emit sgUserMessage(tr("The projector is warming up ..."), QStringLiteral("projectorstatus"),
                           kPopupMs);
    else if (aStatus == QLatin1String("poweringDown"))
        emit sgUserMessage(tr("The projector is powering down ..."), QStringLiteral("projectorstatus"),
                           kPopupMs);
}

// ---- Button information

void BaseUnitConnection::mpOnGetMfctInfoReceived(QString aParam, QString aValue)
{
    if (aParam == QLatin1String("GetMACAddress")) {
        // The flags record that an answer came, whatever it holds, so an empty value counts too.
        // Only the serial number and the version are also announced by a signal, and only when
        // they change.
        mvMacReceived = true;
        if (aValue != mvMacAddress) {
            mvMacAddress = aValue;
            gfLog(gLogInfo, QStringLiteral("Mac address received from dongle: <<%1>>.").arg(aValue));
        }
    } else if (aParam == QLatin1String("GetSerial")) {
        mvSerialReceived = true;
        if (aValue != mvSerialNumber) {
            mvSerialNumber = aValue;
            gfLog(gLogInfo, QStringLiteral("Serial number received from dongle: <<%1>>.").arg(aValue));
            emit sgSerialNumberOfButtonReceived(aValue);
        }
    } else if (aParam == QLatin1String("GetVersionNumber")) {
        mvVersionReceived = true;
        if (aValue != mvFirmwareVersion) {
            mvFirmwareVersion = aValue;
            gfLog(gLogInfo, QStringLiteral("Version number received from dongle: <<%1>>.").arg(aValue));
            emit sgButtonVersionNumberChanged(aValue);
        }
    } else {
        // An unknown answer must not reach the push below.
        return;
    }
    // The driver gets the three values together: after the address and the serial number nothing
    // is sent, and the version completes the set. A repeated, unchanged answer still pushes, which
    // is how a driver started later receives values already known.
    if (mvMacReceived && mvSerialReceived && mvVersionReceived && mpProtocol)
        mpProtocol->mpSetDongleProperties(mvMacAddress, mvSerialNumber, mvFirmwareVersion);
}

void BaseUnitConnection::mpOnParameterValueRetreived(QString aParam, QString aValue)
{
    if (aParam != QLatin1String("ssid"))
        return;
    // Emitted for each answer, even if the name is the same as before; other parameters are
    // ignored above.
    mvSSID = aValue;
    emit sgSSIDChanged(aValue);
}

void BaseUnitConnection::mpOnGetButtonErrorStatusUpdate(gu8 aStatus)
{
    // Passed on as a plain number, neither interpreted nor stored, so receivers see repeated
    // reports as well.
    emit sgButtonErrorStatusUpdate(int(aStatus));
}
