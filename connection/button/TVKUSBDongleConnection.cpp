/*
 * Translates between the Button's control messages and Qt signals. Received bytes pass through the
 * secure link first when secure mode is on, then gather in one plain buffer from which whole
 * messages are cut and offered to a chain of handlers until one accepts. Requests are framed by
 * the codec and leave through mpWriteData(), which chooses between the secure link and the raw
 * channel. Clock synchronisation runs across several messages and is tied together by
 * mvResyncPending and the TimestampSync instance.
 */
#include "TVKUSBDongleConnection.h"

#include "ICLoggerModel.h"
#include "MarkerFile.h"
#include "PeerText.h"
#include "TVKUSBTunnelOwner.h"
#include "TimestampSync.h"

#include <QFile>

using namespace ButtonControlCodec;

// Only the start of the file counts and case matters: "TRUE" followed by a newline passes, "true"
// and "TRU" do not. A file that cannot be opened is logged at debug level only, an empty one as an
// error.
bool gfReadAuthFlagFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        gfLog(gLogDebug, QStringLiteral("Failed to open file %1, error %2\n").arg(path, file.errorString()));
        return false;
    }
    const QByteArray head = file.read(127);
    if (head.isEmpty()) {
        gfLog(gLogError,
              QStringLiteral("Failed to read output %1, error %2\n").arg(path, file.errorString()));
        return false;
    }
    return head.size() >= 4 && head.startsWith("TRUE");
}

namespace {

// Reads four bytes from at on, highest first: 00 01 51 80 gives 86400. The casts to uint8_t come
// before widening because a char of 0x80 or more may be negative and would fill the upper bits
// with ones.
uint32_t read32(const QByteArray &body, int at)
{
    return uint32_t(uint8_t(body[at])) << 24 | uint32_t(uint8_t(body[at + 1])) << 16 |
           uint32_t(uint8_t(body[at + 2])) << 8 | uint32_t(uint8_t(body[at + 3]));
}

bool firstByteSet(const QByteArray &body)
{
    return !body.isEmpty() && body[0] != 0;
}

// An empty body gives 0, so callers cannot tell it from a real zero byte.
uint8_t first(const QByteArray &body)
{
    return body.isEmpty() ? 0 : uint8_t(body[0]);
}

} // namespace

// The collector is one static object for the whole process, so all connections share it and a
// half-gathered certificate outlives the connection that began it. Diagnostics have their own,
// which keeps chunks of the two kinds apart.
ChunkCollector &TVKUSBDongleConnection::certificateCollector()
{
    static ChunkCollector collector;
    return collector;
}

ChunkCollector &TVKUSBDongleConnection::diagnosticCollector()
{
    static ChunkCollector collector;
    return collector;
}

TVKUSBDongleConnection::TVKUSBDongleConnection(TVKUSBTunnelOwner *client, CBlockCircularBuffer *input,
                                               CBlockCircularBuffer *output, const QString &name,
                                               bool secureMode, const QString &rootCertificatePath,
                                               const QString &privateCertificatePath)
    : TVKUSBConnection(client, input, output, name, name), mvRootCertificatePath(rootCertificatePath),
      mvPrivateCertificatePath(privateCertificatePath)
{
    // Queued signal connections look argument types up by name, so the typedef names used in the
    // signals are registered too. Without this, such a connection could not deliver them to
    // another thread.
    qRegisterMetaType<gTime>("gTime");
    qRegisterMetaType<gChannelID>("gChannelID");
    qRegisterMetaType<gu8>("gu8");
    qRegisterMetaType<gu32>("gu32");
    qRegisterMetaType<ConfigCommand>("ConfigCommand");
    qRegisterMetaType<QList<ConfigCommand>>("QList<ConfigCommand>");
    // The link writes through mfWritePlain() and not mpWriteData(), which in secure mode would
    // hand the bytes straight back to the link. Decrypted bytes join the plain path at
    // mpParseDongleMessages(). The hooks capture this, which holds because the link is owned by
    // this object and dies with it.
    mvSecureLink = std::make_unique<SecureControlLink>(
        mvRootCertificatePath, mvPrivateCertificatePath,
        SecureControlLink::Hooks{
            [this](const char *data, qint64 length) { return mfWritePlain(data, length); },
            [this](const QByteArray &plain) { mpParseDongleMessages(plain); },
            [this] { emit sgAuthenticated(); }, [this] { emit sgAuthenticationFailed(); }});
    // The marker file can only switch secure mode on, never off: when the argument is already true
    // the file is not even read.
    mvSecureMode =
        secureMode || gfReadAuthFlagFile(QString::fromStdString(gfMarkerFilePath(kAuthFlagMarker)));
    connect(this, &TVKIODevice::sgReadyRead, this, &TVKUSBDongleConnection::mpOnDongleConnectionReadyRead);
    // Time-sync answers are stamped when they are parsed: a 10 ms poll would skew the estimate of
    // the Button's clock by up to 5 ms. The control channel carries little, so a short poll is cheap.
    mpSetInputPause(1000);
}

