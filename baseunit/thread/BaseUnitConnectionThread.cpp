#include "BaseUnitConnectionThread.h"

#include "ClassicProtocol.h"
#include "PrismletProtocol.h"
#include "UnifiedProtocol.h"

#include "TVKThread.h"
#include "TVKVisibleMutexLocker.h"

#include <QCoreApplication>
#include <QEvent>

#include <functional>
#include <mutex>

namespace
{
// Held by the GUI thread while it queues a call to the connection or the worker, and by the worker
// before it deletes the connection: orders the GUI thread's last look at the connection before its
// deletion in the connection thread (the event queue's own hand-over is invisible to race checkers).
std::mutex gQueueHandover;

// One report of the connection, made in the connection thread and re-emitted by the facade in the GUI
// thread. Posted as an event of our own rather than through a queued signal: the arguments are copied
// here, before the hand-over is marked, where race checkers see it (Qt's copy and queue are invisible).
class RelayEvent : public QEvent
{
public:
    RelayEvent(bool aCutAtShutdown, std::function<void()> aEmit)
        : QEvent(mfType()), mvCutAtShutdown(aCutAtShutdown), mvEmit(std::move(aEmit))
    {
    }
    static QEvent::Type mfType()
    {
        static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    const bool mvCutAtShutdown;
    const std::function<void()> mvEmit;
};
} // namespace

void gfRegisterProtocolDrivers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ClassicProtocol::mpRegisterMaker();
        PrismletProtocol::mpRegisterMaker();
        UnifiedProtocol::mpRegisterMaker();
    });
}

// ---- facade (GUI thread)

BaseUnitConnectionThread::BaseUnitConnectionThread(int aConnectionMode, QString aHost, quint16 aPort,
                                                   bool aAutoShow, QString aUserName,
                                                   unsigned int aMaximumFrameRate, unsigned int aMaximumCPULoad,
                                                   bool aAudioEnabled, QString aGStreamerSource)
    : QThread(nullptr)
{
    // Named before it starts: the new thread reads its name as it begins.
    setObjectName(QStringLiteral("BaseUnitConnectionThread"));
    BaseUnitConnection::mpRegisterMetaTypes();
    // Queued by name in mpSetCapturingEngineType: an unregistered type makes that call fail quietly.
    qRegisterMetaType<TVKCapturingEngineType>("TVKCapturingEngineType");
    qRegisterMetaType<BaseUnitConnection *>("BaseUnitConnection*");
    gfRegisterProtocolDrivers();
    mpWorker = new BaseUnitConnectionThreadWorker(aConnectionMode, aHost, aPort, aAutoShow, aUserName,
                                                  aMaximumFrameRate, aMaximumCPULoad, aAudioEnabled,
                                                  aGStreamerSource);
    mpWorker->moveToThread(this);
    connect(this, &QThread::started, mpWorker, &BaseUnitConnectionThreadWorker::mpInit);
    connect(this, &QThread::finished, this, &BaseUnitConnectionThread::mfDeleteOnceEnded);
    // The ending thread's last look at this object, marked for race checkers: an object deleted later
    // from inside "finished" goes in the thread's final deferred deletions, after every receiver of
    // the signal has been served.
    connect(
        this, &QThread::finished, this,
        [this] {
            auto *marker = new QObject;
            connect(marker, &QObject::destroyed, [this] { gfVisibleHandOverRelease(this); });
            marker->deleteLater();
        },
        Qt::DirectConnection);
    connect(mpWorker, &BaseUnitConnectionThreadWorker::sgConnectionInitialized, this,
            &BaseUnitConnectionThread::mpOnConnectionInitialized);
    start(QThread::InheritPriority);
}

BaseUnitConnectionThread::BaseUnitConnectionThread(NoConnection) : QThread(nullptr) {}

BaseUnitConnectionThread::~BaseUnitConnectionThread() = default;

