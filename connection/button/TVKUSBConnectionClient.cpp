/*
 * Opens a Button's HID layer, runs two link threads over it and tunnels TCP-like, UDP and audio
 * connections through numbered channels. The constructor builds the layers bottom up, and
 * readiness is announced once the link is initialized and, in secure mode, authenticated. Opening
 * a connection picks a free channel id, registers a pair of buffers with the multiplexing layer
 * and sends an open request over the control connection. The channel map and its lock tie ids to
 * connections, and network on and off signals are routed through them. Teardown stops the threads
 * first, then frees channels, the control connection and the shared link state.
 */
#include "TVKUSBConnectionClient.h"

#include "ButtonControlCodec.h"
#include "HIDApiUsbLayer.h"
#include "ICLoggerModel.h"
#include "IUsbLayer.h"
#include "MultiplexingLayer.h"
#include "PeerText.h"
#include "ReportLayer.h"
#include "TVKThread.h"
#include "TVKUDPUSBConnection.h"
#include "TVKUSBConnection.h"
#include "TVKUSBConnectionChannel.h"
#include "TVKUSBConnectionClientThreads.h"
#include "TVKUSBDongleConnection.h"
#include "TVKVisibleMutexLocker.h"

#include <QMetaObject>
#include <QMutex>

namespace {

constexpr uint32_t kBlockSize = 4096;
// At 4096 bytes a block, one MiB holds 256 blocks and ten MiB hold 2560, so both capacities are
// whole numbers of blocks.
constexpr uint32_t kOneMiB = 1048576;
constexpr uint32_t kTenMiB = 10485760;

// What the Buttons of this process refused stays refused for every later client.
std::atomic<bool> gvRequest39Supported{true};
// Cleared when a Button refuses kNetworkConnectionWithTransport, and also by mpAddConnection for
// one product id. Nothing sets it back to true while the process runs.
std::atomic<bool> gvRequest44Supported{true};

// Guards gvFactory, which is process-wide and may be replaced while another thread constructs a
// client.
QMutex gvFactoryMutex;
TVKUsbLayerFactory gvFactory;

// Returns a raw pointer that the caller must own; the constructor puts it into the link state at
// once.
IUsbLayer *gfMakeUsbLayer(uint8_t bus, uint8_t address, const QString *filter)
{
    {
        QMutexLocker lock(&gvFactoryMutex);
        // The factory runs with the mutex held. It must not call mpSetUsbLayerFactory, because a
        // plain QMutex is not recursive and the thread would wait for itself.
        if (gvFactory)
            return gvFactory(bus, address, filter);
    }
    return new HIDApiUsbLayer(bus, address, filter);
}

} // namespace

// What the link threads work on. The client and each of its threads share it, so a thread that
// does not stop in time still finds it after the client is gone. Members end in reverse order:
// the report layer before the multiplexing layer it feeds, the HID layer last.
struct TVKUSBLinkState
{
    std::unique_ptr<IUsbLayer> usbLayer;
    std::unique_ptr<MultiplexingLayer> multiplexingLayer;
    std::unique_ptr<ReportLayer> reportLayer;
    // Both link threads get the address of this flag, so it lives here and not in the client,
    // which may end before them.
    std::atomic<bool> initialized{false};
    // Set straight from a link thread: a late one may still report a break after the client is gone.
    std::atomic<bool> linkBroken{false};
};

void TVKUSBConnectionClient::mpSetUsbLayerFactory(TVKUsbLayerFactory factory)
{
    QMutexLocker lock(&gvFactoryMutex);
    gvFactory = std::move(factory);
}

bool TVKUSBConnectionClient::mpIsRequest39Supported()
{
    return gvRequest39Supported;
}

// Turns false for every client in the process at once, and a UDP connection opened later is
// affected as well as a TCP one.
bool TVKUSBConnectionClient::mpIsRequest44Supported()
{
    return gvRequest44Supported;
}

