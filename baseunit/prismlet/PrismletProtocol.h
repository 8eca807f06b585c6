#pragma once

#include "Protocol.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class PrismletSession;
class QTimer;
class TVKConnectionClient;
class TVKUSBDongleConnection;
class USBChannel;

// The driver for receivers that speak the Prismlet mirroring protocol. It logs in through the
// mirroring client on a command channel and a data channel (USBChannel objects over the connection
// client: through the Button, or over the network), turns add, remove and audio requests into calls
// of the client, reports the receiver's decisions, versions, room name and projector status, retries
// a failed login every 5000 ms up to 10 failures in the object's life, and re-shares when the local
// screen configuration changes.
//
// Threads: the owner moves the driver into a thread of its own, whose start runs mpConnect; the
// timers, the channels' and the client's notices run there. The owner's thread calls the Protocol
// operations directly; none of them waits for a running login (state is kept under a lock of the
// driver and in atomics, and the client's settings that would wait are applied once the login ends).
// The destructor may run in the owner's thread while a login runs: it closes both channels so that
// the login fails, and waits for it.
class PrismletProtocol : public Protocol
{
    Q_OBJECT
public:
    // connectionClient and dongleConnection are not owned; dongleConnection is null without a Button
    // and only opens and closes the Button's audio. address: host, colon and command port.
    PrismletProtocol(TVKConnectionClient *connectionClient, TVKUSBDongleConnection *dongleConnection,
                     const QString &userName, const QString &address);
    // As above over a session of the caller's (tests).
    PrismletProtocol(TVKConnectionClient *connectionClient, TVKUSBDongleConnection *dongleConnection,
                     const QString &userName, const QString &address, std::unique_ptr<PrismletSession> session);
    ~PrismletProtocol() override;

    // Registers the maker of this driver for ProtocolPrismlet with ProtocolFactory.
    static void mpRegisterMaker();

    static constexpr int cAttemptLimit = 10;
    static constexpr int cReconnectIntervalMs = 5000;
    static constexpr int cScreenCheckIntervalMs = 3000;
    // The mirroring client's code for a receiver that shows as many sources as it can.
    static constexpr int cReceiverOccupied = -6528302;