TVKUSBDongleConnection::~TVKUSBDongleConnection()
{
    // The secure session is shut down while the transfer still runs, since bytes written after
    // mpStopTransfer() would no longer be moved.
    if (mvSecureMode && mvState == Connected && mfIsEstablished())
        mvSecureLink->mpAuthShutdown();
    // The movers call into this object: they end before any part of it is destroyed.
    mpStopTransfer();
}

void TVKUSBDongleConnection::mpConnect()
{
    // Raised around both calls below, so that whatever they write goes out plain. In secure mode
    // mpWriteData() would otherwise pass the descriptor to the secure link before a session
    // exists.
    mvSendingDescriptor = true;
    TVKUSBConnection::mpConnect();
    // The control channel needs no network answer from the Button.
    if (mvState != Connected)
        mpHandleNetworkOn();
    mvSendingDescriptor = false;
}

// Ends only the secure session. The base class is not called, so in plain mode this does nothing
// and the channel stays as it is.
void TVKUSBDongleConnection::mpDisconnect()
{
    if (mvSecureMode && mpIsAuthenticated())
        mvSecureLink->mpAuthShutdown();
}

qint64 TVKUSBDongleConnection::mpWriteData(const char *data, qint64 length)
{
    if (!mvSecureMode || mvSendingDescriptor)
        return mfWritePlain(data, length);
    return mvSecureLink->mpWriteControl(data, length);
}

qint64 TVKUSBDongleConnection::mpWriteData(const QByteArray &data)
{
    return mpWriteData(data.constData(), data.size());
}

bool TVKUSBDongleConnection::mpStartAuthentication()
{
    // The return value says only that the attempt was begun; the outcome arrives later as
    // sgAuthenticated or sgAuthenticationFailed.
    mvSecureLink->mpAuthStart();
    return true;
}

bool TVKUSBDongleConnection::mpIsAuthenticated()
{
    // In plain mode there is nothing to prove, so being connected is enough.
    return mvState == Connected && (!mvSecureMode || mfIsEstablished());
}

bool TVKUSBDongleConnection::mpIsAuthenticationSupported()
{
    // The answer latches: once this product id has been seen it stays false, even if the client is
    // gone later. Without a client the current value is returned, which starts out as true.
    if (mpClient && mpClient->mpGetProductId() == QLatin1String("0x0070"))
        mvAuthenticationSupported = false;
    return mvAuthenticationSupported;
}

void TVKUSBDongleConnection::mpSetLEDs(int mode, bool blinking)
{
    for (const QByteArray &message : ledsForMode(mode, blinking))
        mfSend(message);
}

void TVKUSBDongleConnection::mpRequestConfigList(const QStringList &keys)
{
    mfSend(configListRequest(keys));
}

