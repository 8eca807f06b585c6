#include "ButtonControlCodec.h"

#include "ICLoggerModel.h"

#include <QtEndian>
#include <initializer_list>

namespace ButtonControlCodec {

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

void put16(QByteArray &out, uint16_t v)
{
    out.append(char(v >> 8));
    out.append(char(v));
}

QByteArray fixedField(const QString &textValue, int width)
{
    QByteArray field = textValue.toLatin1().left(width);
    field.append(QByteArray(width - field.size(), 0));
    return field;
}

uint16_t read16(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(bytes.constData()) + at);
}

// host:port as {4 address bytes, port}; a host that is not dotted IPv4 gives 0.0.0.0.
std::optional<QByteArray> addressBytes(const QString &address)
{
    const QStringList parts = address.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return std::nullopt;
    QByteArray out(4, 0);
    const QStringList octets = parts[0].split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (octets.size() == 4) {
        QByteArray dotted;
        bool valid = true;
        for (const QString &o : octets) {
            bool ok = false;
            const uint value = o.toUInt(&ok, 10);
            valid = valid && ok && value <= 255;
            dotted.append(char(value));
        }
        if (valid)
            out = dotted;
    }
    bool ok = false;
    const uint port = parts[1].toUInt(&ok, 10);
    if (!ok || port > 0xFFFF)
        return std::nullopt;
    put16(out, uint16_t(port));
    return out;
}

} // namespace

int minimumBodySize(uint8_t type, const QByteArray &body)
{
    switch (type) {
    case kNetworkConnectionState:
        return 2;
    case kConfigList:
        return 3;
    case kParameter:
        return 192;
    case kKeyInstall:
        // A result byte follows a first byte of 4 only; any other first byte is the whole answer.
        return !body.isEmpty() && uint8_t(body[0]) == 4 ? 2 : 1;
    case kCaptureAudioSettings:
        return 6;
    case kButtonUpdateAck:
    case kSetConfigListAck:
    case kUnsupportedCommand:
    case kFileTransferAck:
    case kSetLed:
    case kManufacturerInfo:
    case kRfTest:
    case kRemoveOldIsoAck:
    case kPairingLock:
    case kErrorStatus:
    case kSignSequence:
    case kCertificate:
    case kButtonUpdateFeedback:
    case kSignHmacSequence:
    case kDiagnostic:
    case kSessionVerificationKey:
    case kAudioGrabbing:
    case kFix80211RateAck:
        return 1;
    default:
        return 0;
    }
}

QList<Message> takeMessages(QByteArray &buffer)
{
    QList<Message> messages;
    qint64 at = 0;
    while (buffer.size() - at > 4) {
        const uint8_t type = uint8_t(buffer[int(at)]);
        const qint64 length =
            qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(buffer.constData()) + at + 1);
        if (length > kMaxBody) {
            gfLog(gLogError,
                  QStringLiteral(
                      "[ButtonControlCodec::takeMessages] message %1 announces %2 bytes, dropping %3 "
                      "buffered bytes")
                      .arg(type)
                      .arg(length)
                      .arg(buffer.size() - at));
            buffer.clear();
            return messages;
        }
        if (buffer.size() - at < length + 5)
            break;
        Message m{type, buffer.mid(int(at + 5), int(length))};
        at += length + 5;
        if (m.body.size() < minimumBodySize(type, m.body)) {
            gfLog(gLogWarn,
                  QStringLiteral(
                      "[ButtonControlCodec::takeMessages] message %1 with %2 bytes is too short, dropped")
                      .arg(type)
                      .arg(m.body.size()));
            continue;
        }
        messages.append(m);
    }
    buffer.remove(0, int(at));
    return messages;
}

QByteArray frame(uint8_t type, const QByteArray &body)
{
    QByteArray out;
    out.reserve(body.size() + 5);
    out.append(char(type));
    out.append(char(uint32_t(body.size()) >> 24));
    out.append(char(uint32_t(body.size()) >> 16));
    out.append(char(uint32_t(body.size()) >> 8));
    out.append(char(body.size()));
    return out + body;
}

QByteArray networkConnectionChange(gChannelID channel, bool open)
{
    return frame(kNetworkConnectionChange, bytes({channel, open ? 1 : 0}));
}