// Returns early when the layer does not open. The object then stays usable but empty: the
// multiplexing layer and control connection are null, and the methods that need them test for
// that.
TVKUSBConnectionClient::TVKUSBConnectionClient(ResetExtension *timeSyncParticipant,
                                               const QString &rootCertificatePath,
                                               const QString &privateCertificatePath, quint8 deviceBus,
                                               quint8 deviceAddress, const QString &devicePathFilter,
                                               bool startThreads)
    : mpLink(std::make_shared<TVKUSBLinkState>()), mvDeviceBus(deviceBus), mvDeviceAddress(deviceAddress),
      mvDevicePathFilter(devicePathFilter), mpChannelMapLock(new TVKMutex),
      mpInitializationTimer(new QTimer(this))
{
    // Signals with these argument types can cross threads, and Qt can queue such arguments only
    // once the types are registered under these names.
    qRegisterMetaType<gTime>("gTime");
    qRegisterMetaType<gChannelID>("gChannelID");
    gfLog(gLogDebug,
          QStringLiteral("[TVKUSBConnectionClient::TVKUSBConnectionClient] Root cert: %1, private cert: %2")
              .arg(rootCertificatePath, privateCertificatePath));
    mpInitializationTimer->setSingleShot(true);
    mpInitializationTimer->setTimerType(Qt::PreciseTimer);
    mpInitializationTimer->setInterval(kInitializationTimeoutMs);
    connect(mpInitializationTimer, &QTimer::timeout, this,
            &TVKUSBConnectionClient::mpOnDongleInitializationTimeout);
    gfLog(gLogDebug,
          QStringLiteral("Starting timer checking that usb dongle communication is established within %1 ms.")
              .arg(kInitializationTimeoutMs));
    // Started before the layer is opened, so a failed open also ends in sgInitializationFailed
    // after 4000 ms, provided the event loop of this thread runs.
    mpInitializationTimer->start();

    gfLog(gLogDebug, QStringLiteral("Opening USB layer."));
    // An empty filter becomes a null pointer, which the factory contract reads as any Button.
    mpLink->usbLayer.reset(gfMakeUsbLayer(deviceBus, deviceAddress,
                                          mvDevicePathFilter.isEmpty() ? nullptr : &mvDevicePathFilter));
    mpUsbLayer = mpLink->usbLayer.get();
    // A factory may hand back null, so the pointer is tested before the layer is asked anything.
    if (!mpUsbLayer || !mpUsbLayer->mpIsOpen()) {
        gfLog(gLogDebug, QStringLiteral("Could not open USB layer"));
        if (mpUsbLayer && mpUsbLayer->mpGetErrorState() == 2)
            gfLog(gLogError,
                  QStringLiteral(
                      "Could not connect with USB because the device is in use by another application."));
        // The timer is left running on purpose of the flow above: its expiry is what reports this
        // failure to the listeners.
        return;
    }
    gfLog(gLogDebug, QStringLiteral("USB layer opened."));
    mpLink->multiplexingLayer = std::make_unique<MultiplexingLayer>();
    mpMultiplexingLayer = mpLink->multiplexingLayer.get();
    mpLink->reportLayer = std::make_unique<ReportLayer>();
    mpReportLayer = mpLink->reportLayer.get();
    // The report lengths come from the opened layer, so this cannot move above the open check. The
    // multiplexing layer is passed in and must already exist.
    mpReportLayer->init(mpUsbLayer->mpGetInputReportLength(), mpUsbLayer->mpGetOutputReportLength(),
                        mpMultiplexingLayer, timeSyncParticipant);
    mpReportLayer->setReportTimeout(kReportTimeoutMs);
    mpReportLayer->setWaitForReset(true);

    // Three parties share this pair: the multiplexing layer, the control connection and
    // mpDongleChannel, which is the one that frees it.
    auto *input = new CBlockCircularBuffer(kOneMiB, "usbInBuffer_Dongle", kBlockSize);
    auto *output = new CBlockCircularBuffer(kOneMiB, "usbOutBuffer_Dongle", kBlockSize);
    // The multiplexing layer counts from 0 while channel ids count from 1, so control channel 1 is
    // index 0 and the first tunneled channel, id 2, is index 1.
    mpMultiplexingLayer->addChannelForIndex(0, input, output, 1);
    mpDongleConnection =
        new TVKUSBDongleConnection(this, input, output, QStringLiteral("lumicaster_usb_to_button_connection"),
                                   false, rootCertificatePath, privateCertificatePath);
    // All connections to the control connection are made before the threads start, so no early
    // signal is lost.
    connect(mpDongleConnection, &TVKUSBDongleConnection::sgNetworkOff, this,
            &TVKUSBConnectionClient::mpOnNetworkOff);
    connect(mpDongleConnection, &TVKUSBDongleConnection::sgNetworkOn, this,
            &TVKUSBConnectionClient::mpOnNetworkOn);
    connect(mpDongleConnection, &TVKUSBDongleConnection::sgButtonPressed, this,
            &TVKUSBConnectionClient::sgButtonPressed);
    connect(mpDongleConnection, &TVKUSBDongleConnection::sgButtonReleased, this,
            &TVKUSBConnectionClient::sgButtonReleased);
    connect(mpDongleConnection, &TVKUSBDongleConnection::sgGetUnSupportedCmd, this,
            &TVKUSBConnectionClient::mpOnGetUnSupportedCmd);
    connect(mpDongleConnection, &TVKUSBDongleConnection::sgAuthenticated, this,
            &TVKUSBConnectionClient::mpOnDongleAuthenticated);
    // Kept out of mvChannels: id 1 is never looked up there, and the destructor frees this adapter
    // separately.
    mpDongleChannel = new TVKTCPUSBConnectionChannel(input, output, mpDongleConnection);

    mpInputThread = new TVKUSBConnectionClientInputThread(mpReportLayer, mpUsbLayer, mpMultiplexingLayer,
                                                          &mpLink->initialized, deviceBus, deviceAddress);
    // The thread was given raw pointers into the link state. This share keeps them valid if the
    // thread outlives the client.
    mpInputThread->mpShareOwnership(mpLink);
    connect(mpInputThread, &TVKUSBConnectionClientInputThread::sgDongleInitialized, this,
            &TVKUSBConnectionClient::mpOnDongleInitialized);
    connect(mpInputThread, &TVKUSBLinkThread::sgDongleConnectionBroken, this,
            &TVKUSBConnectionClient::mpOnDongleConnectionBroken);
    mpOutputThread = new TVKUSBConnectionClientOutputThread(mpReportLayer, mpUsbLayer, mpMultiplexingLayer,
                                                            &mpLink->initialized, deviceBus, deviceAddress);
    mpOutputThread->mpShareOwnership(mpLink);
    // Delivered in the client's thread, so it can arrive late; the direct connection made next
    // sets the flag without waiting for an event loop.
    connect(mpOutputThread, &TVKUSBLinkThread::sgDongleConnectionBroken, this,
            &TVKUSBConnectionClient::mpOnDongleConnectionBroken);
    // Senders blocked in this thread must learn of the break before the queued slot can run.
    for (TVKUSBLinkThread *thread :
         {static_cast<TVKUSBLinkThread *>(mpInputThread), static_cast<TVKUSBLinkThread *>(mpOutputThread)})
        connect(
            thread, &TVKUSBLinkThread::sgDongleConnectionBroken, thread,
            [link = mpLink.get()] { link->linkBroken = true; }, Qt::DirectConnection);
    // Without startThreads both thread objects exist and are connected, but nothing moves over the
    // link.
    if (startThreads) {
        mpInputThread->mpStopWithTimeout();
        mpInputThread->mpClearStop();
        mpInputThread->start(QThread::InheritPriority);
        mpOutputThread->mpStopWithTimeout();
        mpOutputThread->mpClearStop();
        // The constructor then blocks until this thread releases its start semaphore or has
        // finished, checking in rounds of at most 10 ms.
        mpOutputThread->start(QThread::InheritPriority);
        // The output thread gives up after about a second when the layer never reports open, and
        // then releases nothing: wait while it still runs.
        while (!mpOutputThread->mpStartSemaphore().tryAcquire(1, 10))
            if (mpOutputThread->isFinished())
                break;
    }
}