void TVKUSBDongleConnection::mpSetParameter(const QString &name, const QString &value)
{
    mfSend(setParameter(name, value));
}

void TVKUSBDongleConnection::mpRequestParameter(const QString &name)
{
    mfSend(requestParameter(name));
}

void TVKUSBDongleConnection::mpOpenAudio(const QString &text)
{
    gfLog(gLogDebug, QStringLiteral("Opening audio connection on dongle: %1").arg(gfPeerTextForLog(text)));
    mfSend(frame(kOpenAudio, text.toLatin1()));
}

void TVKUSBDongleConnection::mpCloseAudio()
{
    gfLog(gLogDebug, QStringLiteral("Closing audio connection on dongle"));
    mfSend(frame(kCloseAudio));
}

void TVKUSBDongleConnection::mpSendSetLED(quint8 led, bool on, bool blinking)
{
    mfSend(setLed(led, on, blinking));
}

void TVKUSBDongleConnection::mpSendCommand(quint8 type)
{
    mfSend(frame(type));
}

void TVKUSBDongleConnection::mpSendTimestampSync()
{
    TimestampSync *sync = TimestampSync::mpGetInstance();
    // A sync that is still running is dropped and a new one tried once. The pending mark is set
    // before that second try, so even if it fails and nothing is sent, the next sync answer to
    // arrive declares the clock valid.
    if (!sync->mpTryStartSync()) {
        gfLog(gLogWarn, QStringLiteral("TimestampSync is busy. Did not send time sync message"));
        sync->mpResetSync(true);
        mvResyncPending = true;
        if (!sync->mpTryStartSync())
            return;
    }
    // QByteArray copies the bytes here, so the frame does not depend on the buffer inside
    // TimestampSync.
    mfSend(frame(kTimestampSync, QByteArray(sync->mpGetNextSyncMessage(), int(TimestampSync::kMessageSize))));
}

void TVKUSBDongleConnection::mpSendCloseMessage()
{
    mfSend(frame(kCloseMessage));
}

void TVKUSBDongleConnection::mpRequestSignSequence(const QByteArray &bytes)
{
    mfSend(frame(kSignSequence, bytes));
}

void TVKUSBDongleConnection::mpRequestCertificate()
{
    mfSend(frame(kCertificate));
}

void TVKUSBDongleConnection::mpRequestSignHMACSequence(const QByteArray &bytes)
{
    mfSend(frame(kSignHmacSequence, bytes));
}

void TVKUSBDongleConnection::mpRequestSessionVerificationKey(const QByteArray &bytes)
{
    mfSend(frame(kSessionVerificationKey, bytes));
}

void TVKUSBDongleConnection::mpRequestAudioGrabbing(gChannelID channel, bool on)
{
    gfLog(gLogDebug, QStringLiteral("Requesting audio grabbing:  <<%1 -> %2>>").arg(channel).arg(on));
    mfSend(audioGrabbing(channel, on));
}

void TVKUSBDongleConnection::mpOnDongleConnectionReadyRead()
{
    const QByteArray bytes = mpReadAll();
    if (!bytes.isEmpty())
        mfTakeReceived(bytes);
}

void TVKUSBDongleConnection::mfTakeReceived(const QByteArray &bytes)
{
    if (mvSecureMode)
        mvSecureLink->mpTakeReceived(bytes);
    else
        mpParseDongleMessages(bytes);
}

void TVKUSBDongleConnection::mpParseDongleMessages(const QByteArray &plain)
{
    // The buffer outlives the call because a read can end in the middle of a message: the first
    // part waits here and the message is handled when a later read completes it. Bytes must
    // therefore be appended in the order they arrived.
    mvPlainReceived.append(plain);
    for (const Message &message : takeMessages(mvPlainReceived)) {
        gfLog(gLogDebug,
              QStringLiteral("TVKUSBDongleConnection::mpParseDongleMessages - type %1").arg(message.type));
        mfHandleMessage(message.type, message.body);
    }
}