void BaseUnitConnectionThread::mfDeleteOnceEnded()
{
    // Delivered here queued, in the GUI thread; deleting on "finished" alone would race with the
    // ending thread, which still reads this object while it posts the signal.
    gfDeleteThreadOnceEnded(this, 10);
}

// The relays: connection signal to the facade's signal of the same name. The first entries are cut at
// shut-down; the last two stay hooked.
#define LUMI_CONNECTION_RELAYS(RELAY)                                                                        \
    RELAY(sgConnected)                                                                                       \
    RELAY(sgDisconnected)                                                                                    \
    RELAY(sgAuthenticationFailed)                                                                            \
    RELAY(sgDisplayStateChanged)                                                                             \
    RELAY(sgMeetingRoomNameChanged)                                                                          \
    RELAY(sgSSIDChanged)                                                                                     \
    RELAY(sgUserMessage)                                                                                     \
    RELAY(sgCloseUserMessage)                                                                                \
    RELAY(sgDongleConnectionBroken)                                                                          \
    RELAY(sgDongleConnectionEstablished)                                                                     \
    RELAY(sgSerialNumberOfButtonReceived)                                                                    \
    RELAY(sgConnectionIDAvailable)                                                                           \
    RELAY(sgNativeResolutionChanged)                                                                         \
    RELAY(sgCapturedScreenLost)                                                                              \
    RELAY(sgBaseUnitVersionNumberChanged)                                                                    \
    RELAY(sgBaseUnitProductNameChanged)                                                                      \
    RELAY(sgButtonVersionNumberChanged)                                                                      \
    RELAY(sgVersionOfClientSoftwareOnBaseUnitChanged)                                                        \
    RELAY(sgVersionOfButtonFirmwareOnBaseUnitChanged)                                                        \
    RELAY(sgVersionOfButtonPairingDeviceChanged)

void BaseUnitConnectionThread::mpOnConnectionInitialized(BaseUnitConnection *aConnection)
{
    // The connection was built in the connection thread and reaches us through Qt's event queue.
    gfVisibleHandOverAcquire(aConnection);
    if (!mpWorker)
        return; // shut down in between: the worker deletes the connection it built
    mpConnection = aConnection;
    // Direct: each runs in the connection thread and posts the report to the facade.
#define LUMI_HOOK_AS(name, cut)                                                                              \
    connect(                                                                                                 \
        aConnection, &BaseUnitConnection::name, aConnection,                                                 \
        [this](auto... args) {                                                                               \
            auto *event = new RelayEvent(cut, [this, args...] { this->name(args...); });                     \
            gfVisibleHandOverRelease(this);                                                                  \
            QCoreApplication::postEvent(this, event);                                                        \
        },                                                                                                   \
        Qt::DirectConnection);
#define LUMI_HOOK(name) LUMI_HOOK_AS(name, true)
    LUMI_CONNECTION_RELAYS(LUMI_HOOK)
    LUMI_HOOK_AS(sgProtocolTypeChanged, false)
    LUMI_HOOK_AS(sgButtonErrorStatusUpdate, false)
#undef LUMI_HOOK
#undef LUMI_HOOK_AS
    {
        // The relays' slot objects made here are used in the connection thread from now on.
        std::lock_guard<std::mutex> lock(gQueueHandover);
        QMetaObject::invokeMethod(mpWorker, "mpCreateConnection", Qt::QueuedConnection);
    }
    emit sgConnectionInitialized();
}

bool BaseUnitConnectionThread::event(QEvent *aEvent)
{
    // First: the relay's event is read from its type on.
    gfVisibleHandOverAcquire(this);
    if (aEvent->type() != RelayEvent::mfType())
        return QThread::event(aEvent);
    auto *relay = static_cast<RelayEvent *>(aEvent);
    if (mpWorker || !relay->mvCutAtShutdown)
        relay->mvEmit();
    return true;
}