// The order matters: threads before the channels they serve, channels before the control
// connection that carries their close requests, and the link state after everything that uses it.
TVKUSBConnectionClient::~TVKUSBConnectionClient()
{
    gfLog(gLogDebug, QStringLiteral("TVKUSBConnectionClient::~TVKUSBConnectionClient (begin)"));
    mfStopLinkThreads();
    {
        TVKMutexLocker lock(mpChannelMapLock);
        // Takes the first entry afresh each round, because deleting a connection changes the hash
        // and would invalidate a running iterator.
        while (!mvChannels.isEmpty()) {
            const gChannelID id = mvChannels.begin().key();
            TVKUSBConnectionChannel *channel = mvChannels.begin().value();
            QObject *connection = channel ? channel->mpGetConnection() : nullptr;
            if (connection)
                delete connection; // its destructor removes the channel and erases the entry
            // Covers an entry that is still there, for instance one with no connection. Each round
            // must remove its entry or the loop would not end. The old pointer is only compared
            // here unless the entry still holds it.
            if (mvChannels.contains(id) && mvChannels.value(id) == channel)
                delete mvChannels.take(id);
        }
    }
    // A link thread that is still running must find no channel whose buffers go now.
    if (mpMultiplexingLayer)
        mpMultiplexingLayer->removeChannelForIndex(0);
    // Goes before its channel adapter, whose destructor frees the buffers this connection was
    // built on.
    delete mpDongleConnection;
    mpDongleConnection = nullptr;
    delete mpDongleChannel;
    // The timer is also a child of this object. Deleting it here detaches it from the parent, so
    // QObject does not delete it a second time.
    delete mpInitializationTimer;
    mpInitializationTimer = nullptr;
    mpMultiplexingLayer = nullptr;
    mpReportLayer = nullptr;
    mpUsbLayer = nullptr;
    // Drops only the client's share. If a link thread is still running, the layers live on until
    // that thread gives up its own share.
    mpLink.reset();
    // Must come after the locker's scope above has closed, since the locker still unlocks this
    // mutex on leaving.
    delete mpChannelMapLock;
    gfLog(gLogDebug, QStringLiteral("TVKUSBConnectionClient::~TVKUSBConnectionClient (end)"));
}