void TVKUSBDongleConnection::mfHandleMessage(uint8_t type, const QByteArray &body)
{
    // The first handler to answer true ends the chain. Handlers also answer true for a known type
    // with a malformed body, which keeps such messages away from the generic signal below; that
    // one is for types no handler knows.
    if (mfHandleButtonEvent(type, body) || mfHandleNetworkAnswer(type, body) ||
        mfHandleCommandAnswer(type, body) || mfHandleDeviceInformation(type, body) ||
        mfHandleTimeAndAudio(type, body) || mfHandleSecurityAnswer(type, body))
        return;
    gfLog(gLogDebug,
          QStringLiteral("TVKUSBDongleConnection::mpParseDongleMessages - command %1 seen \n").arg(type));
    emit sgCtrlCmdReceived(type, body);
}

bool TVKUSBDongleConnection::mfHandleButtonEvent(uint8_t type, const QByteArray &body)
{
    if (type != kButtonReleased && type != kButtonPressed)
        return false;
    // An event without a full time stamp is still delivered, with time 0 and no log line. A body
    // of 00 00 03 E8 gives time 1000, and bytes after the fourth are ignored.
    const bool timed = body.size() >= 4;
    const gTime time = timed ? read32(body, 0) : 0;
    if (type == kButtonReleased) {
        if (timed)
            gfLog(gLogDebug, QStringLiteral("!!!!!!!!!!!!!!! emit(sgButtonReleased(%1))").arg(time));
        emit sgButtonReleased(time);
    } else {
        if (timed)
            gfLog(gLogDebug, QStringLiteral("!!!!!!!!!!!!!!! emit(sgButtonPressed(%1))").arg(time));
        emit sgButtonPressed(time);
    }
    return true;
}

bool TVKUSBDongleConnection::mfHandleNetworkAnswer(uint8_t type, const QByteArray &body)
{
    const uint8_t b0 = first(body);
    switch (type) {
    case kNetworkConnectionState:
        // Exactly two bytes, channel and state: 01 00 reports channel 1 as off, and any state
        // other than 0 as on.
        if (body.size() != 2) {
            gfLog(gLogDebug, QStringLiteral("breaking1 - cmdSize: %1\n").arg(body.size()));
            return true;
        }
        gfLog(gLogDebug, QStringLiteral("Received network connection change from dongle:  <<%1 -> %2>>")
                             .arg(uint8_t(body[0]))
                             .arg(uint8_t(body[1])));
        if (body[1] != 0)
            emit sgNetworkOn(gChannelID(body[0]));
        else
            emit sgNetworkOff(gChannelID(body[0]));
        return true;
    case kUnsupportedCommand:
        gfLog(gLogDebug,
              QStringLiteral("TVKUSBDongleConnection::mpParseDongleMessages - command %1 is not supported by "
                             "current Button")
                  .arg(b0));
        emit sgGetUnSupportedCmd(b0);
        // A Button that does not know the base IP request still produces an answer, so a receiver
        // waiting for the address gets one instead of none.
        if (b0 == kBaseIp)
            emit sgGetBaseIPReceived(QStringLiteral("0.0.0.0"));
        return true;
    case kBaseIp:
        emit sgGetBaseIPReceived(QString::fromLatin1(body));
        return true;
    default:
        return false;
    }
}