void BaseUnitConnectionThread::mpShutdown(bool aWait)
{
    if (!mpWorker)
        return;
    if (mpConnection) {
        // From here on the relays cut at shut-down are dropped on arrival (event()): what the dying
        // connection reports while it removes the image and disconnects (a display state,
        // sgDisconnected) must not reach the controller, which would take it for the next attempt's news.
        std::lock_guard<std::mutex> lock(gQueueHandover);
        QMetaObject::invokeMethod(mpConnection, "mpRemoveFromDisplay", Qt::QueuedConnection);
        QMetaObject::invokeMethod(mpConnection, "mpDisconnect", Qt::QueuedConnection);
    }
    BaseUnitConnectionThreadWorker *worker = mpWorker;
    mpConnection = nullptr;
    mpWorker = nullptr;
    {
        std::lock_guard<std::mutex> lock(gQueueHandover);
        QMetaObject::invokeMethod(worker, "deleteLater", Qt::QueuedConnection);
    }
    if (aWait)
        wait();
}

#undef LUMI_CONNECTION_RELAYS

// Queued calls to the connection: a call before the connection is known is dropped.
// Each call goes to the connection's thread as a functor holding copies of its arguments, posted
// under gQueueHandover; the functor takes that lock first, so everything copied here is ordered
// before its use there (Qt's event queue hands over out of the sanitizer's sight), and so is the
// worker's deletion of the connection, which takes the lock too.
#define LUMI_QUEUE(method, ...)                                                                              \
    do {                                                                                                     \
        if (BaseUnitConnection *connection = mpConnection) {                                                 \
            std::lock_guard<std::mutex> lock(gQueueHandover);                                                \
            QMetaObject::invokeMethod(                                                                       \
                connection,                                                                                  \
                [=] {                                                                                        \
                    { std::lock_guard<std::mutex> taken(gQueueHandover); }                                   \
                    connection->method(__VA_ARGS__);                                                         \
                },                                                                                           \
                Qt::QueuedConnection);                                                                       \
        }                                                                                                    \
    } while (0)

void BaseUnitConnectionThread::mpAddToDisplay(bool aMeOnly)
{
    LUMI_QUEUE(mpAddToDisplay, aMeOnly);
}
void BaseUnitConnectionThread::mpRemoveFromDisplay() { LUMI_QUEUE(mpRemoveFromDisplay); }
void BaseUnitConnectionThread::mpBackupComposition() { LUMI_QUEUE(mpBackupComposition); }
void BaseUnitConnectionThread::mpSendCloseMessageToDongle()
{
    LUMI_QUEUE(mpSendCloseMessageToDongle);
}
void BaseUnitConnectionThread::mpSetMaximumFrameRate(unsigned int aFrameRate)
{
    LUMI_QUEUE(mpSetMaximumFrameRate, aFrameRate);
}
void BaseUnitConnectionThread::mpSetMaximumCPULoad(unsigned int aPercent)
{
    LUMI_QUEUE(mpSetMaximumCPULoad, aPercent);
}
void BaseUnitConnectionThread::mpSetMaximumResolution(QSize aResolution)
{
    LUMI_QUEUE(mpSetMaximumResolution, aResolution);
}
void BaseUnitConnectionThread::mpSetVideoJPEGQuality(unsigned int aQuality)
{
    LUMI_QUEUE(mpSetVideoJPEGQuality, aQuality);
}
void BaseUnitConnectionThread::mpSetCodecType(TVKCodecType aCodecType)
{
    LUMI_QUEUE(mpSetCodecType, aCodecType);
}
void BaseUnitConnectionThread::mpSetCapturingEngineType(TVKCapturingEngineType aEngineType)
{
    LUMI_QUEUE(mpSetCapturingEngineType, aEngineType);
}
void BaseUnitConnectionThread::mpSetSystemIsLocked(bool aIsLocked)
{
    LUMI_QUEUE(mpSetSystemIsLocked, aIsLocked);
}
void BaseUnitConnectionThread::mpSetCurrentDesktopIsOriginalDesktop(bool aIsOriginal)
{
    LUMI_QUEUE(mpSetCurrentDesktopIsOriginalDesktop, aIsOriginal);
}
void BaseUnitConnectionThread::mpSetFrameRateControlEnabled(bool aEnabled)
{
    LUMI_QUEUE(mpSetFrameRateControlEnabled, aEnabled);
}
void BaseUnitConnectionThread::mpSetAVSyncTestEnabled(bool aEnabled)
{
    LUMI_QUEUE(mpSetAVSyncTestEnabled, aEnabled);
}
void BaseUnitConnectionThread::mpSetSenderSideScalingEnabled(bool aEnabled)
{
    LUMI_QUEUE(mpSetSenderSideScalingEnabled, aEnabled);
}
void BaseUnitConnectionThread::mpSetEncoderSettings(TVKEncoderSettings aSettings)
{
    LUMI_QUEUE(mpSetEncoderSettings, aSettings);
}
void BaseUnitConnectionThread::mpBitrateChangeRequest(float aTarget)
{
    LUMI_QUEUE(mpBitrateChangeRequest, aTarget);
}
void BaseUnitConnectionThread::mpSetUserName(QString aUserName)
{
    LUMI_QUEUE(mpSetUserName, aUserName);
}
void BaseUnitConnectionThread::mpDoPerformanceTest(QString aFileName)
{
    LUMI_QUEUE(mpDoPerformanceTest, aFileName);
}
void BaseUnitConnectionThread::mpShowMessageOnDisplay(QString aTitle, QString aMessage)
{
    LUMI_QUEUE(mpShowMessageOnDisplay, aTitle, aMessage);
}

