/*
 * Sets up the link to a Base Unit in one of three modes, 1 for USB, 2 for network and 3 for
 * hybrid, and takes its protocol driver down again. The USB and hybrid paths open a Button before
 * they adopt a connection client; the network path goes straight to the unified driver. With a
 * Button's control connection in place, one configuration request goes out under a timer, and the
 * first answer, configuration list or base IP, chooses the protocol and starts a driver unless one
 * runs already. The bandwidth test releases that driver and then opens its own connection on the
 * same connection client.
 */
#include "BaseUnitConnection.h"

#include "ICLoggerModel.h"
#include "Protocol.h"
#include "TVKAbstractConnection.h"
#include "TVKNetworkConnectionClient.h"
#include "TVKThread.h"
#include "TVKUSBConnectionChannel.h"
#include "TVKUSBConnectionClient.h"
#include "TVKUSBDongleConnection.h"
#include "TestConnection.h"
#include "platform/SystemRoot.h"

#include <QDir>
#include <QTimer>

// Start-up in each connection mode: the Button search, the configuration list and the protocol
// choice, the driver's set-up thread; and the bandwidth test.

namespace {

// Runs from just before the configuration request is sent; either kind of answer stops it.
constexpr int kInformationTimeoutMs = 4000;
constexpr int kTestStartDelayMs = 1000;
// Not a limit: after each such period the wait for the set-up thread logs a warning and goes on.
constexpr int kThreadWaitLogMs = 5000;

constexpr quint16 kClassicPort = 9876;
constexpr quint16 kPrismletPort = 3268;
constexpr quint16 kUnifiedPort = 6542;

// A type without a case of its own, ProtocolNone included, gets the classic port 9876.
quint16 gfButtonModePort(BaseUnitConnection::ProtocolType aType)
{
    switch (aType) {
    case BaseUnitConnection::ProtocolPrismlet:
        return kPrismletPort;
    case BaseUnitConnection::ProtocolUnified:
        return kUnifiedPort;
    default:
        return kClassicPort;
    }
}

// Removes inner double quotes as well as the enclosing ones, so a quoted and a bare value compare
// equal. Trimming comes first, so white space just inside the quotes stays.
QString gfUnquoted(const QString &aText)
{
    QString text = aText.trimmed();
    text.remove(QLatin1Char('"'));
    return text;
}

} // namespace

// ---- creation operations

void BaseUnitConnection::mpCreateUSBConnectionClient()
{
    gfLog(gLogDebug, QStringLiteral("Creating USB connection client."));
    mvConnectionMode = 1;
    // A label rather than host and port; mfSetButtonModeAddress replaces it once the protocol is
    // known.
    mvBaseUnitAddress = QStringLiteral("lumicaster_usb_to_base_connection");
    // A search root that was set beforehand is kept.
    if (mvButtonSearchRoot.isEmpty())
        mvButtonSearchRoot = QDir::cleanPath(platform::systemRoot() + QStringLiteral("/sys/class/hidraw"));
    QStringList paths;
    gfFindButtonDevicePaths(paths, mvButtonSearchRoot);
    if (paths.isEmpty()) {
        // Goes through the event loop, so the failure slot does not run inside this call.
        QTimer::singleShot(0, this, &BaseUnitConnection::mpOnConnectionClientInitializationFailed);
        return;
    }
    // Paths are tried in the order found and the first Button that opens is used; one that fails
    // costs only a warning.
    for (const QString &path : paths) {
        gfLog(gLogDebug, QStringLiteral("Trying to connect with dongle enumerated: %1").arg(path));
        if (mfOpenButton(path)) {
            gfLog(gLogInfo, QStringLiteral("Connection with Lumicaster Button %1 established.").arg(path));
            emit sgDongleConnectionEstablished();
            // One object serves as Button client and connection client in this mode, whereas the
            // hybrid mode pairs the Button with a separate network client.
            mfAdoptConnectionClient(mpButtonClient);
            return;
        }
        gfLog(gLogWarn, QStringLiteral("Could not connect with Lumicaster Button %1.").arg(path));
    }
    // Reached only when at least one Button was found and none of them opened.
    emit sgUserMessage(tr("All Buttons are in use by another application."), QStringLiteral("buttoninuse"),
                       kPopupMs);
    gfLog(gLogError, QStringLiteral("Could not connect with any Lumicaster Button."));
    QTimer::singleShot(0, this, &BaseUnitConnection::mpOnConnectionClientInitializationFailed);
}

