#include "UnifiedProtocol.h"

#include "ProtocolFactory.h"
#include "UPServerAdapter.h"

namespace {
// Loggable's levels (not the log types of gfLog).
constexpr int cDebug = 4;

const char *const cClientVersion = "02.07.02.0002";
} // namespace

UnifiedProtocol::UnifiedProtocol(TVKConnectionClient *connectionClient,
                                 TVKUSBDongleConnection *controlConnection, const QString &userName,
                                 const QString &address, const QString &gstreamerSource,
                                 const ServerMaker &serverMaker)
    : mvConnectionClient(connectionClient), mvControlConnection(controlConnection), mvAddress(address),
      mvGstreamerSource(gstreamerSource), mvUserName(userName)
{
    mpLog(cDebug, QStringLiteral("[UnifiedProtocol::UnifiedProtocol] Begin"), QVariant());
    qRegisterMetaType<TVKExtendedDesktopMode>("TVKExtendedDesktopMode");

    mpLog(cDebug, QStringLiteral("[UnifiedProtocol::UnifiedProtocol] Creating screen grabber."), QVariant());
    const QString version = QString::fromLatin1(cClientVersion);
    if (serverMaker)
        mvServer = serverMaker(mvAddress, mvConnectionClient, mvControlConnection, version);
    else
        mvServer = new UPServerAdapter(mvAddress, mvConnectionClient, mvControlConnection, version);
    mvServer->setUserName(mvUserName);

    connect(mvServer, &UnifiedServer::sgConnected, this, &UnifiedProtocol::mpOnConnected);
    connect(mvServer, &UnifiedServer::sgDisconnected, this, &UnifiedProtocol::mpOnDisconnected);
    connect(mvServer, &UnifiedServer::sgNativeResolutionOfReceiverChanged, this,
            &Protocol::sgNativeResolutionChanged);
    connect(mvServer, &UnifiedServer::sgCapturedScreenLost, this, &Protocol::sgCapturedScreenLost);
    connect(mvServer, &UnifiedServer::sgIsOnDisplay, this, &Protocol::sgIsOnDisplay);
    connect(mvServer, &UnifiedServer::sgIsNotOnDisplay, this, &Protocol::sgIsNotOnDisplay);
    connect(mvServer, &UnifiedServer::sgUserMessage, this, &Protocol::sgUserMessage);
    connect(mvServer, &UnifiedServer::sgBaseUnitVersionNumberChanged, this,
            &Protocol::sgBaseUnitVersionNumberChanged);
    connect(mvServer, &UnifiedServer::sgBaseUnitProductNameChanged, this,
            &Protocol::sgBaseUnitProductNameChanged);
    connect(mvServer, &UnifiedServer::sgVersionOfClientSoftwareOnBaseUnitChanged, this,
            &Protocol::sgVersionOfClientSoftwareOnBaseUnitChanged);
    connect(mvServer, &UnifiedServer::sgVersionOfButtonFirmwareOnBaseUnitChanged, this,
            &Protocol::sgVersionOfButtonFirmwareOnBaseUnitChanged);
    connect(mvServer, &UnifiedServer::sgMeetingRoomNameChanged, this, &Protocol::sgMeetingRoomNameChanged);
    connect(mvServer, &UnifiedServer::sgSessionIDChanged, this, &Protocol::sgConnectionIDChanged);
    connect(mvServer, &UnifiedServer::sgAuthenticationFailed, this, &Protocol::sgAuthenticationFailed);

    mpUpdateScreenGrabberState();
    mpLog(cDebug, QStringLiteral("[UnifiedProtocol::UnifiedProtocol] End"), QVariant());
}

UnifiedProtocol::~UnifiedProtocol()
{
    mpLog(cDebug, QStringLiteral("[UnifiedProtocol::~UnifiedProtocol] Begin"), QVariant());
    mvServer->blockSignals(true);
    mvServer->disconnectFromBaseUnit();
    delete mvServer;
    mvServer = nullptr;
    mpLog(cDebug, QStringLiteral("[UnifiedProtocol::~UnifiedProtocol] End"), QVariant());
}

void UnifiedProtocol::mpRegisterMaker()
{
    ProtocolFactory::mpRegister(
        BaseUnitConnection::ProtocolUnified, [](const ProtocolSetup &setup) -> Protocol * {
            return new UnifiedProtocol(setup.connectionClient, setup.controlConnection, setup.userName,
                                       setup.baseUnitAddress, setup.gstreamerSource);
        });
}

void UnifiedProtocol::mfLogEntry(const char *aOperation)
{
    mpLog(cDebug, QStringLiteral("[UnifiedProtocol::%1]").arg(QLatin1String(aOperation)), QVariant());
}

// ---- Link

void UnifiedProtocol::mpConnect()
{
    mfLogEntry("mpConnect");
    mvServer->connectToBaseUnit();
}

void UnifiedProtocol::mpDisconnect()
{
    mfLogEntry("mpDisconnect");
    mvServer->disconnectFromBaseUnit();
}

bool UnifiedProtocol::mpIsConnected()
{
    mfLogEntry("mpIsConnected");
    return mvIsConnected;
}

void UnifiedProtocol::mpOnConnected()
{
    mvIsConnected = true;
    emit sgBaseUnitConnected();
}

void UnifiedProtocol::mpOnDisconnected()
{
    mvIsConnected = false;
    emit sgBaseUnitDisconnected();
    emit sgGivingUpOnConnection();
}

// ---- Display

void UnifiedProtocol::mpShowMessageOnDisplay(QString, QString)
{
}