#undef LUMI_QUEUE

// ---- worker (connection thread)

BaseUnitConnectionThreadWorker::BaseUnitConnectionThreadWorker(int aConnectionMode, QString aHost, quint16 aPort,
                                                               bool aAutoShow, QString aUserName,
                                                               unsigned int aMaximumFrameRate,
                                                               unsigned int aMaximumCPULoad, bool aAudioEnabled,
                                                               QString aGStreamerSource)
    : mvConnectionMode(aConnectionMode), mvHost(aHost), mvGStreamerSource(aGStreamerSource), mvPort(aPort),
      mvAutoShow(aAutoShow), mvUserName(aUserName), mvMaximumFrameRate(aMaximumFrameRate),
      mvMaximumCPULoad(aMaximumCPULoad), mvAudioEnabled(aAudioEnabled)
{
}

BaseUnitConnectionThreadWorker::~BaseUnitConnectionThreadWorker()
{
    {
        std::lock_guard<std::mutex> lock(gQueueHandover);
    }
    delete mpConnection;
    if (QThread *thread = QThread::currentThread())
        thread->quit();
}

void BaseUnitConnectionThreadWorker::mpInit()
{
    mpConnection = new BaseUnitConnection(mvAutoShow, mvUserName, mvMaximumFrameRate, mvMaximumCPULoad,
                                          mvAudioEnabled);
    gfVisibleHandOverRelease(mpConnection);
    emit sgConnectionInitialized(mpConnection);
}

void BaseUnitConnectionThreadWorker::mpCreateConnection()
{
    {
        std::lock_guard<std::mutex> lock(gQueueHandover);
    }
    if (!mpConnection)
        return;
    switch (mvConnectionMode) {
    case 1:
        mpConnection->mpCreateUSBConnectionClient();
        break;
    case 2:
        mpConnection->mpCreateNetworkConnectionClient(mvHost, mvPort, mvGStreamerSource);
        break;
    case 3:
        mpConnection->mpCreateHybridConnectionClient(mvHost, mvPort);
        break;
    default:
        break;
    }
}