    // For the owner's and tests' reading.
    QString mpGetHost() const { return mvHost; }
    int mpGetCommandPort() const { return mvCommandPort; }
    int mpGetFailedAttempts() const { return mvFailedAttempts; }
    bool mpIsReconnectTimerActive() const;

public slots:
    void mpShowMessageOnDisplay(QString aTitle, QString aMessage) override;
    void mpAddToDisplay(bool aMeOnly) override;
    void mpRemoveFromDisplay() override;
    void mpStartScreenGrabber(float aFrameRate, bool aAudioThroughButton) override;
    void mpStopScreenGrabber() override {}
    void mpStartAudio() override;
    void mpStopAudio() override;
    void mpSetTimestampProvider(TVKTimestampProvider *aProvider) override;
    bool mpIsConnected() override;
    void mpSetDongleProperties(QString aMacAddress, QString aSerialNumber, QString aFirmwareVersion) override;
    void mpSetUserName(QString aUserName) override;
    void mpSetMaximumFrameRate(unsigned int) override {}
    void mpSetMaximumCPULoad(unsigned int) override {}
    void mpSetVideoJPEGQuality(unsigned int) override {}
    void mpSetMaximumResolution(QSize) override {}
    void mpSetFrameRateControlEnabled(bool) override {}
    void mpSetAVSyncTestEnabled(bool) override {}
    void mpSetCodecType(TVKCodecType) override {}
    void mpSetCapturingEngineType(TVKCapturingEngineType aEngineType) override;
    void mpSetSenderSideScalingEnabled(bool) override {}
    void mpSetEncodingStatisticsLog(TVKEncoderSettings) override {}
    void mpBackupComposition() override {}
    void mpOnDesktopConfigChanged() override;
    void mpBitrateChangeRequest(float) override {}
    void mpConnect() override;
    void mpDisconnect() override;

private slots:
    void mpHandleCommandChannelConnected();
    void mpHandleCommandChannelDisconnected();
    void mpHandleDataChannelConnected();
    void mpHandleDataChannelDisconnected();
    void mpHandleBaseunitConnectTimerTimeout();
    void mpHandleChannelBroken();
    void mpHandleGoneOnScreen();
    void mpHandleGoneOffScreen();
    void mpHandleLayoutConfigChanged();
    void mpOnScreenConfigurationTimerTimeout();
    void mpHandleSoftwareVersionsChanged(QString aBaseUnitVersion, QString aClientVersion, QString aButtonVersion);

private:
    void mfPzx(int aLevel, const QString &aText);
    USBChannel *mfCreateChannel(const QString &aWhat, int aPort, const char *aSend, const char *aExpect,
                                void (PrismletProtocol::*aConnected)(), void (PrismletProtocol::*aDisconnected)());
    // The login of one attempt; true when both channels are logged in.
    bool mfLogin(bool *aDataHandedOver);
    void mfAttemptFailed();
    void mfReleaseRetiredChannels(QList<USBChannel *> &aRetired);
    void mfForwardCommand(const QVariantMap &aCommand);
    void mfUpdateVersion(QString &aStored, const QString &aReceived, void (Protocol::*aSignal)(QString),
                         const QString &aLogFormat);
    // Runs a call on a timer of this object in the timer's thread.
    void mfStartTimer(QTimer *aTimer);
    void mfStopTimers();
    // The client's settings that wait for a running login: applied now, or when the login ends.
    void mfApplySettings(bool aProvider, bool aEngine);

    std::unique_ptr<PrismletSession> mvSession;
    TVKConnectionClient *const mvConnectionClient;
    TVKUSBDongleConnection *const mvDongleConnection;

    // Texts, channels and the desktop snapshot, read and written by both threads.
    mutable std::mutex mvStateLock;
    QString mvUserName;
    QString mvSerialNumber;
    QString mvMacAddress;
    QString mvFirmwareVersion;
    QString mvBaseUnitVersion;
    QString mvClientSoftwareVersionOnBaseUnit;
    QString mvButtonFirmwareVersionOnBaseUnit;
    QString mvHost;
    int mvCommandPort = 0;
    int mvDataPort = 0;
    QString mvMeetingRoomName;
    uint8_t mvDevAnnounce[128] = {};
    USBChannel *mvCommandChannel = nullptr;
    USBChannel *mvDataChannel = nullptr;
    // A failed attempt's channels, released once the next attempt has handed the client new ones of
    // the same kind.
    QList<USBChannel *> mvRetiredCommandChannels;
    QList<USBChannel *> mvRetiredDataChannels;
    TVKDesktopConfig mvDesktopConfig;

    // The client's settings that wait on its lock, under mvSettingsLock with the connecting flag.
    std::mutex mvSettingsLock;
    TVKTimestampProvider *mvTimestampProvider = nullptr;
    int mvCapturingEngineType = 0;
    bool mvProviderPending = false;
    bool mvEnginePending = false;

    // Serialises screen configuration checks, which the timer and the owner both run.
    std::mutex mvScreenCheckLock;

    std::atomic<bool> mvConnected{false};
    std::atomic<bool> mvConnecting{false};
    std::atomic<bool> mvOnDisplay{false};
    std::atomic<bool> mvOnlyMe{false};
    std::atomic<bool> mvAudioStarted{false};
    std::atomic<bool> mvDestroying{false};
    QTimer *mvReconnectTimer;
    std::atomic<int> mvFailedAttempts{0};
    const int mvAttemptLimit = cAttemptLimit;
    QTimer *mvScreenConfigurationTimer;
    bool mvThreadEndHooked = false;
};