void UnifiedProtocol::mpAddToDisplay(bool aMeOnly)
{
    mfLogEntry("mpAddToDisplay");
    mvServer->addToDisplay(aMeOnly);
}

void UnifiedProtocol::mpRemoveFromDisplay()
{
    mfLogEntry("mpRemoveFromDisplay");
    mvServer->removeFromDisplay();
}

// ---- Capture and audio requests

void UnifiedProtocol::mpStartScreenGrabber(float aFrameRate, bool aAudioThroughButton)
{
    const float audioThroughButton = aAudioThroughButton ? 1.0f : 0.0f;
    if (mvScreenGrabberRunning && aFrameRate == mvFrameRate && audioThroughButton == mvAudioThroughButton)
        return;
    mvFrameRate = aFrameRate;
    mvAudioThroughButton = audioThroughButton;
    mvScreenGrabberRunning = true;
    mpUpdateScreenGrabberState();
}

void UnifiedProtocol::mpStopScreenGrabber()
{
    if (!mvScreenGrabberRunning)
        return;
    mvScreenGrabberRunning = false;
    mpUpdateScreenGrabberState();
}

void UnifiedProtocol::mpStartAudio()
{
    if (mvAudioEnabled)
        return;
    mvAudioEnabled = true;
    mpUpdateScreenGrabberState();
}

void UnifiedProtocol::mpStopAudio()
{
    if (!mvAudioEnabled)
        return;
    mvAudioEnabled = false;
    mpUpdateScreenGrabberState();
}

void UnifiedProtocol::mpBackupComposition()
{
    mvBackupCompositionRequested = true;
    mpUpdateScreenGrabberState();
}

void UnifiedProtocol::mpUpdateScreenGrabberState()
{
    mfLogEntry("mpUpdateScreenGrabberState");
    if (mvBackupCompositionRequested) {
        mvBackupCompositionRequested = false;
        mvServer->backupComposition();
    }
    // Not running: sharing starts and stops with the display requests, which the session turns into
    // compositor requests.
    if (!mvScreenGrabberRunning)
        return;
    mvServer->setMaximumFrameRate(mvFrameRate);
    if (mvAudioEnabled)
        mpOpenAudioConnection();
    else
        mpCloseAudioConnection();
}

// Audio does not travel with this protocol: opening only says so, and there is nothing to close.
void UnifiedProtocol::mpOpenAudioConnection()
{
    if (mvControlConnection)
        mpLog(cDebug, QStringLiteral("[UnifiedProtocol::mpOpenAudioConnection] Opening audio connection."),
              QVariant());
}

void UnifiedProtocol::mpCloseAudioConnection()
{
}

// ---- Settings

void UnifiedProtocol::mpSetTimestampProvider(TVKTimestampProvider *aProvider)
{
    mfLogEntry("mpSetTimestampProvider");
    mvServer->setTimestampProvider(aProvider);
}

void UnifiedProtocol::mpSetDongleProperties(QString aMacAddress, QString aSerialNumber,
                                            QString aFirmwareVersion)
{
    mfLogEntry("mpSetDongleProperties");
    mvMacAddress = aMacAddress;
    mvSerialNumber = aSerialNumber;
    mvButtonFirmwareVersion = aFirmwareVersion;
    mvServer->setDongleProperties(QString(), mvButtonFirmwareVersion, mvSerialNumber, mvMacAddress);
}

void UnifiedProtocol::mpSetUserName(QString aUserName)
{
    mfLogEntry("mpSetUserName");
    mvUserName = aUserName;
    mvServer->setUserName(mvUserName);
}

void UnifiedProtocol::mpSetMaximumFrameRate(unsigned int aFrameRate)
{
    mfLogEntry("mpSetMaximumFrameRate");
    mvServer->setMaximumFrameRate(float(aFrameRate));
}

void UnifiedProtocol::mpSetMaximumCPULoad(unsigned int aPercent)
{
    mfLogEntry("mpSetMaximumCPULoad");
    mvServer->setMaximumCPULoad(aPercent);
}

void UnifiedProtocol::mpSetVideoJPEGQuality(unsigned int)
{
}

void UnifiedProtocol::mpSetMaximumResolution(QSize aResolution)
{
    mfLogEntry("mpSetMaximumResolution");
    mvServer->setMaximumResolution(aResolution.width(), aResolution.height());
}

void UnifiedProtocol::mpSetFrameRateControlEnabled(bool)
{
    mfLogEntry("mpSetFrameRateControlEnabled");
}

void UnifiedProtocol::mpSetAVSyncTestEnabled(bool aEnabled)
{
    mfLogEntry("mpSetAVSyncTestEnabled");
    mvServer->setAVSyncTestEnabled(aEnabled);
}

void UnifiedProtocol::mpSetCodecType(TVKCodecType)
{
}

void UnifiedProtocol::mpSetCapturingEngineType(TVKCapturingEngineType aEngineType)
{
    mfLogEntry("mpSetCapturingEngineType");
    mvServer->setCapturingEngineType(int(aEngineType));
}

void UnifiedProtocol::mpSetSenderSideScalingEnabled(bool aEnabled)
{
    mfLogEntry("mpSetSenderSideScalingEnabled");
    mvServer->setSenderSideScalingEnabled(aEnabled);
}

void UnifiedProtocol::mpSetEncodingStatisticsLog(TVKEncoderSettings)
{
    mfLogEntry("mpSetEncodingStatisticsLog");
}

void UnifiedProtocol::mpOnDesktopConfigChanged()
{
    mfLogEntry("mpOnDesktopConfigChanged");
}

void UnifiedProtocol::mpBitrateChangeRequest(float aTarget)
{
    mvServer->setTargetBitrate(aTarget);
}