QByteArray configListRequest(const QStringList &keys)
{
    QByteArray body;
    put16(body, uint16_t(keys.size()));
    for (const QString &key : keys) {
        put16(body, uint16_t(key.size()));
        body.append(key.toLatin1());
    }
    return frame(kConfigList, body);
}

QByteArray setParameter(const QString &name, const QString &value)
{
    return frame(kParameter, fixedField(name, 64) + fixedField(value, 128));
}

QByteArray requestParameter(const QString &name)
{
    return frame(kRequestParameter, fixedField(name, 64));
}

QByteArray setLed(uint8_t led, bool on, bool blinking)
{
    return frame(kSetLed, bytes({led, on ? 1 : 0, blinking ? 1 : 0}));
}

QList<QByteArray> ledsForMode(int mode, bool blinking)
{
    switch (mode) {
    case 0:
        return {setLed(1, false, false), setLed(0, false, false)};
    case 1:
        return {setLed(1, false, false), setLed(0, true, blinking)};
    case 2:
        return {setLed(0, false, false), setLed(1, true, blinking)};
    default:
        return {};
    }
}

QByteArray audioGrabbing(gChannelID channel, bool on)
{
    return frame(kAudioGrabbing, bytes({channel, on ? 1 : 0}));
}

std::optional<QByteArray> networkConnectionToHost(gChannelID channel, bool open, const QString &address)
{
    const std::optional<QByteArray> where = addressBytes(address);
    if (!where)
        return std::nullopt;
    return frame(kNetworkConnectionToHost, bytes({channel, open ? 1 : 0}) + *where);
}

std::optional<QByteArray> networkConnectionWithTransport(gChannelID channel, bool open,
                                                         const QString &address, bool datagram,
                                                         uint8_t option)
{
    const std::optional<QByteArray> where = addressBytes(address);
    if (!where)
        return std::nullopt;
    return frame(kNetworkConnectionWithTransport,
                 bytes({channel, open ? 1 : 0}) + *where + bytes({datagram ? 1 : 0, option}));
}

QString text(const QByteArray &bytes)
{
    QByteArray kept = bytes;
    kept.replace('\n', QByteArray());
    kept.replace('\0', QByteArray());
    return QString::fromLatin1(kept);
}

ConfigList decodeConfigList(const QByteArray &body)
{
    ConfigList list;
    if (body.size() < 3)
        return list;
    list.ack = body[0] != 0;
    const int count = read16(body, 1);
    int at = 3;
    for (int i = 0; i < count; ++i) {
        if (at + 2 > body.size())
            break;
        const int nameLength = read16(body, at);
        if (at + 2 + nameLength + 2 > body.size())
            break;
        const QByteArray name = body.mid(at + 2, nameLength);
        at += 2 + nameLength;
        const int valueLength = read16(body, at);
        if (at + 2 + valueLength > body.size())
            break;
        list.entries.append({QString::fromLatin1(name), QString::fromLatin1(body.mid(at + 2, valueLength))});
        at += 2 + valueLength;
    }
    return list;
}

std::optional<ConfigCommand> decodeParameter(const QByteArray &body)
{
    if (body.size() != 192)
        return std::nullopt;
    auto field = [&](int from, int width) {
        QByteArray bytes = body.mid(from, width);
        const int nul = bytes.indexOf('\0');
        return QString::fromLatin1(nul < 0 ? bytes : bytes.left(nul)).trimmed();
    };
    return ConfigCommand{field(0, 64), field(64, 128)};
}

bool ChunkCollector::take(uint8_t subType, const QByteArray &data, QByteArray *completed)
{
    switch (subType) {
    case 0:
        mvCollected.clear();
        mvOverflowed = false;
        return false;
    case 1:
        if (mvOverflowed)
            return false;
        // A transfer is one control message's worth at most; a Button sending more is faulty.
        if (mvCollected.size() + qint64(data.size()) > kMaxBody) {
            gfLog(gLogWarn, QStringLiteral("[ButtonControlCodec::ChunkCollector] transfer passes %1 bytes, "
                                           "dropping it until the next one starts")
                                .arg(kMaxBody));
            mvCollected.clear();
            mvCollected.squeeze();
            mvOverflowed = true;
            return false;
        }
        mvCollected.append(data);
        return false;
    case 3:
        if (mvOverflowed)
            return false;
        *completed = mvCollected;
        return true;
    default:
        return false;
    }
}

} // namespace ButtonControlCodec