// Works in three passes so that both threads are already stopping, and the HID layer is closed,
// before the first wait begins.
void TVKUSBConnectionClient::mfStopLinkThreads()
{
    // Both pointers are null when the constructor returned early, hence the null tests in the
    // loops.
    const std::initializer_list<std::pair<TVKUSBLinkThread *, const char *>> threads = {
        {mpOutputThread, "output"}, {mpInputThread, "input"}};
    for (const auto &[thread, name] : threads) {
        if (!thread)
            continue;
        // Nothing the thread emits from now on may reach this object. The direct connection that
        // marks a break stays: it only touches the link state, which the thread keeps alive.
        QObject::disconnect(thread, nullptr, this, nullptr);
        thread->mpRequestStop();
    }
    if (mpUsbLayer)
        mpUsbLayer->mpClose();
    for (const auto &[thread, name] : threads) {
        if (!thread)
            continue;
        // Only a thread that has ended may be deleted directly, as destroying a running QThread
        // aborts the program.
        if (thread->mpStopWithTimeout()) {
            delete thread;
            continue;
        }
        gfLog(gLogWarn,
              QStringLiteral("USB communication %1 thread did not stop within its time limit; it keeps "
                             "the USB link until it ends.")
                  .arg(QLatin1String(name)));
        gfDeleteThreadOnceEnded(thread, 50);
    }
    // The client gives up its pointers in either case: the threads are deleted or left to delete
    // themselves once ended.
    mpOutputThread = nullptr;
    mpInputThread = nullptr;
}

bool TVKUSBConnectionClient::mpIsUSBLayerOpen()
{
    return mpUsbLayer && mpUsbLayer->mpIsOpen();
}

// Gives an empty string without a layer. A layer that failed to open still exists and is asked.
QString TVKUSBConnectionClient::mpGetProductId()
{
    return mpUsbLayer ? mpUsbLayer->mpGetProductId() : QString();
}

// Tied to mvReady and not to the pointer, because the control connection exists from construction
// on, well before authentication has finished.
TVKUSBDongleConnection *TVKUSBConnectionClient::mpGetDongleConnection()
{
    return mvReady ? mpDongleConnection : nullptr;
}

void TVKUSBConnectionClient::mpSetName(const QString &name)
{
    mvName = name;
}

