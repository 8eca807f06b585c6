#pragma once

// The Button control protocol's byte format, apart from any connection: messages are
// {type (1 byte), body length (4 bytes, big-endian), body}, back to back in the stream.

#include "ConfigCommand.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace ButtonControlCodec {

// The message types. Some numbers serve both directions: a request and the Button's answer to it.
enum MessageType : uint8_t
{
    // Button events.
    kButtonReleased = 1,
    kButtonPressed = 2,
    // Tunnelled network connections.
    kNetworkConnectionChange = 8,
    kNetworkConnectionState = 9,
    kNetworkConnectionToHost = 39,
    kNetworkConnectionWithTransport = 44,
    // Commands and configuration.
    kButtonUpdateAck = 10,
    kSetConfigListAck = 11,
    kConfigList = 12,
    kUnsupportedCommand = 13,
    kParameter = 14, // set-parameter request, and the answer to a parameter request
    kRequestParameter = 15,
    kCommandOutput = 17,
    kFileTransferAck = 18,
    kOpenAudio = 19,
    kCloseAudio = 20,
    kSetLed = 21,
    kPairingAck = 25,
    kCloseMessage = 36,
    kRfTest = 37,
    kRemoveOldIsoAck = 38,
    kRfBandwidthTest = 40,
    kButtonUpdateFeedback = 48,
    kTestScriptOutput = 49,
    kFix80211RateAck = 57,
    // Device information.
    kManufacturerInfo = 24,
    kSerialNumber = 26,
    kSetSerialAck = 27,
    kMacAddress = 28,
    kVersionNumber = 29,
    kPairingLock = 41,
    kBaseIp = 42,
    kErrorStatus = 43,
    // Time synchronisation and audio.
    kTimestampSync = 32,
    kAudioStopped = 33,
    kAudioStarted = 34,
    kCaptureAudioSettings = 50,
    kAudioGrabbing = 54,
    // Keys, signatures, certificate.
    kKeyInstall = 45,
    kSignSequence = 46,
    kCertificate = 47,
    kSignHmacSequence = 51,
    kDiagnostic = 52,
    kSessionVerificationKey = 53,
};

// A body larger than this cannot be a control message: the buffer holding it is dropped.
constexpr qint64 kMaxBody = 1 << 20;

struct Message
{
    uint8_t type = 0;
    QByteArray body;
};

// Takes every whole message off the front of buffer and leaves an incomplete one for the next
// read. Bodies shorter than their type needs are logged and dropped; a length over kMaxBody is
// logged and empties the buffer.
QList<Message> takeMessages(QByteArray &buffer);
// The smallest body a message of this type is read with; for a key-install answer it depends on the
// body's first byte.
int minimumBodySize(uint8_t type, const QByteArray &body);

QByteArray frame(uint8_t type, const QByteArray &body = QByteArray());

// Requests.
QByteArray networkConnectionChange(gChannelID channel, bool open);  // kNetworkConnectionChange
QByteArray configListRequest(const QStringList &keys);              // kConfigList
QByteArray setParameter(const QString &name, const QString &value); // kParameter
QByteArray requestParameter(const QString &name);                   // kRequestParameter
QByteArray setLed(uint8_t led, bool on, bool blinking);             // kSetLed
QList<QByteArray> ledsForMode(int mode, bool blinking);             // two kSetLed, or nothing
QByteArray audioGrabbing(gChannelID channel, bool on);              // kAudioGrabbing
// kNetworkConnectionToHost and kNetworkConnectionWithTransport: "host:port" with a dotted IPv4
// host (anything else gives 0.0.0.0); nothing without a host and a port.
std::optional<QByteArray> networkConnectionToHost(gChannelID channel, bool open, const QString &address);
std::optional<QByteArray> networkConnectionWithTransport(gChannelID channel, bool open,
                                                         const QString &address, bool datagram,
                                                         uint8_t option);

// Answers.
// Latin-1 with every line feed and NUL removed.
QString text(const QByteArray &bytes);
struct ConfigList
{
    bool ack = false;
    QList<ConfigCommand> entries;
};
// Answer kConfigList: an entry that does not fit ends the list.
ConfigList decodeConfigList(const QByteArray &body);
// Answer kParameter (exactly 192 bytes): name and value, each up to its first NUL, trimmed.
std::optional<ConfigCommand> decodeParameter(const QByteArray &body);

// Collects a chunked answer (certificate, diagnostic): sub-type 0 restarts (its data begins
// with an unused 16-bit size), 1 appends, 3 completes; others are ignored.
class ChunkCollector
{
public:
    // Answers true with the collected bytes when a transfer completes. A transfer that grows past
    // kMaxBody is dropped with one warning; the next first chunk (sub-type 0) starts clean.
    bool take(uint8_t subType, const QByteArray &data, QByteArray *completed);

private:
    QByteArray mvCollected;
    bool mvOverflowed = false;
};

} // namespace ButtonControlCodec
