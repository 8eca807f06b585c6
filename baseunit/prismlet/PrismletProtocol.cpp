#include "PrismletProtocol.h"

#include "DevAnnounce.h"
#include "ICLoggerModel.h"
#include "Json.h"
#include "PrismletSession.h"
#include "ProtocolFactory.h"
#include "TVKDesktop.h"
#include "TVKUSBDongleConnection.h"
#include "TVKVisibleMutexLocker.h"
#include "USBChannel.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <cstring>

namespace {

constexpr int cChannelReadTimeoutMs = 5000;
constexpr int cDefaultCommandPort = 3268;
constexpr int cDestructionPollMs = 50;
constexpr int cDestructionLogMs = 5000;
const QString cRoomNamePrefix = QStringLiteral("Lumicaster - ");

enum LogLevel
{
    LogError = 1,
    LogDebug = 4
};

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

PrismletProtocol::PrismletProtocol(TVKConnectionClient *connectionClient,
                                   TVKUSBDongleConnection *dongleConnection, const QString &userName,
                                   const QString &address)
    : PrismletProtocol(connectionClient, dongleConnection, userName, address,
                       std::make_unique<PrismletClientSession>())
{
}

PrismletProtocol::PrismletProtocol(TVKConnectionClient *connectionClient,
                                   TVKUSBDongleConnection *dongleConnection, const QString &userName,
                                   const QString &address, std::unique_ptr<PrismletSession> session)
    : mvSession(std::move(session)), mvConnectionClient(connectionClient),
      mvDongleConnection(dongleConnection), mvUserName(userName), mvReconnectTimer(new QTimer(this)),
      mvScreenConfigurationTimer(new QTimer(this))
{
    const int colon = address.indexOf(QLatin1Char(':'));
    mvHost = colon < 0 ? address : address.left(colon);
    bool ok = false;
    mvCommandPort = colon < 0 ? cDefaultCommandPort : address.mid(colon + 1).toInt(&ok, 10);
    if (colon >= 0 && !ok)
        mvCommandPort = cDefaultCommandPort;
    mvDesktopConfig = TVKDesktop::mpGetDesktopConfig();
    TVKDesktop::mpLogDesktopConfig();
    qRegisterMetaType<TVKExtendedDesktopMode>("TVKExtendedDesktopMode");

    mvReconnectTimer->setSingleShot(true);
    mvReconnectTimer->setInterval(cReconnectIntervalMs);
    connect(mvReconnectTimer, &QTimer::timeout, this, &PrismletProtocol::mpHandleBaseunitConnectTimerTimeout);
    mvScreenConfigurationTimer->setInterval(cScreenCheckIntervalMs);
    connect(mvScreenConfigurationTimer, &QTimer::timeout, this,
            &PrismletProtocol::mpOnScreenConfigurationTimerTimeout);
    mvScreenConfigurationTimer->start();

    PrismletSession *client = mvSession.get();
    connect(client, &PrismletSession::sgReceiverPlaybackStarted, this,
            &PrismletProtocol::mpHandleGoneOnScreen);
    connect(client, &PrismletSession::sgReceiverPlaybackStopped, this,
            &PrismletProtocol::mpHandleGoneOffScreen);
    connect(client, &PrismletSession::sgLayoutConfigChanged, this,
            &PrismletProtocol::mpHandleLayoutConfigChanged);
    connect(client, &PrismletSession::sgSoftwareVersionsChanged, this,
            &PrismletProtocol::mpHandleSoftwareVersionsChanged);
    connect(client, &PrismletSession::sgProjectorStatusChanged, this, &Protocol::sgProjectorStatusChanged);
}

PrismletProtocol::~PrismletProtocol()
{
    // The owner waits for the driver's thread before it deletes the driver: see that thread's work.
    gfVisibleHandOverAcquire(this);
    mvDestroying = true;
    disconnect(mvReconnectTimer, nullptr, this, nullptr);
    disconnect(mvSession.get(), &PrismletSession::sgReceiverPlaybackStarted, this, nullptr);
    disconnect(mvSession.get(), &PrismletSession::sgReceiverPlaybackStopped, this, nullptr);

    // A login in the driver's thread waits on these channels: closing them makes it fail within its
    // time-out.
    {
        std::lock_guard<std::mutex> state(mvStateLock);
        for (USBChannel *channel : {mvCommandChannel, mvDataChannel})
            if (channel)
                channel->mpShutdown();
    }
    QElapsedTimer waited;
    waited.start();
    qint64 nextLog = cDestructionLogMs;
    while (mvConnecting) {
        QThread::msleep(cDestructionPollMs);
        if (waited.elapsed() >= nextLog) {
            mfPzx(LogDebug,
                  QStringLiteral("Still waiting for the login to end (%1 ms) ...").arg(waited.elapsed()));
            nextLog += cDestructionLogMs;
        }
    }
    {
        // mpConnect clears the flag under this lock: once it is free, mpConnect is done with the object.
        std::lock_guard<std::mutex> settings(mvSettingsLock);
    }

    mvSession->mpStop();
    mvSession->mpLogout();
    mvSession.reset();
    {
        std::lock_guard<std::mutex> state(mvStateLock);
        mvRetiredCommandChannels << mvCommandChannel;
        mvRetiredDataChannels << mvDataChannel;
        mvCommandChannel = mvDataChannel = nullptr;
    }
    mfReleaseRetiredChannels(mvRetiredCommandChannels);
    mfReleaseRetiredChannels(mvRetiredDataChannels);
    mfStopTimers();
}

void PrismletProtocol::mpRegisterMaker()
{
    ProtocolFactory::mpRegister(
        BaseUnitConnection::ProtocolPrismlet, [](const ProtocolSetup &setup) -> Protocol * {
            return new PrismletProtocol(setup.connectionClient, setup.controlConnection, setup.userName,
                                        setup.baseUnitAddress);
        });
}

void PrismletProtocol::mfPzx(int aLevel, const QString &aText)
{
    mpLog(aLevel, QStringLiteral(">>> PZX <<< ") + aText, QVariant());
}

// ---- timers

void PrismletProtocol::mfStartTimer(QTimer *aTimer)
{
    if (QThread::currentThread() == aTimer->thread())
        aTimer->start();
    else
        QMetaObject::invokeMethod(aTimer, "start", Qt::QueuedConnection);
}

void PrismletProtocol::mfStopTimers()
{
    // Only the timers' own thread can stop them; once it has ended there is nothing left to stop.
    if (QThread::currentThread() != thread())
        return;
    mvReconnectTimer->stop();
    mvScreenConfigurationTimer->stop();
}

void PrismletProtocol::mpOnThreadFinished()
{
    mfStopTimers();
    gfVisibleHandOverRelease(this);
}

// ---- channels

USBChannel *PrismletProtocol::mfCreateChannel(const QString &aWhat, int aPort, const char *aSend,
                                              const char *aExpect, void (PrismletProtocol::*aConnected)(),
                                              void (PrismletProtocol::*aDisconnected)())
{
    mfPzx(LogDebug, aWhat.arg(mvHost).arg(aPort));
    auto *channel = new USBChannel(mvConnectionClient, QStringLiteral("%1:%2").arg(mvHost).arg(aPort),
                                   cChannelReadTimeoutMs);
    channel->SetHandshake(aSend, aExpect);
    connect(channel, &USBChannel::sgConnected, this, aConnected);
    connect(channel, &USBChannel::sgDisconnected, this, aDisconnected);
    return channel;
}

void PrismletProtocol::mfReleaseRetiredChannels(QList<USBChannel *> &aRetired)
{
    QList<USBChannel *> released;
    {
        std::lock_guard<std::mutex> state(mvStateLock);
        released.swap(aRetired);
    }
    for (USBChannel *channel : qAsConst(released))
        delete channel;
}

// ---- connect and disconnect

void PrismletProtocol::mpConnect()
{
    mfPzx(LogDebug, QStringLiteral("Connecting ... "));
    if (!mvThreadEndHooked && QThread::currentThread() == thread()) {
        // The timers belong to this thread: stop them as it ends, before the owner deletes the driver.
        // A connection by name: it keeps no functor that the thread would share with the owner.
        mvThreadEndHooked = true;
        connect(thread(), SIGNAL(finished()), this, SLOT(mpOnThreadFinished()), Qt::DirectConnection);
    }
    {
        std::lock_guard<std::mutex> settings(mvSettingsLock);
        if (mvConnected || mvConnecting || mvDestroying)
            return;
        mvConnecting = true;
    }

    bool dataHandedOver = false;
    if (mfLogin(&dataHandedOver)) {
        mfPzx(LogDebug, QStringLiteral("Logged on ..."));
        emit sgBaseUnitConnected();
    } else {
        mfAttemptFailed();
    }
    mfReleaseRetiredChannels(mvRetiredCommandChannels);
    if (dataHandedOver)
        mfReleaseRetiredChannels(mvRetiredDataChannels);

    std::lock_guard<std::mutex> settings(mvSettingsLock);
    mvConnecting = false;
    mfApplySettings(mvProviderPending, mvEnginePending);
}

bool PrismletProtocol::mfLogin(bool *aDataHandedOver)
{
    bool hadChannels = false;
    QByteArray userName;
    {
        // The previous attempt's channels are not used again; they go once the client holds new ones.
        std::lock_guard<std::mutex> state(mvStateLock);
        if (mvCommandChannel)
            mvRetiredCommandChannels << mvCommandChannel;
        if (mvDataChannel)
            mvRetiredDataChannels << mvDataChannel;
        hadChannels = mvCommandChannel || mvDataChannel;
        mvCommandChannel = mvDataChannel = nullptr;
        userName = mvUserName.toUtf8();
    }
    if (hadChannels)
        mvSession->mpLogout();

    USBChannel *command =
        mfCreateChannel(QStringLiteral("Constructing command connection to %1:%2"), mvCommandPort,
                        "qlpaliveROCK", "qlpaliveROLL", &PrismletProtocol::mpHandleCommandChannelConnected,
                        &PrismletProtocol::mpHandleCommandChannelDisconnected);
    {
        std::lock_guard<std::mutex> state(mvStateLock);
        mvCommandChannel = command;
    }
    if (mvDestroying)
        command->mpShutdown();
    if (mvSession->mpLogin(command, userName, QByteArray()) < 0)
        return false;

    uint8_t announce[128] = {};
    if (mvSession->mpGetDevAnnounce(announce) < 0) {
        mfPzx(LogDebug, QStringLiteral("Could not retrieve device announcement"));
        return false;
    }
    DevAnnounce record;
    std::memcpy(record.bytes, announce, sizeof record.bytes);
    const int dataPort = record.DataPort();
    QString roomName = QString::fromStdString(record.Name());
    mfPzx(LogDebug, QStringLiteral("Retrieved device announcement, data port is '%1' ...").arg(dataPort));

    USBChannel *data = mfCreateChannel(QStringLiteral("Constructing data connection to %1:%2"), dataPort, "",
                                       "qlpib", &PrismletProtocol::mpHandleDataChannelConnected,
                                       &PrismletProtocol::mpHandleDataChannelDisconnected);
    const bool announced = roomName.contains(cRoomNamePrefix);
    if (announced)
        roomName.remove(cRoomNamePrefix);
    {
        std::lock_guard<std::mutex> state(mvStateLock);
        std::memcpy(mvDevAnnounce, announce, sizeof mvDevAnnounce);
        mvDataPort = dataPort;
        mvDataChannel = data;
        mvMeetingRoomName = roomName;
    }
    if (mvDestroying)
        data->mpShutdown();
    if (announced)
        emit sgMeetingRoomNameChanged(roomName);

    *aDataHandedOver = true;
    mvConnected = mvSession->mpExtendedLogin(data) >= 0;
    if (mvConnected)
        mfForwardCommand({{QStringLiteral("command"), QStringLiteral("getVersionNumbers")}});
    return mvConnected;
}

void PrismletProtocol::mfAttemptFailed()
{
    mfPzx(LogDebug, QStringLiteral("Login attempt failed ..."));
    const int failed = ++mvFailedAttempts;
    if (failed < mvAttemptLimit) {
        mpLog(LogDebug, QStringLiteral(">>> PZX Timer <<< Attempt unsuccesfull, retrying ..."), QVariant());
        emit sgBaseUnitDisconnected();
        mfPzx(LogDebug, QStringLiteral("Starting reconnection timer ..."));
        if (!mvDestroying)
            mfStartTimer(mvReconnectTimer);
    } else {
        mpLog(LogDebug, QStringLiteral(">>> PZX Timer <<< %1 attempt unsuccesfull, giving up ..."),
              mvAttemptLimit);
        emit sgGivingUpOnConnection();
    }
}

void PrismletProtocol::mpDisconnect()
{
    if (!mvConnected)
        return;
    mfPzx(LogDebug, QStringLiteral("Disconnecting, logging out ... "));
    mvConnected = false;
    mvOnDisplay = false;
    mvOnlyMe = false;
    mvSession->mpStop();
    mvSession->mpLogout();
    emit sgBaseUnitDisconnected();
    mfPzx(LogDebug, QStringLiteral("Logged out ... "));
}

bool PrismletProtocol::mpIsConnected()
{
    std::lock_guard<std::mutex> state(mvStateLock);
    return mvCommandChannel && mvDataChannel && mvCommandChannel->IsConnected() &&
           mvDataChannel->IsConnected();
}

// ---- sharing

void PrismletProtocol::mpShowMessageOnDisplay(QString, QString)
{
}

void PrismletProtocol::mpAddToDisplay(bool aMeOnly)
{
    mfPzx(LogDebug, QStringLiteral("Adding to display ... "));
    if (!mvConnected) {
        mfPzx(LogError, QStringLiteral("Not added to display ... "));
        return;
    }
    mvSession->mpSetPreBufTime(0);
    if (mvOnDisplay) {
        mfPzx(LogDebug, QStringLiteral("Was already sharing ... "));
        mvSession->mpStop();
    }
    USBChannel *data;
    {
        std::lock_guard<std::mutex> state(mvStateLock);
        if (const TVKDesktopPath *path = mvDesktopConfig.capturedPath())
            mfPzx(LogDebug, QStringLiteral("Starting sharing [%1 x %2] ... ")
                                .arg(path->geometry.width())
                                .arg(path->geometry.height()));
        data = mvDataChannel;
    }
    mvOnlyMe = aMeOnly;
    const uint8_t layout = aMeOnly ? 0x88 : 0x80;
    const int result = mvSession->mpStart(data, layout);
    mvOnDisplay = result >= 0;
    if (mvOnDisplay) {
        mfPzx(LogDebug, QStringLiteral("Successfully added to display ... "));
        emit sgIsOnDisplay();
        return;
    }
    mfPzx(LogError, QStringLiteral("Could not add to display [%1] ...").arg(result));
    if (result == cReceiverOccupied) {
        mfPzx(LogDebug, QStringLiteral("Device is occupied ..."));
        emit sgUserMessage(
            tr("Display Composition is full.",
               "This message is shown when the user tries to add his desktop to the display, but "
               "the display is already full."),
            QStringLiteral("cannotshare"), 0);
    }
    emit sgIsNotOnDisplay();
}

void PrismletProtocol::mpRemoveFromDisplay()
{
    mfPzx(LogDebug, QStringLiteral("Removing from display ... "));
    if (!mvConnected || !mvOnDisplay)
        return;
    const int result = mvSession->mpStop();
    if (result < 0) {
        mfPzx(LogError, QStringLiteral("Stop might have failed ..."));
        return;
    }
    mvOnDisplay = false;
    mvOnlyMe = false;
    emit sgIsNotOnDisplay();
    mfPzx(LogDebug, QStringLiteral("Successfully removed from display ... "));
}

void PrismletProtocol::mpStartScreenGrabber(float, bool)
{
    if (!mvOnDisplay)
        mfPzx(LogDebug, QStringLiteral("Starting screen grabber ... "));
}

// ---- audio

void PrismletProtocol::mpStartAudio()
{
    const bool allowed = mvSession->mpIsAudioAllowed();
    if (allowed && !mvAudioStarted.exchange(true)) {
        mfPzx(LogDebug, QStringLiteral("Starting audio ..."));
        if (mvDongleConnection)
            mvDongleConnection->mpOpenAudio(QString());
    } else if (allowed) {
        mfPzx(LogDebug,
              QStringLiteral("Omitting audio (%1 | %2) ...").arg(boolText(true), boolText(allowed)));
    } else {
        mfPzx(LogDebug, QStringLiteral("Omitting audio because of layout config ..."));
    }
}

void PrismletProtocol::mpStopAudio()
{
    if (!mvAudioStarted.exchange(false))
        return;
    mfPzx(LogDebug, QStringLiteral("Stopping audio ... "));
    if (mvDongleConnection)
        mvDongleConnection->mpCloseAudio();
}

// ---- settings

void PrismletProtocol::mfApplySettings(bool aProvider, bool aEngine)
{
    // Called under mvSettingsLock.
    if (mvConnecting) {
        mvProviderPending = mvProviderPending || aProvider;
        mvEnginePending = mvEnginePending || aEngine;
        return;
    }
    if (aProvider)
        mvSession->mpSetTimestampProvider(mvTimestampProvider);
    if (aEngine)
        mvSession->mpSetCaptureEngine(mvCapturingEngineType);
    mvProviderPending = mvProviderPending && !aProvider;
    mvEnginePending = mvEnginePending && !aEngine;
}

void PrismletProtocol::mpSetTimestampProvider(TVKTimestampProvider *aProvider)
{
    std::lock_guard<std::mutex> settings(mvSettingsLock);
    mvTimestampProvider = aProvider;
    mfApplySettings(true, false);
}

void PrismletProtocol::mpSetCapturingEngineType(TVKCapturingEngineType aEngineType)
{
    std::lock_guard<std::mutex> settings(mvSettingsLock);
    mvCapturingEngineType = int(aEngineType);
    mfApplySettings(false, true);
}

void PrismletProtocol::mpSetUserName(QString aUserName)
{
    std::lock_guard<std::mutex> state(mvStateLock);
    mvUserName = aUserName;
}

void PrismletProtocol::mpSetDongleProperties(QString aMacAddress, QString aSerialNumber,
                                             QString aFirmwareVersion)
{
    {
        std::lock_guard<std::mutex> state(mvStateLock);
        mvMacAddress = aMacAddress;
        mvSerialNumber = aSerialNumber;
        mvFirmwareVersion = aFirmwareVersion;
    }
    if (aMacAddress.isEmpty() || aSerialNumber.isEmpty() || aFirmwareVersion.isEmpty())
        return;
    mfForwardCommand({{QStringLiteral("command"), QStringLiteral("setdongleproperties")},
                      {QStringLiteral("serialnumber"), aSerialNumber},
                      {QStringLiteral("macaddress"), aMacAddress},
                      {QStringLiteral("firmwareversion"), aFirmwareVersion}});
}

void PrismletProtocol::mfForwardCommand(const QVariantMap &aCommand)
{
    bool ok = false;
    QByteArray text = gfJsonSerialize(aCommand, ok);
    if (!ok)
        return;
    const int end = text.indexOf('\0');
    if (end >= 0)
        text.truncate(end);
    mvSession->mpForwardMessage(text);
}

// ---- screen configuration

void PrismletProtocol::mpOnScreenConfigurationTimerTimeout()
{
    mpOnDesktopConfigChanged();
}

void PrismletProtocol::mpOnDesktopConfigChanged()
{
    std::lock_guard<std::mutex> check(mvScreenCheckLock);
    const TVKDesktopConfig current = TVKDesktop::mpGetDesktopConfig();
    {
        std::lock_guard<std::mutex> state(mvStateLock);
        if (current == mvDesktopConfig)
            return;
    }
    if (mvOnDisplay) {
        const bool onlyMe = mvOnlyMe;
        mpRemoveFromDisplay();
        mpAddToDisplay(onlyMe);
    }
    {
        std::lock_guard<std::mutex> state(mvStateLock);
        mvDesktopConfig = current;
    }
    TVKDesktop::mpLogDesktopConfig();
}

// ---- notices of the channels and the receiver

void PrismletProtocol::mpHandleCommandChannelConnected()
{
    mfPzx(LogDebug, QStringLiteral("Got USB command channel connected ..."));
}

void PrismletProtocol::mpHandleCommandChannelDisconnected()
{
    mfPzx(LogDebug, QStringLiteral("Got USB command channel disconnected ..."));
    mpHandleChannelBroken();
}

void PrismletProtocol::mpHandleDataChannelConnected()
{
    mfPzx(LogDebug, QStringLiteral("Got USB data channel connected ..."));
    emit sgBaseUnitProductNameChanged(QStringLiteral("RVM-3"));
}

void PrismletProtocol::mpHandleDataChannelDisconnected()
{
    mfPzx(LogDebug, QStringLiteral("Got USB data channel disconnected ..."));
    mpHandleChannelBroken();
}

void PrismletProtocol::mpHandleChannelBroken()
{
    if (!mvConnected.exchange(false))
        return;
    mvOnDisplay = false;
    mvOnlyMe = false;
    emit sgGivingUpOnConnection();
    mpStopAudio();
}

void PrismletProtocol::mpHandleBaseunitConnectTimerTimeout()
{
    mpLog(LogDebug, QStringLiteral(">>> PZX Timer <<< Attempting to reconnect ..."), QVariant());
    if (!mvConnected)
        mpConnect();
}

void PrismletProtocol::mpHandleGoneOnScreen()
{
    mfPzx(LogDebug, QStringLiteral("Got on screen confirmation from baseunit ..."));
    mvOnDisplay = true;
    emit sgIsOnDisplay();
}

void PrismletProtocol::mpHandleGoneOffScreen()
{
    mfPzx(LogDebug, QStringLiteral("Got off screen confirmation from baseunit ..."));
    mvOnDisplay = false;
    mpStopAudio();
    emit sgIsNotOnDisplay();
}

void PrismletProtocol::mpHandleLayoutConfigChanged()
{
    mpStartAudio();
}

void PrismletProtocol::mpHandleSoftwareVersionsChanged(QString aBaseUnitVersion, QString aClientVersion,
                                                       QString aButtonVersion)
{
    mfUpdateVersion(mvBaseUnitVersion, aBaseUnitVersion, &Protocol::sgBaseUnitVersionNumberChanged,
                    QStringLiteral("Received version number of base unit: %1."));
    mfUpdateVersion(mvClientSoftwareVersionOnBaseUnit, aClientVersion,
                    &Protocol::sgVersionOfClientSoftwareOnBaseUnitChanged,
                    QStringLiteral("Received version number of client software on base unit: %1."));
    mfUpdateVersion(mvButtonFirmwareVersionOnBaseUnit, aButtonVersion,
                    &Protocol::sgVersionOfButtonFirmwareOnBaseUnitChanged,
                    QStringLiteral("Received version number of button firmware on base unit: %1."));
}

void PrismletProtocol::mfUpdateVersion(QString &aStored, const QString &aReceived,
                                       void (Protocol::*aSignal)(QString), const QString &aLogFormat)
{
    QString stored;
    {
        std::lock_guard<std::mutex> state(mvStateLock);
        // The new text is compared before the conversion, as the receiver sends it.
        if (aReceived == aStored)
            return;
        aStored = aReceived;
        aStored.replace(QLatin1Char('_'), QLatin1Char('.'));
        stored = aStored;
    }
    emit(this->*aSignal)(stored);
    mpLog(LogDebug, aLogFormat, stored);
}