// Id 0 means none and id 1 is the control channel, which leaves at most 254 tunneled channels.
// Freed ids are reused lowest first: with 2 and 4 taken, the next one is 3.
gChannelID TVKUSBConnectionClient::mfFreeChannelId()
{
    for (int id = 2; id <= 255; ++id)
        if (!mvChannels.contains(gChannelID(id)))
            return gChannelID(id);
    gfLog(gLogError,
          QStringLiteral("[TVKUSBConnectionClient] No free channel id: all of 2 to 255 are in use."));
    return 0;
}

// Returns null without a Button or a free id. The descriptor is only logged and passed to the
// connection, while the address also decides which request form is sent.
TVKAbstractConnection *TVKUSBConnectionClient::mpAddConnection(const QString &descriptor,
                                                               const QString &address)
{
    gfLog(gLogDebug, QStringLiteral("[TVKUSBConnectionClient::mpAddConnection] Descriptor: <<%1>>")
                         .arg(gfPeerTextForLog(descriptor)));
    if (!mpMultiplexingLayer) {
        gfLog(gLogError,
              QStringLiteral("[TVKUSBConnectionClient::mpAddConnection] No Button: no connection."));
        return nullptr;
    }
    // Held from choosing the id until the map entry is made, so two threads cannot pick the same
    // id.
    TVKMutexLocker lock(mpChannelMapLock);
    const gChannelID id = mfFreeChannelId();
    if (id == 0)
        return nullptr;
    auto *input = new CBlockCircularBuffer(kOneMiB, "usbInBuffer_TVK", kBlockSize);
    auto *output = new CBlockCircularBuffer(kTenMiB, "usbOutBuffer_TVK", kBlockSize);
    // Registered before the open request goes out, so that data for this channel finds its
    // buffers. Index is id minus one: id 255 becomes 254.
    mpMultiplexingLayer->addChannelForIndex(uint8_t(id - 1), input, output, 1);
    // An address containing "auto" names no host to ask for, so it goes out in the plain form that
    // carries only the channel and the open flag.
    const bool automatic = address.contains(QLatin1String("auto"));
    bool skip44 = false;
    // This product id switches the transport form off for the whole process, not just for this
    // connection.
    if (mpGetProductId() == QLatin1String("0x0070")) {
        gvRequest44Supported = false;
        skip44 = true;
    }
    // Tries the richest form first. With both flags set, a normal address uses the transport form;
    // once that is refused, later calls use the host form; once both are refused, the plain form
    // remains.
    if (!skip44 && gvRequest44Supported && !automatic)
        mpRequestNetworkConnectionWithTransport(id, true, address, 0, 2);
    else if (gvRequest39Supported && !automatic)
        mpRequestNetworkConnectionToHost(id, true, address);
    else
        mpRequestNetworkConnectionChange(id, true);
    mpMultiplexingLayer->resetChannelForIndex(uint8_t(id - 1), true);
    auto *connection = new TVKUSBConnection(this, input, output, descriptor, address);
    // The adapter now owns both buffers but not the connection. A network-on handled in another
    // thread waits for the lock, so it finds this entry.
    mvChannels.insert(id, new TVKTCPUSBConnectionChannel(input, output, connection));
    return connection;
}