bool TVKUSBDongleConnection::mfHandleCommandAnswer(uint8_t type, const QByteArray &body)
{
    const int size = body.size();
    switch (type) {
    case kButtonUpdateAck:
        emit sgCtrlCmdReturnDoButtonUpdateCmdReceived(firstByteSet(body));
        return true;
    case kSetConfigListAck:
        emit sgCtrlCmdReturnSetConfigListReceived(firstByteSet(body));
        return true;
    case kConfigList: {
        const ConfigList list = decodeConfigList(body);
        emit sgCtrlCmdReturnGetConfigListReceived(list.entries, list.ack);
        return true;
    }
    case kParameter: {
        const std::optional<ConfigCommand> parameter = decodeParameter(body);
        if (!parameter) {
            gfLog(gLogDebug, QStringLiteral("breaking2 - cmdSize:%1\n").arg(size));
            return true;
        }
        emit sgParameterValueRetreived(parameter->name, parameter->value);
        return true;
    }
    case kCommandOutput:
        // Output comes as a series of messages, and one with an empty body marks the end. The
        // bandwidth test and the test scripts below follow the same rule.
        emit sgCtrlCmdReturnExecCmdReceived(QString::fromLatin1(body), size == 0);
        return true;
    case kFileTransferAck:
        emit sgGetFileTsftACK(firstByteSet(body));
        return true;
    case kSetLed:
        emit sgCtrlCmdReturnSetLEDReceived(firstByteSet(body));
        return true;
    case kPairingAck:
        emit sgCtrlCmdSetPairingACKReceived();
        return true;
    case kRfTest:
        emit sgGetRFTestCmdResponse(first(body), body.mid(1));
        return true;
    case kRemoveOldIsoAck:
        emit sgCtrlCmdReturnRemoveOldISOCmd(firstByteSet(body));
        return true;
    case kRfBandwidthTest:
        emit sgCtrlRFBWTestCmdResponse(QString::fromLatin1(body), size == 0);
        return true;
    case kButtonUpdateFeedback:
        emit sgGetButtonUpdateFeedback(first(body));
        return true;
    case kTestScriptOutput:
        emit sgGetRunTestScriptsResponse(QString::fromLatin1(body), size == 0);
        return true;
    case kFix80211RateAck:
        emit sgSetFix802dot11RateCmdResponse(firstByteSet(body));
        return true;
    default:
        return false;
    }
}

bool TVKUSBDongleConnection::mfHandleDeviceInformation(uint8_t type, const QByteArray &body)
{
    const uint8_t b0 = first(body);
    const QByteArray rest = body.mid(1);
    switch (type) {
    case kManufacturerInfo: {
        // The first body byte picks the name and the rest is the value: 1 followed by text is
        // reported as GetMACAddress. The range test must come before the lookup. Entry 3 is null
        // and, like values above 7, produces no signal; 7 is reported with an empty value.
        static const char *const names[] = {"GetSerial",     "GetMACAddress",     "GetVersionNumber",
                                            nullptr,         "CheckDongleISO",    "GetISOVersionNumber",
                                            "GetButtonUUID", "GetUnknwonMfctInfo"};
        if (b0 <= 7 && names[b0])
            emit sgGetMfctInfoReceived(QString::fromLatin1(names[b0]), b0 == 7 ? QString() : text(rest));
        return true;
    }
    // The whole body is the value here, with no leading selector byte, yet the signal is the same
    // as for the matching manufacturer information above.
    case kSerialNumber:
        emit sgGetMfctInfoReceived(QStringLiteral("GetSerial"), text(body));
        return true;
    case kSetSerialAck:
        emit sgSetMfctInfoReceived(QStringLiteral("SetSerial"));
        return true;
    case kMacAddress:
        emit sgGetMfctInfoReceived(QStringLiteral("GetMACAddress"), text(body));
        return true;
    case kVersionNumber:
        emit sgGetMfctInfoReceived(QStringLiteral("GetVersionNumber"), text(body));
        return true;
    case kPairingLock:
        // Other sub-types are dropped without a signal but still count as handled.
        if (b0 == 0 || b0 == 1)
            emit sgPairingLockReceived(b0, text(rest));
        return true;
    case kErrorStatus:
        gfLog(
            gLogInfo,
            QStringLiteral("TVKUSBDongleConnection::mpParseDongleMessages - received error_type %1").arg(b0));
        gfLog(gLogInfo, QStringLiteral("TVKUSBDongleConnection::mpParseDongleMessages - error message %1")
                            .arg(QString::fromLatin1(rest)));
        // Only the code travels with the signal; the message text goes to the log alone.
        emit sgGetButtonErrorStatusUpdate(b0);
        return true;
    default:
        return false;
    }
}