// Combines a Button with a network client. Host and port are joined with a colon, so host room and
// port 6542 give room:6542, and mfSetButtonModeAddress later leaves that address alone.
void BaseUnitConnection::mpCreateHybridConnectionClient(QString aHost, quint16 aPort)
{
    gfLog(gLogDebug, QStringLiteral("Creating hybrid connection client."));
    mvConnectionMode = 3;
    mvBaseUnitAddress = QStringLiteral("%1:%2").arg(aHost).arg(aPort);
    // No device path is passed here, unlike in USB mode, which hands over each enumerated path in
    // turn.
    if (!mfOpenButton(QString())) {
        gfLog(gLogError, QStringLiteral("Could not connect with Lumicaster Button."));
        QTimer::singleShot(0, this, &BaseUnitConnection::mpOnConnectionClientInitializationFailed);
        return;
    }
    gfLog(gLogInfo, QStringLiteral("Connection with Lumicaster Button established."));
    emit sgDongleConnectionEstablished();
    mfAdoptConnectionClient(new TVKNetworkConnectionClient);
}

void BaseUnitConnection::mpCreateNetworkConnectionClient(QString aHost, quint16 aPort,
                                                         QString aGStreamerSource)
{
    gfLog(gLogDebug, QStringLiteral("Creating network connection client."));
    mvConnectionMode = 2;
    mvBaseUnitAddress = QStringLiteral("%1:%2").arg(aHost).arg(aPort);
    mvGStreamerSource = aGStreamerSource;
    mfAdoptConnectionClient(new TVKNetworkConnectionClient);
    // Called directly as a plain method; without a Button's control connection it returns without
    // asking for a configuration.
    mpOnConnectionClientInitialized();
    // The protocol is fixed in this mode. Should a Button answer a configuration request as well,
    // the mpProtocol checks in the answer slots keep a second driver from being started.
    mfStartDriver(ProtocolUnified);
}

// On success the client goes to mfAdoptButtonClient. On failure it is deleted here, since nothing
// else holds it yet, and the caller may try the next path.
bool BaseUnitConnection::mfOpenButton(const QString &aPath)
{
    auto *client = new TVKUSBConnectionClient(nullptr, QString(), QString(), 0, 0, aPath, true);
    if (!client->mpIsUSBLayerOpen()) {
        delete client;
        return false;
    }
    mfAdoptButtonClient(client);
    return true;
}

// ---- Button initialised: configuration and protocol choice

void BaseUnitConnection::mpOnConnectionClientInitialized()
{
    gfLog(gLogInfo, QStringLiteral("BaseUnitConnection::mpOnConnectionClientInitialized"));
    if (!mpButtonClient || !mpButtonClient->mpGetDongleConnection())
        return;
    mfUseControlConnection(mpButtonClient->mpGetDongleConnection());
    mfRequestConfiguration();
}

void BaseUnitConnection::mfRequestConfiguration()
{
    // A Button that initialises again keeps its first request and answer.
    if (mvConfigurationRequested || !mpControlConnection)
        return;
    // Set before anything is sent, so a repeated initialisation neither connects the slots twice
    // nor sends a second request.
    mvConfigurationRequested = true;
    connect(mpControlConnection, &TVKUSBDongleConnection::sgCtrlCmdReturnGetConfigListReceived, this,
            &BaseUnitConnection::mpCtrlCmdReturnGetConfigListReceived);
    connect(mpControlConnection, &TVKUSBDongleConnection::sgGetBaseIPReceived, this,
            &BaseUnitConnection::mpOnGetBaseIPReceived);
    // Started before the request: if an answer were delivered during the call, a timer started
    // afterwards would keep running and report a timeout although the Button had answered.
    mpInformationTimer->start(kInformationTimeoutMs);
    mpControlConnection->mpRequestConfigList({QStringLiteral("network.baseIP"),
                                              QStringLiteral("pairingdevice.version"),
                                              QStringLiteral("application.protocol")});
}

void BaseUnitConnection::mpOnButtonInformationRetrievedTimeout()
{
    gfLog(gLogWarn,
          QStringLiteral("[BaseUnitConnection::mpOnButtonInformationRetrievedTimeout] No information "
                         "from Button received within 5 seconds."));
    emit sgDisconnected();
}