// Same sequence as mpAddConnection, but with block lists in place of circular buffers and a UDP
// channel in the multiplexing layer. The local port has no effect.
TVKAbstractUDPConnection *TVKUSBConnectionClient::mpAddUDPConnection(const QString &host, quint16 remotePort,
                                                                     quint16 localPort, int option)
{
    Q_UNUSED(localPort);
    // Joined as host, colon and port, the form the request methods split again for their log line.
    const QString address = host + QLatin1Char(':') + QString::number(remotePort);
    gfLog(gLogDebug, QStringLiteral("[TVKUSBConnectionClient::mpAddUDPConnection] Address: <<%1>>")
                         .arg(gfPeerTextForLog(address)));
    if (!mpMultiplexingLayer) {
        gfLog(gLogError,
              QStringLiteral("[TVKUSBConnectionClient::mpAddUDPConnection] No Button: no connection."));
        return nullptr;
    }
    TVKMutexLocker lock(mpChannelMapLock);
    const gChannelID id = mfFreeChannelId();
    if (id == 0)
        return nullptr;
    auto *input = new CBlockBufferList(kOneMiB, "usbInBuffer_TVK", kBlockSize);
    auto *output = new CBlockBufferList(kTenMiB, "usbOutBuffer_TVK", kBlockSize);
    mpMultiplexingLayer->addChannelUDPForIndex(uint8_t(id - 1), input, output, 1);
    const bool automatic = address.contains(QLatin1String("auto"));
    // Transport 1 selects UDP in the request. Only the low eight bits of option are sent, so 258
    // goes out as 2.
    if (gvRequest44Supported && !automatic)
        mpRequestNetworkConnectionWithTransport(id, true, address, 1, quint8(option & 0xFF));
    else if (gvRequest39Supported && !automatic)
        mpRequestNetworkConnectionToHost(id, true, address);
    else
        mpRequestNetworkConnectionChange(id, true);
    mpMultiplexingLayer->resetChannelForIndex(uint8_t(id - 1), true);
    auto *connection = new TVKUDPUSBConnection(
        this, input, output, QStringLiteral("UDP://%1:%2").arg(host).arg(remotePort), address);
    mvChannels.insert(id, new TVKUDPUSBConnectionChannel(input, output, connection));
    return connection;
}

TVKAbstractConnection *TVKUSBConnectionClient::mpOpenAudioConnection()
{
    // The control connection is tested too, because the audio request below is called on it
    // directly and not through mfWriteControl.
    if (!mpMultiplexingLayer || !mpDongleConnection) {
        gfLog(gLogError,
              QStringLiteral("[TVKUSBConnectionClient::mpOpenAudioConnection] No Button: no connection."));
        return nullptr;
    }
    TVKMutexLocker lock(mpChannelMapLock);
    const gChannelID id = mfFreeChannelId();
    if (id == 0)
        return nullptr;
    gfLog(
        gLogDebug,
        QStringLiteral("[TVKUSBConnectionClient::mpOpenAudioConnection] Opening incoming audio connection on "
                       "channel %1")
            .arg(id));
    auto *input = new CBlockCircularBuffer(kOneMiB, "usbInBuffer_AudioGrabbing", kBlockSize);
    auto *output = new CBlockCircularBuffer(kTenMiB, "usbOutBuffer_AudioGrabbing", kBlockSize);
    mpMultiplexingLayer->addChannelForIndex(uint8_t(id - 1), input, output, 1);
    // Audio has its own request with no address, so the supported-form flags play no part here.
    mpDongleConnection->mpRequestAudioGrabbing(id, true);
    mpMultiplexingLayer->resetChannelForIndex(uint8_t(id - 1), true);
    auto *connection = new TVKUSBConnection(this, input, output, QStringLiteral("usb://audio"),
                                            QStringLiteral("usb://audio"));
    mvChannels.insert(id, new TVKTCPUSBConnectionChannel(input, output, connection));
    return connection;
}

void TVKUSBConnectionClient::mpLogBufferStatus()
{
    // Keeps channels from being removed and freed while their buffers are being reported.
    TVKMutexLocker lock(mpChannelMapLock);
    for (TVKUSBConnectionChannel *channel : qAsConst(mvChannels))
        if (channel)
            channel->mpLogBufferStatus();
    // The control connection is not in mvChannels and has to be asked separately.
    if (mpDongleConnection)
        mpDongleConnection->mpLogBufferStatus();
}

// Returns the id whose adapter serves this connection, or 0, which is never handed out. Searches
// every entry, so callers must hold the channel map lock. The connection is only compared by
// address.
gChannelID TVKUSBConnectionClient::mfFindChannel(QObject *connection)
{
    for (auto it = mvChannels.constBegin(); it != mvChannels.constEnd(); ++it)
        if (it.value() && it.value()->mpGetConnection() == connection)
            return it.key();
    return 0;
}

// Detaches a connection without deleting it. An unknown or already removed one is ignored, so a
// repeated call does nothing.
void TVKUSBConnectionClient::mpRemoveConnection(QObject *connection)
{
    TVKMutexLocker lock(mpChannelMapLock);
    const gChannelID id = mfFindChannel(connection);
    if (id == 0)
        return;
    mpRequestNetworkConnectionChange(id, false);
    // The multiplexing layer must let go of the channel before the adapter is deleted, because the
    // adapter frees the buffers. For id 2 this removes index 1.
    if (mpMultiplexingLayer)
        mpMultiplexingLayer->removeChannelForIndex(uint8_t(id - 1));
    delete mvChannels.take(id);
}