bool TVKUSBDongleConnection::mfHandleTimeAndAudio(uint8_t type, const QByteArray &body)
{
    switch (type) {
    case kTimestampSync: {
        TimestampSync *sync = TimestampSync::mpGetInstance();
        // The answer is processed before the pending mark is looked at, so the clock is declared
        // valid only once the new sample has been taken in. Answers with no resync pending leave
        // the validity as it was.
        sync->mpProcessSyncMessage(body.constData(), uint32_t(body.size()));
        if (mvResyncPending) {
            gfLog(gLogDebug, QStringLiteral("############ TIMESTAMP RESYNCED ############"));
            mvResyncPending = false;
            sync->mpSetClockValid(true);
        }
        return true;
    }
    case kAudioStopped:
        gfLog(gLogDebug, QStringLiteral("############ AUDIO STOPPED ############"));
        // The clock stays invalid until a sync answer arrives with a resync pending, which the
        // start of audio below sets up.
        TimestampSync::mpGetInstance()->mpSetClockValid(false);
        return true;
    case kAudioStarted:
        gfLog(gLogDebug, QStringLiteral("############ AUDIO STARTED ############"));
        // Marked before the request goes out, so that its answer is the one that makes the clock
        // valid again.
        mvResyncPending = true;
        mpSendTimestampSync();
        return true;
    case kCaptureAudioSettings:
        emit sgGetCaptureAudioSettingsResponse(first(body), read32(body, 1), uint8_t(body[5]));
        return true;
    case kAudioGrabbing:
        emit sgGetAudioGrabbingResponse(first(body));
        return true;
    default:
        return false;
    }
}

bool TVKUSBDongleConnection::mfHandleSecurityAnswer(uint8_t type, const QByteArray &body)
{
    const int size = body.size();
    const uint8_t b0 = first(body);
    const QByteArray rest = body.mid(1);
    QByteArray completed;
    switch (type) {
    case kKeyInstall:
        emit sgGetKeyInstallResponse(b0 == 4 && body[1] != 0);
        return true;
    case kSignSequence:
        // A non-zero flag is logged but the answer is still passed on, so receivers must check the
        // flag before using the bytes.
        if (b0 != 0)
            gfLog(gLogError,
                  QStringLiteral(
                      "[TVKUSBDongleConnection::mpParseDongleMessages] quoltctrl_SignSequence error %1")
                      .arg(b0));
        emit sgGetSignSequenceResponse(b0, rest);
        return true;
    case kCertificate:
        gfLog(gLogDebug,
              QStringLiteral("TVKUSBDongleConnection::mpParseDongleMessages - certificate chunk of %1 bytes")
                  .arg(size));
        // The certificate arrives in pieces. The first byte steers the collector, which answers
        // true once the whole is there and puts it in completed; until then no signal goes out, so
        // receivers never see a partial certificate.
        if (certificateCollector().take(b0, rest, &completed))
            emit sgGetCertificate(completed);
        return true;
    case kSignHmacSequence:
        // The log gets the flag and the size, not the signature bytes themselves.
        gfLog(gLogDebug,
              QStringLiteral(
                  "TVKUSBDongleConnection::mpParseDongleMessages - sign HMAC answer, flag %1, %2 bytes")
                  .arg(b0)
                  .arg(size));
        emit sgGetSignHMACSequenceResponse(b0, rest);
        return true;
    case kDiagnostic:
        if (diagnosticCollector().take(b0, rest, &completed))
            emit sgGetButtonDiagnostic(completed);
        return true;
    case kSessionVerificationKey:
        emit sgGetSessionVerificationKey(b0, rest);
        return true;
    default:
        return false;
    }
}