// Starts the driver that the Button's settings name. Entries may come in any order and unknown
// names are skipped; if application.protocol occurs twice, the last one counts.
void BaseUnitConnection::mpCtrlCmdReturnGetConfigListReceived(QList<ConfigCommand> aList, bool)
{
    mpInformationTimer->stop();
    // Answers already queued when the slot is unhooked still arrive; only the first one counts.
    if (mvConfigurationAnswered)
        return;
    mvConfigurationAnswered = true;
    gfLog(gLogDebug,
          QStringLiteral("[BaseUnitConnection::mpCtrlCmdReturnGetConfigListReceived] Running ... "));
    if (mpControlConnection)
        disconnect(mpControlConnection, &TVKUSBDongleConnection::sgCtrlCmdReturnGetConfigListReceived, this,
                   &BaseUnitConnection::mpCtrlCmdReturnGetConfigListReceived);

    // Classic stands when the list is empty, lacks application.protocol or names an unknown
    // protocol. A quoted value unified, for example, loses its quotes, selects ProtocolUnified and
    // in USB mode leads to port 6542.
    ProtocolType type = ProtocolClassic;
    for (const ConfigCommand &entry : aList) {
        const QString name = gfUnquoted(entry.name);
        const QString value = gfUnquoted(entry.value);
        if (name == QLatin1String("network.baseIP")) {
            // The Button opens the Base Unit connections itself; the address is not used here.
            if (value == QLatin1String("auto"))
                gfLog(gLogDebug, QStringLiteral("Parameter 'network.baseIP' set to 'auto', falling back to "
                                                "default value '192.168.2.1' ..."));
        } else if (name == QLatin1String("pairingdevice.version")) {
            emit sgVersionOfButtonPairingDeviceChanged(value);
        } else if (name == QLatin1String("application.protocol")) {
            gfLog(gLogDebug, QStringLiteral("[BaseUnitConnection]: protocol is %1").arg(value));
            if (value == QLatin1String("prismlet"))
                type = ProtocolPrismlet;
            else if (value == QLatin1String("unified"))
                type = ProtocolUnified;
            else
                type = ProtocolClassic;
        }
    }
    // A driver can be there already because the base IP arrived first or because the network mode
    // started one. The protocol from the list is then logged and otherwise ignored.
    if (mpProtocol) {
        gfLog(gLogWarn, QStringLiteral("[BaseUnitConnection]: a protocol driver runs already; the "
                                       "configuration's protocol %1 is not started")
                            .arg(int(type)));
        return;
    }
    // The port depends on the protocol, so the USB mode's address can be completed only now.
    mfSetButtonModeAddress(type);
    mfStartDriver(type);
}

// The second way to a driver, beside the configuration list. The announced address is not used;
// only its arrival matters.
void BaseUnitConnection::mpOnGetBaseIPReceived(QString)
{
    // The Button answered: the information timer has done its job on this path too.
    mpInformationTimer->stop();
    if (mpProtocol) {
        gfLog(gLogDebug, QStringLiteral("[BaseUnitConnection]: Base Unit address announced; a protocol "
                                        "driver runs already"));
        return;
    }
    // A protocol type that is already set is used again; ProtocolNone falls back to classic.
    const ProtocolType type = mvProtocolType == ProtocolNone ? ProtocolClassic : mvProtocolType;
    mfSetButtonModeAddress(type);
    mfStartDriver(type);
}

// Changes the address in USB mode only; the other modes keep the host and port they were created
// with. ProtocolPrismlet, for example, yields port 3268.
void BaseUnitConnection::mfSetButtonModeAddress(ProtocolType aType)
{
    if (mvConnectionMode != 1)
        return;
    mvBaseUnitAddress = QStringLiteral("0.0.0.0:%1").arg(gfButtonModePort(aType));
    gfLog(gLogDebug, QStringLiteral("Base unit address is %1").arg(mvBaseUnitAddress));
}

// ---- the driver's set-up thread

QThread *BaseUnitConnection::mpGetProtocolThread() const
{
    // Null unless mfConnectProtocol has made a set-up thread that is still held.
    return mpProtocolThread.data();
}

// Expects mpProtocol to be set. Classic and unified drivers connect in the calling thread; only
// Prismlet gets a thread of its own.
void BaseUnitConnection::mfConnectProtocol()
{
    if (mvProtocolType != ProtocolPrismlet) {
        mpProtocol->mpConnect();
        return;
    }
    // The Prismlet driver's login blocks: it connects in a thread of its own. The driver is
    // deleted in that thread as it ends (mfReleaseProtocol), and the thread object then deletes
    // itself.
    auto *thread = new TVKThread(QStringLiteral("mpProtocolSetupThread"));
    mpProtocolThread = thread;
    // Qt moves only objects without a parent, so the driver must have none. Once it is moved, the
    // started signal runs mpConnect in the new thread.
    mpProtocol->moveToThread(thread);
    connect(thread, &QThread::started, mpProtocol, &Protocol::mpConnect);
    // QThread emits finished from the ending thread, and the direct connection runs the lambda
    // right there. The driver pointer is copied now because mfReleaseProtocol clears mpProtocol
    // before the thread ends.
    connect(
        thread, &QThread::finished, thread,
        [this, driver = mpProtocol] {
            std::lock_guard<std::mutex> lock(mvProtocolHandover);
            delete driver;
        },
        Qt::DirectConnection);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
}

