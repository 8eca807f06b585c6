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
// The smallest body a message of this type is read with.
int minimumBodySize(uint8_t type);

QByteArray frame(uint8_t type, const QByteArray &body = QByteArray());

// Requests.
QByteArray networkConnectionChange(gChannelID channel, bool open);  // 8
QByteArray configListRequest(const QStringList &keys);              // 12
QByteArray setParameter(const QString &name, const QString &value); // 14
QByteArray requestParameter(const QString &name);                   // 15
QByteArray setLed(uint8_t led, bool on, bool blinking);             // 21
QList<QByteArray> ledsForMode(int mode, bool blinking);             // 21, 21 or nothing
QByteArray audioGrabbing(gChannelID channel, bool on);              // 54
// 39 and 44: "host:port" with a dotted IPv4 host (anything else gives 0.0.0.0); nothing without
// a host and a port.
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
// Answer 12: an entry that does not fit ends the list.
ConfigList decodeConfigList(const QByteArray &body);
// Answer 14 (exactly 192 bytes): name and value, each up to its first NUL, trimmed.
std::optional<ConfigCommand> decodeParameter(const QByteArray &body);

// Collects a chunked answer (certificate, diagnostic): sub-type 0 restarts (its data begins
// with an unused 16-bit size), 1 appends, 3 completes; others are ignored.
class ChunkCollector
{
public:
    // Answers true with the collected bytes when a transfer completes.
    bool take(uint8_t subType, const QByteArray &data, QByteArray *completed);

private:
    QByteArray mvCollected;
};

} // namespace ButtonControlCodec