// Sends only the close request. The map entry, the buffers and the id stay in use until
// mpRemoveConnection is called.
void TVKUSBConnectionClient::mpCloseConnection(QObject *connection)
{
    TVKMutexLocker lock(mpChannelMapLock);
    const gChannelID id = mfFindChannel(connection);
    if (id != 0)
        mpRequestNetworkConnectionChange(id, false);
}

void TVKUSBConnectionClient::mfWriteControl(const QByteArray &message)
{
    // Without a control connection the request is dropped with a warning; it is not kept for
    // later.
    if (!mpDongleConnection) {
        gfLog(gLogWarn, QStringLiteral("[TVKUSBConnectionClient] No Button: control request not sent."));
        return;
    }
    mpDongleConnection->mpWriteData(message);
}

void TVKUSBConnectionClient::mpRequestNetworkConnectionChange(gChannelID channel, bool open)
{
    // Refuses 0, which means no channel, and 1, the control channel that carries this very
    // request.
    if (channel <= 1)
        return;
    gfLog(gLogDebug, QStringLiteral("Requesting network connection change from dongle:  <<%1 -> %2>>")
                         .arg(channel)
                         .arg(open));
    mfWriteControl(ButtonControlCodec::networkConnectionChange(channel, open));
}

void TVKUSBConnectionClient::mpRequestNetworkConnectionToHost(gChannelID channel, bool open,
                                                              const QString &address)
{
    if (channel <= 1)
        return;
    const std::optional<QByteArray> message =
        ButtonControlCodec::networkConnectionToHost(channel, open, address);
    // When the codec yields no message, nothing is sent and nothing is logged here.
    if (!message)
        return;
    // Split for the log only; the message was built from the whole address. value() gives an empty
    // string for a missing port, where an index would be out of range.
    const QStringList parts = address.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    gfLog(gLogDebug,
          QStringLiteral("Requesting network connection change from dongle:  <<%1 -> %2>> to %3 on port %4")
              .arg(channel)
              .arg(open)
              .arg(parts.value(0), parts.value(1)));
    mfWriteControl(*message);
}

void TVKUSBConnectionClient::mpRequestNetworkConnectionWithTransport(gChannelID channel, bool open,
                                                                     const QString &address, int transport,
                                                                     quint8 option)
{
    if (channel <= 1)
        return;
    // Only transport 1 is passed on as true. mpAddConnection sends 0 and mpAddUDPConnection sends
    // 1.
    const std::optional<QByteArray> message =
        ButtonControlCodec::networkConnectionWithTransport(channel, open, address, transport == 1, option);
    if (!message)
        return;
    const QStringList parts = address.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    gfLog(gLogDebug,
          QStringLiteral("Requesting network connection change from dongle:  <<%1 -> %2>> to %3 on port %4 "
                         "transport-layer %5")
              .arg(channel)
              .arg(open)
              .arg(parts.value(0), parts.value(1))
              .arg(transport));
    mfWriteControl(*message);
}

// Reads the flag the link threads set directly, so it can be true before
// mpOnDongleConnectionBroken has run. The null test covers the time after the destructor dropped
// mpLink.
bool TVKUSBConnectionClient::mpIsLinkBroken() const
{
    return mpLink && mpLink->linkBroken;
}

void TVKUSBConnectionClient::mpOnDongleConnectionBroken(bool aWasInitialized)
{
    // Usually set already by the direct connection. This slot is public, so a direct call has to
    // mark the break as well.
    mpLink->linkBroken = true;
    gfLog(gLogInfo, QStringLiteral("Connection with dongle broken."));
    emit sgDongleConnectionBroken(aWasInitialized);
}

