#pragma once

#include "ConfigCommand.h"
#include "TVKMutex.h"
#include "TVKUSBTunnelOwner.h"

#include <QHash>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

class IUsbLayer;
class MultiplexingLayer;
class ReportLayer;
class ResetExtension;
class TVKTCPUSBConnectionChannel;
class TVKUSBConnectionChannel;
class TVKUSBConnectionClientInputThread;
class TVKUSBConnectionClientOutputThread;
class TVKUSBDongleConnection;
// What the link threads work on, shared by the client and its threads.
struct TVKUSBLinkState;

// Builds the layer that reaches the Button's HID interface. filter: one device path, or null for
// any Button.
using TVKUsbLayerFactory =
    std::function<IUsbLayer *(uint8_t deviceBus, uint8_t deviceAddress, const QString *filter)>;

// The connection client of Button mode: opens a Button, brings the link up, runs the control
// protocol on channel 1 and hands out connections that the Button tunnels to the Base Unit, one
// multiplexed channel each (ids from 2).
class TVKUSBConnectionClient : public TVKUSBTunnelOwner
{
    Q_OBJECT
public:
    static constexpr int kInitializationTimeoutMs = 4000;
    static constexpr uint16_t kReportTimeoutMs = 30;

    TVKUSBConnectionClient(ResetExtension *timeSyncParticipant, const QString &rootCertificatePath,
                           const QString &privateCertificatePath, quint8 deviceBus, quint8 deviceAddress,
                           const QString &devicePathFilter, bool startThreads = true);
    ~TVKUSBConnectionClient() override;

    // Replaces the layer every later client is built with; an empty factory restores the HID one.
    static void mpSetUsbLayerFactory(TVKUsbLayerFactory factory);
    // The request forms the Buttons of this process have not refused yet.
    static bool mpIsRequest39Supported();
    static bool mpIsRequest44Supported();

    bool mpIsUSBLayerOpen() override;
    bool mpIsLinkBroken() const override;
    QString mpGetProductId() override;
    // The control connection once sgInitialized was emitted, null before.
    TVKUSBDongleConnection *mpGetDongleConnection();

    void mpSetName(const QString &name) override;
    TVKAbstractConnection *mpAddConnection(const QString &descriptor, const QString &address) override;
    TVKAbstractUDPConnection *mpAddUDPConnection(const QString &host, quint16 remotePort, quint16 localPort,
                                                 int option) override;
    TVKAbstractConnection *mpOpenAudioConnection() override;
    void mpLogBufferStatus() override;

    void mpRemoveConnection(QObject *connection) override;
    void mpCloseConnection(QObject *connection) override;
    void mpRequestNetworkConnectionChange(gChannelID channel, bool open);
    void mpRequestNetworkConnectionToHost(gChannelID channel, bool open, const QString &address);
    void mpRequestNetworkConnectionWithTransport(gChannelID channel, bool open, const QString &address,
                                                 int transport, quint8 option);

signals:
    void sgInitialized();
    void sgInitializationFailed();
    void sgAuthenticated();
    void sgButtonPressed(gTime nEventTime);
    void sgButtonReleased(gTime nEventTime);

public slots:
    void mpOnDongleConnectionBroken(bool aWasInitialized);

private slots:
    void mpOnNetworkOn(gChannelID aChannel);
    void mpOnNetworkOff(gChannelID aChannel);
    void mpOnDongleInitialized();
    void mpOnDongleAuthenticated();
    void mpOnDongleInitializationTimeout();
    void mpOnGetUnSupportedCmd(int cmdID);

private:
    // The lowest id from 2 that no channel holds; 0 when all of 2..255 are taken. Called under
    // the channel map lock.
    gChannelID mfFreeChannelId();
    // Registers the adapter and its connection; returns the connection or null.
    gChannelID mfFindChannel(QObject *connection);
    void mfWriteControl(const QByteArray &message);

    // Stops both link threads: asks them to stop, closes the HID layer so that a blocked read or
    // write returns, then waits for each within its limit. A thread still running keeps the link
    // state alive through its share and is deleted once it has ended.
    void mfStopLinkThreads();

    std::shared_ptr<TVKUSBLinkState> mpLink;
    // Views into mpLink.
    MultiplexingLayer *mpMultiplexingLayer = nullptr;
    ReportLayer *mpReportLayer = nullptr;
    IUsbLayer *mpUsbLayer = nullptr;
    quint8 mvDeviceBus;
    quint8 mvDeviceAddress;
    QString mvDevicePathFilter;
    TVKMutex *mpChannelMapLock;
    QHash<gChannelID, TVKUSBConnectionChannel *> mvChannels;
    TVKTCPUSBConnectionChannel *mpDongleChannel = nullptr;
    bool mvReady = false;
    TVKUSBConnectionClientOutputThread *mpOutputThread = nullptr;
    TVKUSBConnectionClientInputThread *mpInputThread = nullptr;
    TVKUSBDongleConnection *mpDongleConnection = nullptr;
    QTimer *mpInitializationTimer;
};
