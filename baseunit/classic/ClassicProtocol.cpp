/*
 * Keeps a session with a Base Unit alive over one core connection and steers the sharing server
 * that carries the media. An attempt builds a connection, a message stream and a checker on top of
 * each other; once the link is up, a handshake and a status go out, and the Base Unit's first
 * status notification makes the session count as established. A break leads either to a delayed
 * new attempt or to giving up. Incoming messages and media operations change stored fields, and
 * mfUpdateScreenGrabberState turns those fields into the sharing server's codec, frame rate, pause
 * and audio state.
 */
#include "ClassicProtocol.h"

#include "ClassicCoreMessages.h"
#include "PeerText.h"
#include "ProtocolFactory.h"
#include "ScreenGrabber.h"
#include "TVKAbstractConnection.h"
#include "TVKConnectionChecker.h"
#include "TVKMessageStream.h"
#include "TVKPrefixedConnectionClient.h"
#include "TVKUSBDongleConnection.h"

#include <QCoreApplication>
#include <QTimer>

namespace {
// Loggable's levels (not the log types of gfLog).
enum LoggableLevel
{
    cError = 1,
    cWarning = 2,
    cInfo = 3,
    cDebug = 4
};

const char *const cClientVersion = "02.07.02.0002";
// Announced as it stands each time the core connection comes up; no message from the Base Unit
// supplies it.
const char *const cProductName = "RVC-3";
// Wait between a break and the next attempt. A dead address is therefore given up after six
// attempts with five of these waits between them, about 5 seconds plus the time the attempts
// themselves take.
constexpr int cReconnectionDelayMs = 1000;
constexpr int cAliveSendIntervalMs = 1000;
constexpr int cAliveCheckIntervalMs = 1000;
// Eight times the check interval, so a link is not dropped because of one or two late messages.
constexpr unsigned int cMaximumSilenceMs = 8000;
// Compared with a counter that goes up at the start of an attempt and back to 0 once a link comes
// up. Failures of attempts 1 to 5 schedule another one; the failure of attempt 6 gives up.
constexpr unsigned int cMaximumAttempts = 6;
// Rate used while nothing is shared and the Base Unit is not low on memory: the sharing server
// keeps running slowly instead of being paused.
constexpr float cIdleFrameRate = 1.0f;
// Every descriptor of the sharing server's connections starts with the prefix and must fit one
// message of the stream (65,535 bytes) together with the Base Unit's session ID.
constexpr int cMaximumPrefixBytes = 4096;
constexpr int cLoggedPrefixCharacters = 256;

QString trueOrFalse(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Turns the error number of a refused request into the text for the user; a number without a case
// of its own gets the general text. The source text and the long remark are both used to look up a
// translation, so editing either one loses the entries made for the old wording.
QString refusalText(int error)
{
    switch (error) {
    case 2:
        return QCoreApplication::translate(
            "ClassicProtocol",
            "Display Composition is full. Click and hold the Lumicaster Button to show content fullscreen.",
            "This message is shown when the user tries to add his desktop to the display, but the display is "
            "already full.");
    case 3:
        return QCoreApplication::translate(
            "ClassicProtocol", "Unable to share because update is in progress.",
            "This message is shown when the user tries to add his desktop to the display, but the base unit "
            "is currently updating.");
    default:
        return QCoreApplication::translate(
            "ClassicProtocol", "Unable to share.",
            "This message is shown when the user tries to add his desktop to the display, but the base unit "
            "is not able to fullfill this request for some (unknown) reason.");
    }
}
} // namespace

// Prepares the driver but opens no connection; that waits for mpConnect. The sharing server is
// created here and lives until the destructor, so the media operations can use it without a null
// check even before the first connection.
ClassicProtocol::ClassicProtocol(TVKConnectionClient *connectionClient,
                                 TVKUSBDongleConnection *controlConnection, const QString &userName,
                                 const QString &address)
    : mvConnectionClient(connectionClient), mvControlConnection(controlConnection), mvAddress(address),
      mvUserName(userName)
{
    mpLog(cDebug, QStringLiteral("[ClassicProtocol::ClassicProtocol] Begin"), QVariant());
    mvReconnectionTimer = new QTimer(this);
    // One timeout starts one attempt; mpHandleCoreConnectionBroken starts the timer again if that
    // attempt fails too.
    mvReconnectionTimer->setSingleShot(true);
    mvReconnectionTimer->setInterval(cReconnectionDelayMs);
    connect(mvReconnectionTimer, &QTimer::timeout, this, &ClassicProtocol::mpCreateBaseUnitConnection);
    // Qt can carry this type in queued calls by name only after it has been registered.
    qRegisterMetaType<TVKExtendedDesktopMode>("TVKExtendedDesktopMode");

    mpLog(cDebug, QStringLiteral("[ClassicProtocol::ClassicProtocol] Creating screen grabber."), QVariant());
    mvScreenGrabber = new ScreenGrabber(mvAddress);
    connect(mvScreenGrabber, &TVKServer::sgRemoteSessionIDChanged, this,
            &ClassicProtocol::mpOnRemoteSessionIDChanged);
    connect(mvScreenGrabber, &TVKServer::sgNumberOfConnectionsChanged, this,
            &ClassicProtocol::mpOnNumberOfConnectionsChanged);
    // Signal connected to signal: this notification and the next one pass through to the owner
    // without a slot here.
    connect(mvScreenGrabber, &TVKServer::sgNativeResolutionChanged, this,
            &Protocol::sgNativeResolutionChanged);
    connect(mvScreenGrabber, &TVKServer::sgCapturedScreenLost, this, &Protocol::sgCapturedScreenLost);

    mpLog(cDebug, QStringLiteral("[ClassicProtocol::ClassicProtocol] Updating screen grabber state."),
          QVariant());
    // Brings the sharing server in line with the field defaults. Support for H264 is not known
    // yet, so it starts with the hybrid codec, at the idle rate and unpaused.
    mfUpdateScreenGrabberState();
    mpLog(cDebug, QStringLiteral("[ClassicProtocol::ClassicProtocol] End"), QVariant());
}

// Ends the session first, while the sharing server and the timer still exist, because the full
// clean uses the server. If the session was reported as connected, sgBaseUnitDisconnected is still
// emitted from here.
ClassicProtocol::~ClassicProtocol()
{
    mpLog(cDebug, QStringLiteral("[ClassicProtocol::~ClassicProtocol] Begin"), QVariant());
    mpClearBaseUnitConnection(true);
    delete mvPrefixedClient;
    mvPrefixedClient = nullptr;
    mvReconnectionTimer->disconnect(this);
    mvReconnectionTimer->stop();
    delete mvReconnectionTimer;
    mvReconnectionTimer = nullptr;
    // Cut off before the stop and the delete, so that a session change signalled by either cannot
    // run slots that use mvScreenGrabber.
    disconnect(mvScreenGrabber, nullptr, this, nullptr);
    mvScreenGrabber->mpStop();
    mvScreenGrabber->mpSetConnectionClient(nullptr);
    delete mvScreenGrabber;
    mvScreenGrabber = nullptr;
    mpLog(cDebug, QStringLiteral("[ClassicProtocol::~ClassicProtocol] End"), QVariant());
}

// Hands the factory a function rather than an object. A driver it makes stays idle until mpConnect
// is called.
void ClassicProtocol::mpRegisterMaker()
{
    ProtocolFactory::mpRegister(
        BaseUnitConnection::ProtocolClassic, [](const ProtocolSetup &setup) -> Protocol * {
            return new ClassicProtocol(setup.connectionClient, setup.controlConnection, setup.userName,
                                       setup.baseUnitAddress);
        });
}

// ---- Protocol operations

void ClassicProtocol::mpConnect()
{
    mpCreateBaseUnitConnection();
}

void ClassicProtocol::mpDisconnect()
{
    // A reconnection already scheduled must not bring the link back after the owner ended it.
    mvReconnectionTimer->stop();
    mpClearBaseUnitConnection(true);
}

// Only sends the request. Whether the desktop really is on the display is learned later, from the
// result message or a status notification, and the on-display signals are emitted then. Before the
// link is ready the request is dropped, not kept for later.
void ClassicProtocol::mpAddToDisplay(bool aMeOnly)
{
    mfSendMessage(gfBuildAddToDisplay(aMeOnly));
}

void ClassicProtocol::mpRemoveFromDisplay()
{
    mfSendMessage(gfBuildRemoveFromDisplay());
}

void ClassicProtocol::mpShowMessageOnDisplay(QString aTitle, QString aMessage)
{
    if (!mvCoreConnectionReady)
        return;
    mpLog(cDebug, QStringLiteral("Sending message to be shown on the display: <<%1>>."), aMessage);
    mfSendMessage(gfBuildShowMessage(aTitle, aMessage));
}

// The values are stored even without a link. Nothing is lost then, because mpOnBaseUnitConnected
// sends a status built from the stored values as soon as a link comes up.
void ClassicProtocol::mpSetDongleProperties(QString aMacAddress, QString aSerialNumber,
                                            QString aFirmwareVersion)
{
    mvMacAddress = aMacAddress;
    mvSerialNumber = aSerialNumber;
    mvButtonFirmwareVersion = aFirmwareVersion;
    mfSendStatus();
}

void ClassicProtocol::mpSetUserName(QString aUserName)
{
    mvUserName = aUserName;
    mfSendStatus();
}

// ---- The core connection

void ClassicProtocol::mpCreateBaseUnitConnection()
{
    mpLog(cDebug, QStringLiteral("[ClassicProtocol::mpCreateBaseUnitConnection]"), QVariant());
    // Removes what is left of the previous attempt but keeps the prefixed client and the sharing
    // server's sessions, which a graceful reconnection has to carry over.
    mpClearBaseUnitConnection(false);
    // Counted before anything can fail, so that an unusable address uses up an attempt as well.
    ++mvNumberOfAttemptsToEstablishCoreConnection;
    if (!mvPrefixedClient) {
        mpLog(cDebug,
              QStringLiteral(
                  "[ClassicProtocol::mpCreateBaseUnitConnection] Creating prefixed connection client."),
              QVariant());
        mvPrefixedClient = new TVKPrefixedConnectionClient(mvConnectionClient);
    }
    mpLog(cDebug,
          QStringLiteral("[ClassicProtocol::mpCreateBaseUnitConnection] Creating core connection at %1."),
          mvAddress);
    mvCoreConnection = mvPrefixedClient->mpAddConnection(QStringLiteral("coreconnection"), mvAddress);
    if (!mvCoreConnection) {
        // An address the client cannot use counts as a failed attempt.
        mpLog(cWarning, QStringLiteral("The address %1 cannot be used for the core connection."), mvAddress);
        // Run from the event loop rather than called here, so that mpConnect returns before the
        // failure is handled and its signals are emitted. The call is dropped if this object is
        // destroyed first.
        QTimer::singleShot(0, this, &ClassicProtocol::mpHandleCoreConnectionBroken);
        return;
    }
    mvCoreConnection->mpSetName(QStringLiteral("baseunitconnection"));
    // These three are queued because the handlers can end in mpClearBaseUnitConnection, which
    // deletes the connection. Called directly, they would delete it while it is still emitting its
    // own signal.
    connect(mvCoreConnection, &TVKAbstractConnection::sgConnected, this,
            &ClassicProtocol::mpOnBaseUnitConnected, Qt::QueuedConnection);
    connect(mvCoreConnection, &TVKAbstractConnection::sgDisconnected, this,
            &ClassicProtocol::mpOnBaseUnitDisconnected, Qt::QueuedConnection);
    connect(mvCoreConnection, &TVKAbstractConnection::sgError, this, &ClassicProtocol::mpOnBaseUnitError,
            Qt::QueuedConnection);

    mpLog(cDebug, QStringLiteral("[ClassicProtocol::mpCreateBaseUnitConnection] Creating message stream."),
          QVariant());
    // The stream works on the connection and the checker on the stream, so they are built in this
    // order and mpClearBaseUnitConnection takes them apart in the reverse one.
    mvMessageStream = new TVKMessageStream(mvCoreConnection);
    connect(mvMessageStream, &TVKMessageStream::sgMessageReceived, this,
            &ClassicProtocol::mpOnMessageReceived);
    // Not listening yet: the Base Unit may send setPrefix as soon as it has read the descriptor, before
    // the connected notification reaches us. Such a message waits in the connection until the checker
    // starts listening, after the handshake, when its reply can be sent.

    mpLog(cDebug,
          QStringLiteral("[ClassicProtocol::mpCreateBaseUnitConnection] Creating connection checker."),
          QVariant());
    mvConnectionChecker = new TVKConnectionChecker(mvMessageStream);
    mvConnectionChecker->mpSetIntervals(cAliveSendIntervalMs, cAliveCheckIntervalMs, cMaximumSilenceMs);
    connect(mvConnectionChecker, &TVKConnectionChecker::sgConnectionLost, this,
            &ClassicProtocol::mpOnConnectionCheckerConnectionLost);

    mpLog(cDebug,
          QStringLiteral("[ClassicProtocol::mpCreateBaseUnitConnection] Connecting with base unit..."),
          QVariant());
    // Comes last, when all signals are connected, so that an early result of connecting is not
    // missed.
    mvCoreConnection->mpConnect();
}

void ClassicProtocol::mpOnBaseUnitConnected()
{
    // A queued notification that is already posted still arrives after its sender was disconnected
    // and deleted, so the connection may be gone by now.
    if (!mvCoreConnection) {
        mpLog(
            cDebug,
            QStringLiteral("[ClassicProtocol::mpOnBaseUnitConnected] Base unit connection has been torn down "
                           "in the meanwhile..."),
            QVariant());
        return;
    }
    mpLog(cDebug, QStringLiteral("[ClassicProtocol::mpOnBaseUnitConnected]"), QVariant());
    // Both flags must be set before mfSendStatus below, since mfSendMessage holds messages back
    // until they are. The session does not count as established yet; that waits for the first
    // status notification.
    mvCoreConnectionReady = true;
    mvCoreLinkUp = true;
    // A link that came up earns a full set of attempts again, so a later break with graceful
    // reconnection can be retried from the start.
    mvNumberOfAttemptsToEstablishCoreConnection = 0;
    mpLog(cDebug, QStringLiteral("Sending handshake command to the base unit."), QVariant());
    mvMessageStream->mpSendMessage(gfBuildHandshake(mvUserName, QLatin1String(cClientVersion)));
    emit sgBaseUnitProductNameChanged(QLatin1String(cProductName));
    mfSendStatus();
    // Last: starting the checker starts listening, which hands over at once what the Base Unit sent
    // before we knew the connection was up; the replies to it go out after the handshake.
    mvConnectionChecker->mpStart();
}

// Treats the end of an established session as normal in the log and a link that never got that far
// as a warning; the handling is the same for both.
void ClassicProtocol::mpOnBaseUnitDisconnected()
{
    if (mvBaseunitConnectionEstablished)
        mpLog(cDebug, QStringLiteral("Connection with base unit broken."), QVariant());
    else
        mpLog(cWarning, QStringLiteral("Connection with base unit could not be established."), QVariant());
    mpHandleCoreConnectionBroken();
}

void ClassicProtocol::mpOnBaseUnitError(QString aError)
{
    mpLog(cDebug, QStringLiteral("An error was encountered on the connection with the base unit: %1"),
          aError);
    mpHandleCoreConnectionBroken();
}

void ClassicProtocol::mpOnConnectionCheckerConnectionLost(unsigned int aMsSinceLastAliveMessage)
{
    mpLog(cWarning,
          QStringLiteral("No 'Alive' message received from base unit for %1 ms. Closing the connection."),
          aMsSinceLastAliveMessage);
    if (mvConnectionChecker)
        mvConnectionChecker->mpStop();
    mpHandleCoreConnectionBroken();
}

// Decides what follows a break. An established session without graceful reconnection ends at the
// first break. Otherwise a new attempt follows until the count reaches the maximum: with the
// counter at 5 it tries again, with 6 it gives up. While a graceful session is being retried,
// mvBaseunitConnectionEstablished stays true, so the owner is not told of a disconnection.
void ClassicProtocol::mpHandleCoreConnectionBroken()
{
    mpLogList(
        cInfo,
        QStringLiteral("[ClassicProtocol::mpHandleCoreConnectionBroken] mvBaseunitConnectionEstablished: %1. "
                       "mvNumberOfAttemptsToEstablishCoreConnection: %2. "
                       "mvBaseUnitSupportsGracefulReconnection: %3."),
        {trueOrFalse(mvBaseunitConnectionEstablished), mvNumberOfAttemptsToEstablishCoreConnection,
         trueOrFalse(mvBaseUnitSupportsGracefulReconnection)});
    const bool establishedWithoutGrace =
        mvBaseunitConnectionEstablished && !mvBaseUnitSupportsGracefulReconnection;
    if (establishedWithoutGrace || mvNumberOfAttemptsToEstablishCoreConnection >= cMaximumAttempts) {
        mpLog(cInfo,
              QStringLiteral("[ClassicProtocol::mpHandleCoreConnectionBroken] Connection with base unit "
                             "failed."),
              QVariant());
        mvBaseunitConnectionEstablished = false;
        // mvIsConnected has not changed yet, so a slot called directly from here still reads the
        // old value from mpIsConnected. For an established session sgBaseUnitDisconnected follows
        // after this signal, from the call at the end.
        emit sgGivingUpOnConnection();
    } else {
        // With graceful reconnection the sharing server keeps its client and its sessions; without
        // it the next attempt starts from nothing and needs a new prefix from the Base Unit.
        mpClearBaseUnitConnection(!mvBaseUnitSupportsGracefulReconnection);
        mvReconnectionTimer->start();
    }
    mpUpdateConnectionState();
}

// Takes down the core connection, if there is one. A full clean also ends the session: it stops
// the sharing server and drops the prefixed client. Calling it with nothing left to clear does no
// harm, as the pointers are reset to null and an unchanged state is not signalled. The
// reconnection timer is left alone, so a caller that wants no further attempt must stop it.
void ClassicProtocol::mpClearBaseUnitConnection(bool aFullClean)
{
    mpLog(cDebug, QStringLiteral("[ClassicProtocol::mpClearBaseUnitConnection] Begin"), QVariant());
    if (aFullClean) {
        mpLog(cDebug, QStringLiteral("[ClassicProtocol::mpClearBaseUnitConnection] Performing full clean."),
              QVariant());
        mvScreenGrabber->mpStop();
        // The sharing server was given this client in mfSetPrefix, so it has to let go of it
        // before the client is deleted.
        mvScreenGrabber->mpSetConnectionClient(nullptr);
        delete mvPrefixedClient;
        mvPrefixedClient = nullptr;
    }
    if (mvCoreConnection) {
        if (mvConnectionChecker) {
            // Disconnected before it is stopped and deleted, so that nothing it signals on the way
            // out is taken for a new break. The stream and the connection below get the same
            // treatment.
            mvConnectionChecker->disconnect(this);
            mvConnectionChecker->mpStop();
            delete mvConnectionChecker;
            mvConnectionChecker = nullptr;
        }
        if (mvMessageStream) {
            mvMessageStream->disconnect(this);
            mvMessageStream->mpStopListening();
            delete mvMessageStream;
            mvMessageStream = nullptr;
        }
        mvCoreConnection->disconnect(this);
        delete mvCoreConnection;
        mvCoreConnection = nullptr;
    }
    mvCoreLinkUp = false;
    // Also while a graceful reconnection is pending (no core connection at this moment): the session
    // ends here, and a later mpConnect starts a new one.
    if (aFullClean) {
        mvCoreConnectionReady = false;
        mvBaseunitConnectionEstablished = false;
        mvHasScreenGrabberConnections = false;
    }
    mpUpdateConnectionState();
    mpLog(cDebug, QStringLiteral("[ClassicProtocol::mpClearBaseUnitConnection] End"), QVariant());
}

// mvBaseunitConnectionEstablished is the state itself and mvIsConnected the one last reported.
// Signals go out only where the two differ, so callers may call this after any step without
// causing duplicates.
void ClassicProtocol::mpUpdateConnectionState()
{
    if (mvBaseunitConnectionEstablished == mvIsConnected)
        return;
    mpLog(cDebug, QStringLiteral("[ClassicProtocol::mpUpdateConnectionState] new connected state: %1."),
          trueOrFalse(mvBaseunitConnectionEstablished));
    // Stored before the signal, so that a slot asking mpIsConnected gets the new answer.
    mvIsConnected = mvBaseunitConnectionEstablished;
    if (mvIsConnected)
        emit sgBaseUnitConnected();
    else
        emit sgBaseUnitDisconnected();
}

// ---- Messages

void ClassicProtocol::mfSendMessage(const QString &aMessage)
{
    // There is no stream between a teardown and the next attempt; the message is then dropped
    // without a log entry. With a stream whose link is not up yet, it is dropped with one.
    if (!mvMessageStream)
        return;
    // Replies carry a copy of the Base Unit's command, so what is sent is logged as peer text too.
    mpLog(cDebug, QStringLiteral("Sending message to base unit:\n%1"), gfPeerTextForLog(aMessage));
    // A graceful reconnection keeps the session ready, but a link without its handshake yet would carry
    // the message ahead of the handshake or later: nothing waits for it.
    if (mvCoreConnectionReady && mvCoreLinkUp)
        mvMessageStream->mpSendMessage(aMessage);
    else
        mpLog(cError,
              QStringLiteral("Following message is not sent to base unit because connection is not yet fully "
                             "established: <<%1>>."),
              gfPeerTextForLog(aMessage));
}

// Sends the whole set of stored values each time, never just the one that changed. If a graceful
// reconnection is under way, mfSendMessage drops the status, and the one sent after the next
// handshake carries the current values.
void ClassicProtocol::mfSendStatus()
{
    if (!mvCoreConnectionReady)
        return;
    mpLog(cDebug, QStringLiteral("Sending state update command to the base unit."), QVariant());
    mfSendMessage(gfBuildClientStatus(mvSerialNumber, mvMacAddress, mvButtonFirmwareVersion, mvUserName));
}

// Takes the received text as a whole because the reply is built from it. An empty result means
// there is nothing to answer with, and nothing is sent.
void ClassicProtocol::mfSendExecutedReply(const QString &aReceivedMessage, bool aExecuted)
{
    const QString reply = gfBuildExecutedReply(aReceivedMessage, aExecuted);
    if (!reply.isEmpty())
        mfSendMessage(reply);
}

void ClassicProtocol::mpOnMessageReceived(QString aMessage)
{
    // Keeps the frequent Alive messages from filling the log. They are still parsed like the
    // others; only the log entry is left out.
    if (!aMessage.contains(QLatin1String("Alive")))
        mpLog(cDebug,
              QStringLiteral("[ClassicProtocol::mpOnMessageReceived] Message received from base unit:\n%1."),
              gfPeerTextForLog(aMessage));
    const ClassicCoreMessage message = gfParseCoreMessage(aMessage);
    switch (message.mvKind) {
    case ClassicCoreMessage::SetPrefix:
        // The raw text goes along as well, since the reply has to carry a copy of the command.
        mfSetPrefix(message.mvPrefix, aMessage);
        break;
    case ClassicCoreMessage::GetStatus:
        mfSendStatus();
        break;
    case ClassicCoreMessage::StatusNotification:
        mfHandleStatusNotification(message);
        break;
    case ClassicCoreMessage::AddToDisplayResult:
        mfHandleAddToDisplayResult(message);
        break;
    case ClassicCoreMessage::ProjectorStatus:
        if (!message.mvProjectorStatus.isEmpty())
            emit sgProjectorStatusChanged(message.mvProjectorStatus);
        break;
    case ClassicCoreMessage::Ignored:
        break;
    }
}

// Accepts or refuses the prefix for the connections' descriptors, and answers the Base Unit in
// either case. A refusal returns before anything is stored, so an earlier prefix stays in use.
void ClassicProtocol::mfSetPrefix(const QString &aPrefix, const QString &aReceivedMessage)
{
    // Measured in UTF-8 bytes, not characters: 4096 ASCII characters just fit, while 2000
    // characters of three bytes each make 6000 bytes and are refused.
    const int bytes = aPrefix.toUtf8().size();
    if (bytes > cMaximumPrefixBytes) {
        mpLogList(cWarning,
                  QStringLiteral("Refused the connection prefix of %1 bytes from the base unit: at most %2 "
                                 "bytes fit the connections' descriptors."),
                  {bytes, cMaximumPrefixBytes});
        mfSendExecutedReply(aReceivedMessage, false);
        return;
    }
    if (aPrefix.contains(QLatin1Char(':'))) {
        mpLog(cWarning,
              QStringLiteral("Refused the connection prefix <<%1>> from the base unit: over the Button a "
                             "descriptor with ':' is taken for an address and not sent."),
              gfPeerTextForLog(aPrefix, cLoggedPrefixCharacters));
        mfSendExecutedReply(aReceivedMessage, false);
        return;
    }
    mvConnectionPrefix = aPrefix;
    // The client gets the prefix before the sharing server gets the client, so that the server's
    // connections start out with the right one. After a full clean the server has no client at all
    // until this message arrives.
    if (mvPrefixedClient)
        mvPrefixedClient->mpSetPrefix(aPrefix);
    if (mvScreenGrabber) {
        mpLog(cDebug,
              QStringLiteral(
                  "[ClassicProtocol::mpOnMessageReceived] Setting connection client for screen grabber!"),
              QVariant());
        mvScreenGrabber->mpSetConnectionClient(mvPrefixedClient);
    }
    emit sgConnectionIDChanged(aPrefix);
    emit sgUpdateState();
    // Sent last, so the Base Unit hears of success only when the prefix is in use here.
    mfSendExecutedReply(aReceivedMessage, true);
}

// Compares the notification with the stored values and signals versions and room name only when
// they change, whereas the on-display state is signalled every time. On the first notification of
// a session these signals come before sgBaseUnitConnected, so the owner already has the details
// when it learns of the connection.
void ClassicProtocol::mfHandleStatusNotification(const ClassicCoreMessage &aStatus)
{
    mfUpdateVersion(
        mvBaseUnitVersion, aStatus.mvBaseUnitVersionNumber, &Protocol::sgBaseUnitVersionNumberChanged,
        QStringLiteral("[ClassicProtocol::mpOnMessageReceived] Received version number of base unit: %1."));
    mfUpdateVersion(
        mvClientSoftwareVersionOnBaseUnit, aStatus.mvVersionOfClientSoftwareOnBaseUnit,
        &Protocol::sgVersionOfClientSoftwareOnBaseUnitChanged,
        QStringLiteral("[ClassicProtocol::mpOnMessageReceived] Received version number of client software "
                       "on base unit: %1."));
    mfUpdateVersion(
        mvButtonFirmwareVersionOnBaseUnit, aStatus.mvVersionOfButtonFirmwareOnBaseUnit,
        &Protocol::sgVersionOfButtonFirmwareOnBaseUnitChanged,
        QStringLiteral("[ClassicProtocol::mpOnMessageReceived] Received version number of button firmware "
                       "on base unit: %1."));
    if (aStatus.mvSupportsH264 != mvBaseUnitSupportsH264) {
        mvBaseUnitSupportsH264 = aStatus.mvSupportsH264;
        mpLog(cDebug, QStringLiteral("[ClassicProtocol::mpOnMessageReceived] Base unit supports H264: %1."),
              mvBaseUnitSupportsH264 ? QStringLiteral("yes") : QStringLiteral("no"));
        // The codec depends on this support. With the default choice of H264, the first
        // notification that reports support moves the sharing server from hybrid to H264.
        mfUpdateScreenGrabberState();
    }
    if (aStatus.mvSupportsGracefulReconnection != mvBaseUnitSupportsGracefulReconnection) {
        mvBaseUnitSupportsGracefulReconnection = aStatus.mvSupportsGracefulReconnection;
        mpLog(
            cDebug,
            mvBaseUnitSupportsGracefulReconnection
                ? QStringLiteral(
                      "[ClassicProtocol::mpOnMessageReceived] Base unit supports graceful reconnection.")
                : QStringLiteral("[ClassicProtocol::mpOnMessageReceived] Base unit does not support graceful "
                                 "reconnection."),
            QVariant());
    }
    mvBaseUnitInLowMemoryMode = aStatus.mvLowMemoryMode;
    if (aStatus.mvMeetingRoomName != mvMeetingRoomName) {
        mvMeetingRoomName = aStatus.mvMeetingRoomName;
        emit sgMeetingRoomNameChanged(mvMeetingRoomName);
    }
    if (aStatus.mvOnDisplay)
        emit sgIsOnDisplay();
    else
        emit sgIsNotOnDisplay();
    // True only for the first notification of a session. After a graceful reconnection the flag is
    // still set, so the sharing server, which was never stopped, is not started again.
    if (!mvBaseunitConnectionEstablished) {
        mpLog(cDebug,
              QStringLiteral(
                  "[ClassicProtocol::mpOnMessageReceived] Received first status notification from base "
                  "unit."),
              QVariant());
        mvBaseunitConnectionEstablished = true;
        mvScreenGrabber->mpStart();
        mfSendStatus();
        mpUpdateConnectionState();
    } else {
        emit sgUpdateState();
    }
}

// Fields start out empty, so an empty version in the first notification counts as unchanged and
// gives no signal. The field is passed by reference and updated before the signal is emitted.
void ClassicProtocol::mfUpdateVersion(QString &aStored, const QString &aReceived,
                                      void (Protocol::*aSignal)(QString), const QString &aLogFormat)
{
    if (aReceived == aStored)
        return;
    aStored = aReceived;
    emit(this->*aSignal)(aStored);
    mpLog(cDebug, aLogFormat, gfPeerTextForLog(aStored));
}

// Turns the answer to mpAddToDisplay into signals. On a refusal the reason for the user goes out
// before the state change.
void ClassicProtocol::mfHandleAddToDisplayResult(const ClassicCoreMessage &aResult)
{
    if (aResult.mvExecuted) {
        emit sgIsOnDisplay();
        return;
    }
    emit sgUserMessage(refusalText(aResult.mvError), QStringLiteral("cannotshare"), 0);
    emit sgIsNotOnDisplay();
}

// ---- Sessions of the sharing server and the audio connection

void ClassicProtocol::mpOnNumberOfConnectionsChanged(int aNumberOfConnections)
{
    mpLog(cDebug, QStringLiteral("Number of connections for screen grabber has changed to %1."),
          aNumberOfConnections);
    mvHasScreenGrabberConnections = aNumberOfConnections > 0;
    // Closed whatever the new number is, because an open audio connection is bound to one session
    // that may be gone. The update below opens it again for the current first session if sharing
    // and audio are both on and a session is left: going from 1 to 2 reopens it, going to 0 leaves
    // it closed.
    mpCloseAudioConnection();
    mfUpdateScreenGrabberState();
    mpUpdateConnectionState();
    emit sgUpdateState();
}

void ClassicProtocol::mpOnRemoteSessionIDChanged()
{
    // The open audio connection was made with the earlier session ID.
    mpCloseAudioConnection();
    mpLog(cDebug, QStringLiteral("Remote session ID has changed to <<%1>>."),
          gfPeerTextForLog(mfGetFirstRemoteSessionID()));
    emit sgUpdateState();
}

QString ClassicProtocol::mfGetFirstRemoteSessionID()
{
    const QStringList sessions = mvScreenGrabber->mpGetRemoteSessionIDs();
    return sessions.isEmpty() ? QString() : sessions.first();
}

// Opens the Button's audio for the first session of the sharing server. Does nothing without a
// Button or when it is already open, so it can be called on every state update.
void ClassicProtocol::mpOpenAudioConnection()
{
    if (mvAudioConnectionOpen || !mvControlConnection)
        return;
    mpLog(cDebug, QStringLiteral("[ClassicProtocol::mpOpenAudioConnection] Opening audio connection."),
          QVariant());
    const QString session = mfGetFirstRemoteSessionID();
    // No session to name yet. mvAudioConnectionOpen stays false, so a later state update tries
    // again.
    if (session.isEmpty()) {
        mpCloseAudioConnection();
        return;
    }
    // Both values are filled in by a single call on purpose: a prefix that happens to contain a
    // percent sign and a digit is then not taken for a placeholder. Prefix abc and session 7 give
    // a descriptor that starts with abc/ and has 7 as its sessionID.
    mvControlConnection->mpOpenAudio(
        QStringLiteral("%1/<AudioConnection sessionID=\"%2\">").arg(mvConnectionPrefix, session));
    mvAudioConnectionOpen = true;
}

void ClassicProtocol::mpCloseAudioConnection()
{
    if (!mvAudioConnectionOpen)
        return;
    mpLog(cDebug, QStringLiteral("[ClassicProtocol::mpCloseAudioConnection] Closing audio connection."),
          QVariant());
    if (mvControlConnection)
        mvControlConnection->mpCloseAudio();
    mvAudioConnectionOpen = false;
}

// ---- Media operations

void ClassicProtocol::mfUpdateScreenGrabberState()
{
    // Applies all stored media fields at once, so the operations below only change a field and
    // call this. The hybrid codec stands in for the chosen one until the Base Unit reports H264
    // support.
    mvScreenGrabber->mpSetCodecType(mvBaseUnitSupportsH264 ? mvCodecType : TVKCodecTypeHybrid);
    mvScreenGrabber->mpSetOffersAudio(false);
    mvScreenGrabber->mpSetEncoderSettings(mvEncoderSettings);
    // A one-time request: the flag is cleared before it is carried out, so later updates do not
    // repeat the backup.
    if (mvBackupCompositionRequested) {
        mvBackupCompositionRequested = false;
        mvScreenGrabber->mpBackupComposition();
    }
    if (mvScreenGrabberRunning) {
        mvScreenGrabber->mpSetMaximumFrameRate(mvFrameRate);
        // Also lifts a pause set earlier, when sharing was off and the Base Unit was low on
        // memory.
        mvScreenGrabber->mpSetPaused(false);
        // Audio needs a session to attach to. Without one the wish stays in mvAudioEnabled and is
        // acted on when the number of connections changes.
        if (mvHasScreenGrabberConnections) {
            if (mvAudioEnabled)
                mpOpenAudioConnection();
            else
                mpCloseAudioConnection();
        }
        return;
    }
    // The Button's audio connection belongs to sharing: without it the room would keep playing this
    // computer's sound.
    mpCloseAudioConnection();
    if (mvBaseUnitInLowMemoryMode) {
        mvScreenGrabber->mpSetPaused(true);
    } else {
        mvScreenGrabber->mpSetMaximumFrameRate(cIdleFrameRate);
        mvScreenGrabber->mpSetPaused(false);
    }
}

void ClassicProtocol::mpStartScreenGrabber(float aFrameRate, bool aAudioThroughButton)
{
    // The running flag is part of the test because mvFrameRate starts at 30 and keeps its value
    // after a stop: a start at that same rate must still take effect.
    if (mvScreenGrabberRunning && aFrameRate == mvFrameRate && aAudioThroughButton == mvAudioThroughButton)
        return;
    mvFrameRate = aFrameRate;
    mvAudioThroughButton = aAudioThroughButton;
    mvScreenGrabberRunning = true;
    mfUpdateScreenGrabberState();
}

// Ends sharing but does not stop the sharing server. It drops to the idle rate or pauses, and its
// sessions are kept for the next start.
void ClassicProtocol::mpStopScreenGrabber()
{
    if (!mvScreenGrabberRunning)
        return;
    mvScreenGrabberRunning = false;
    mfUpdateScreenGrabberState();
}

// May be called before sharing starts; the audio connection is then opened once sharing runs and a
// session exists.
void ClassicProtocol::mpStartAudio()
{
    if (mvAudioEnabled)
        return;
    mvAudioEnabled = true;
    mfUpdateScreenGrabberState();
}

void ClassicProtocol::mpStopAudio()
{
    if (!mvAudioEnabled)
        return;
    mvAudioEnabled = false;
    mfUpdateScreenGrabberState();
}

void ClassicProtocol::mpBackupComposition()
{
    mvBackupCompositionRequested = true;
    mfUpdateScreenGrabberState();
}

// The choice is remembered even while the Base Unit does not support H264, and takes effect when
// support is reported.
void ClassicProtocol::mpSetCodecType(TVKCodecType aCodecType)
{
    if (aCodecType == mvCodecType)
        return;
    mvCodecType = aCodecType;
    mfUpdateScreenGrabberState();
}

void ClassicProtocol::mpSetEncodingStatisticsLog(TVKEncoderSettings aSettings)
{
    // Kept as well as applied, because every state update hands the stored settings to the sharing
    // server again and would otherwise bring back the old ones.
    mvEncoderSettings = aSettings;
    mvScreenGrabber->mpSetEncoderSettings(aSettings);
}

// This operation and those after it pass their value straight to the sharing server and keep no
// copy here. They need no connection, only the server, which exists from construction on.
void ClassicProtocol::mpSetTimestampProvider(TVKTimestampProvider *aProvider)
{
    mvScreenGrabber->mpSetTimestampProvider(aProvider);
}

void ClassicProtocol::mpSetMaximumFrameRate(unsigned int aFrameRate)
{
    mvScreenGrabber->mpSetMaximumFrameRate(static_cast<float>(aFrameRate));
}

void ClassicProtocol::mpSetMaximumCPULoad(unsigned int aPercent)
{
    mvScreenGrabber->mpSetMaximumCPULoad(aPercent);
}

void ClassicProtocol::mpSetVideoJPEGQuality(unsigned int aQuality)
{
    mvScreenGrabber->mpSetVideoJPEGQuality(static_cast<int>(aQuality));
}

void ClassicProtocol::mpSetMaximumResolution(QSize aResolution)
{
    mvScreenGrabber->mpSetMaximumResolution(aResolution.width(), aResolution.height());
}

void ClassicProtocol::mpSetFrameRateControlEnabled(bool aEnabled)
{
    mvScreenGrabber->mpSetFrameRateControlEnabled(aEnabled);
}

void ClassicProtocol::mpSetAVSyncTestEnabled(bool aEnabled)
{
    mvScreenGrabber->mpSetAVSyncTestEnabled(aEnabled);
}

void ClassicProtocol::mpSetCapturingEngineType(TVKCapturingEngineType aEngineType)
{
    mvScreenGrabber->mpSetCapturingEngineType(aEngineType);
}

void ClassicProtocol::mpSetSenderSideScalingEnabled(bool aEnabled)
{
    mvScreenGrabber->mpSetSenderSideScalingEnabled(aEnabled);
}

void ClassicProtocol::mpBitrateChangeRequest(float aTarget)
{
    mvScreenGrabber->mpBitrateChangeRequest(aTarget);
}