void TVKUSBConnectionClient::mpOnNetworkOn(gChannelID aChannel)
{
    gfLog(gLogDebug, QStringLiteral("[TVKUSBConnectionClient::mpOnNetworkOn] for channel %1").arg(aChannel));
    // Held through the invoke, so the channel cannot be removed between the lookup and the call.
    TVKMutexLocker lock(mpChannelMapLock);
    if (!mvChannels.contains(aChannel)) {
        qDebug("Error in mpOnNetworkOn: channel ID %d out of bounds.", int(aChannel));
        return;
    }
    TVKUSBConnectionChannel *channel = mvChannels.value(aChannel);
    if (!channel) {
        gfLog(gLogDebug,
              QStringLiteral("[TVKUSBConnectionClient::mpOnNetworkOn] no valid connection for channel %1")
                  .arg(aChannel));
        return;
    }
    // Called by name, so the slot's spelling must match. It runs at once if the channel belongs to
    // this thread; otherwise it is queued, and Qt discards it if the channel is deleted first.
    QMetaObject::invokeMethod(channel, "mpHandleNetworkOn", Qt::AutoConnection);
}

void TVKUSBConnectionClient::mpOnNetworkOff(gChannelID aChannel)
{
    gfLog(gLogDebug, QStringLiteral("[TVKUSBConnectionClient::mpOnNetworkOff] for channel %1").arg(aChannel));
    TVKMutexLocker lock(mpChannelMapLock);
    if (!mvChannels.contains(aChannel)) {
        gfLog(gLogDebug,
              QStringLiteral("[TVKUSBConnectionClient::mpOnNetworkOff] Channel ID %1 out of bounds.")
                  .arg(aChannel));
        return;
    }
    TVKUSBConnectionChannel *channel = mvChannels.value(aChannel);
    if (!channel) {
        gfLog(
            gLogDebug,
            QStringLiteral("[TVKUSBConnectionClient::mpHandleNetworkOff] no valid connection for channel %1")
                .arg(aChannel));
        return;
    }
    // Same dispatch as in mpOnNetworkOn. The map entry stays: network off does not release the
    // channel or its id.
    QMetaObject::invokeMethod(channel, "mpHandleNetworkOff", Qt::AutoConnection);
}

void TVKUSBConnectionClient::mpOnDongleInitialized()
{
    gfLog(
        gLogInfo,
        QStringLiteral("[TVKUSBConnectionClient::mpOnDongleInitialized] Communication with Lumicaster Button "
                       "initialized."));
    // The link phase is over. Secure mode starts the same timer again below, so each phase gets
    // its own 4000 ms.
    mpInitializationTimer->stop();
    if (!mpDongleConnection)
        return;
    mpDongleConnection->mpConnect();
    if (mpDongleConnection->mpIsSecureMode()) {
        // Started before authentication begins, so an answer that never comes still ends in
        // mpOnDongleInitializationTimeout.
        mpInitializationTimer->start();
        mpDongleConnection->mpStartAuthentication();
    } else {
        mvReady = true;
        emit sgInitialized();
    }
}

void TVKUSBConnectionClient::mpOnDongleAuthenticated()
{
    gfLog(gLogInfo, QStringLiteral("Communication with Lumicaster Button authenticated."));
    mpInitializationTimer->stop();
    // Set before the signal, so that a listener calling mpGetDongleConnection from its slot gets
    // the connection and not null.
    mvReady = true;
    emit sgInitialized();
}

// Reached when the layer did not open, the link did not initialize or authentication did not
// finish in time. It only reports: threads and layers stay as they are until the client is
// destroyed.
void TVKUSBConnectionClient::mpOnDongleInitializationTimeout()
{
    gfLog(
        gLogDebug,
        QStringLiteral("Timer that checks if dongle communication is established has expired (after %1 ms).")
            .arg(kInitializationTimeoutMs));
    emit sgInitializationFailed();
}

// Records a refused request form for the whole process, so later connections fall back to the next
// one. Any other command id is ignored.
void TVKUSBConnectionClient::mpOnGetUnSupportedCmd(int cmdID)
{
    if (cmdID == ButtonControlCodec::kNetworkConnectionToHost)
        gvRequest39Supported = false;
    else if (cmdID == ButtonControlCodec::kNetworkConnectionWithTransport)
        gvRequest44Supported = false;
    else
        return;
    // Reports a break with false although the link itself may be up; linkBroken is not set here,
    // so mpIsLinkBroken does not change.
    emit sgDongleConnectionBroken(false);
}