// Returns at once without a driver, so it may be called repeatedly. Otherwise it blocks until the
// driver is gone, and a login still in progress in the set-up thread prolongs that wait.
void BaseUnitConnection::mfReleaseProtocol()
{
    if (!mpProtocol)
        return;
    Protocol *driver = mpProtocol;
    // Cleared first, so that a slot running from here on sees no driver; then disconnected, so
    // that signals emitted while the driver ends no longer lead here.
    mpProtocol = nullptr;
    driver->disconnect(this);
    // A driver without a set-up thread was connected in the calling thread and is deleted
    // directly.
    if (!mpProtocolThread) {
        delete driver;
        return;
    }
    TVKThread *thread = mpProtocolThread;
    mpProtocolThread = nullptr;
    // Quit from the thread's own loop, behind the re-registration of the timers the driver brought
    // along: a quit before that loop ran would drop the re-registration and leak its timer list.
    // The lock orders this thread's earlier calls into the driver, and the queued call itself, before
    // the set-up thread runs it (the event queue's own hand-over is invisible to race checkers).
    {
        // Static because the queued lambda locks it later, in the other thread, when this scope
        // may have been left.
        static std::mutex quitHandover;
        // Both locks must be released before the wait below: the lambda needs quitHandover and the
        // driver's deletion needs mvProtocolHandover, so waiting with either held would deadlock.
        std::lock_guard<std::mutex> lock(mvProtocolHandover);
        std::lock_guard<std::mutex> queued(quitHandover);
        // With the driver as context object the lambda runs in the set-up thread, and not before a
        // blocking mpConnect has returned to that thread's event loop.
        QMetaObject::invokeMethod(
            driver,
            [thread] {
                std::lock_guard<std::mutex> taken(quitHandover);
                thread->quit();
            },
            Qt::QueuedConnection);
    }
    // There is no giving up here, because a QThread must not be destroyed while it still runs.
    while (!thread->wait(kThreadWaitLogMs))
        gfLog(gLogWarn,
              QStringLiteral("[BaseUnitConnection]: still waiting for the protocol set-up thread to end"));
    {
        // Taken and released with nothing inside: the driver's deletion held the same lock, so it
        // is ordered before whatever this thread does next.
        std::lock_guard<std::mutex> lock(mvProtocolHandover);
    }
    // The thread ended and deleted the driver; its own deferred deletion is dropped with it.
    delete thread;
}

// ---- bandwidth test

void BaseUnitConnection::mpDoPerformanceTest(QString aFileName)
{
    // One test at a time: while one is running or waiting to start, a further request is dropped
    // together with its file name.
    if (mpTestConnection || mvTestPending)
        return;
    gfLog(gLogDebug, QStringLiteral("Closing screen grabber for bandwidth test."));
    // The test takes the driver's place on the link, so the driver is gone before the start delay
    // begins.
    mfReleaseProtocol();
    mvTestFileName = aFileName;
    mvTestPending = true;
    QTimer::singleShot(kTestStartDelayMs, this, &BaseUnitConnection::mpStartTestConnection);
}

void BaseUnitConnection::mpStartTestConnection()
{
    // Cleared before the connection is tried, so a new test can be requested even if none comes
    // about now.
    mvTestPending = false;
    gfLog(gLogDebug, QStringLiteral("Opening connection for bandwidth test."));
    // The test reuses the connection client and the address of the released driver. Without a
    // client or a connection no test object is made.
    TVKAbstractConnection *connection =
        mpConnectionClient
            ? mpConnectionClient->mpAddConnection(QStringLiteral("testconnection"), mvBaseUnitAddress)
            : nullptr;
    if (!connection)
        return;
    mpTestConnection = new TestConnection(connection, mvTestFileName);
    connect(mpTestConnection, &TestConnection::sgDisconnected, this,
            &BaseUnitConnection::mpOnTestConnectionDisconnected);
}

void BaseUnitConnection::mpOnTestConnectionDisconnected()
{
    if (!mpTestConnection)
        return;
    // Emitted from inside the test connection's own handlers: deleted once they returned.
    mpTestConnection->disconnect(this);
    // Remembered so that mfReleaseTestConnection can still delete the object if the deferred
    // deletion has not run by then.
    mpEndedTestConnection = mpTestConnection.data();
    mpTestConnection->deleteLater();
    mpTestConnection = nullptr;
}

void BaseUnitConnection::mfReleaseTestConnection()
{
    // Before the connection client: a connection through the Button leaves its client on deletion.
    if (mpTestConnection) {
        // Unhooked before deletion, so that a signal from the dying test does not enter
        // mpOnTestConnectionDisconnected.
        mpTestConnection->disconnect(this);
        delete mpTestConnection.data();
    }
    // Null if no test ended or its deferred deletion has already run, and deleting null does
    // nothing.
    delete mpEndedTestConnection.data();
}
