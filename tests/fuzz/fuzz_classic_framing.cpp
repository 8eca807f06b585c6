// Bytes from a Base Unit through the classic framings. The first byte picks the reader, bits 0-1:
//   0 admin blocks: a 4-byte big-endian length, then the payload (the admin channel's text)
//   1 data blocks: a 4-byte big-endian length and a type byte, then the payload
//   2 and 3 core messages: a 2-byte big-endian length, then UTF-8 text, through the message stream;
//     with 3 the stream starts listening only after the first arrival, so it begins with bytes that
//     are already waiting
// Core messages take at most four longest messages of the input: the stream hands on one message
// per pass of the event loop, so a long input of tiny messages would measure the loop, not the reader.
// Bits 2-5 set the arrival sizes. A framing error ends the input, as it ends the connection. Every
// block handed on must fit the bytes that arrived and the reader's cap.
#include "TVKAbstractConnection.h"
#include "TVKConnection.h"
#include "TVKConnectionDelegate.h"
#include "TVKMessageStream.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// An in-memory stream connection whose reads take from the front without moving the rest, so that a
// long input read in small pieces stays linear.
class FuzzDevice : public TVKAbstractConnection
{
public:
    void arrive(const char *bytes, qint64 length)
    {
        mvBytes.append(bytes, int(length));
        emit sgReadyRead();
    }
    qint64 unread() const { return mvBytes.size() - mvOffset; }

    qint64 mpWriteData(const char *, qint64 length) override { return length; }
    qint64 mpWriteData(const QByteArray &data) override { return data.size(); }
    qint64 mpBytesAvailable() override { return unread(); }
    qint64 mpBytesToWrite() override { return 0; }
    QByteArray mpRead(qint64 maxLength) override
    {
        const qint64 n = std::clamp<qint64>(maxLength, 0, unread());
        const QByteArray out = mvBytes.mid(int(mvOffset), int(n));
        mvOffset += n;
        return out;
    }
    qint64 mpRead(char *data, qint64 maxLength) override
    {
        const qint64 n = mpPeek(data, maxLength);
        mvOffset += n;
        return n;
    }
    qint64 mpPeek(char *data, qint64 maxLength) override
    {
        const qint64 n = std::clamp<qint64>(maxLength, 0, unread());
        if (n > 0)
            std::memcpy(data, mvBytes.constData() + mvOffset, size_t(n));
        return n;
    }
    QByteArray mpReadAll() override { return mpRead(unread()); }
    bool mpFlush() override { return true; }
    bool mpIsConnected() override { return true; }
    void mpConnect() override {}
    void mpDisconnect() override {}
    QString mpGetPeerAddress() override { return QStringLiteral("fuzz"); }

private:
    QByteArray mvBytes;
    qint64 mvOffset = 0;
};

struct Receiver : TVKConnectionDelegate
{
    void mpHandleConnected(TVKConnection *) override {}
    void mpHandleDisconnected(TVKConnection *) override { failed = true; }
    void mpHandleError(TVKConnection *, const QString &) override { failed = true; }
    void mpHandleDataBlockReceived(TVKConnection *, QByteArray &block, quint8 type) override
    {
        if (block.isEmpty() || quint32(block.size()) > TVKConnection::cMaxBlockBytes)
            __builtin_trap();
        taken += block.size();
        // The admin channel reads its blocks as text up to the first zero byte.
        const int zero = block.indexOf('\0');
        const QString text = QString::fromUtf8(block.constData(), zero >= 0 ? zero : block.size());
        sum = sum + uint32_t(text.size()) + type;
    }

    bool failed = false;
    qint64 taken = 0;
    volatile uint32_t sum = 0;
};

// Feeds the bytes in arrivals of pseudo-random size; each takes at least a sixteenth of what is left.
template <typename AfterArrival>
void feed(FuzzDevice &device, uint8_t control, const char *bytes, size_t size, const bool &failed,
          AfterArrival afterArrival)
{
    const uint32_t maxChunk = 1u << ((control >> 2) & 0x0f);
    uint32_t state = control;
    size_t at = 0;
    while (at < size && !failed) {
        state = state * 1103515245u + 12345u;
        const size_t left = size - at;
        const size_t n = std::min(std::max<size_t>(1 + (state >> 8) % maxChunk, left / 16), left);
        device.arrive(bytes + at, qint64(n));
        at += n;
        afterArrival();
    }
}

void fuzzBlocks(uint8_t control, const char *bytes, size_t size)
{
    FuzzDevice device;
    Receiver receiver;
    const bool typed = control & 1;
    TVKConnection connection(&device, &receiver, QStringLiteral("fuzz"), typed);
    feed(device, control, bytes, size, receiver.failed, [] {});
    if (receiver.taken > qint64(size))
        __builtin_trap();
}

void fuzzMessages(uint8_t control, const char *bytes, size_t size)
{
    FuzzDevice device;
    auto *stream = new TVKMessageStream(&device); // a child of the device
    const bool startLate = control & 1;
    bool failed = false;
    qint64 taken = 0;
    QObject::connect(stream, &TVKMessageStream::sgErrorEncountered, stream, [&] { failed = true; });
    QObject::connect(stream, &TVKMessageStream::sgMessageReceived, stream,
                     [&](const QString &text) { taken += text.toUtf8().size(); });
    if (!startLate)
        stream->mpStartListening(false);
    // What the stream left for later passes of its own is taken before the next arrival.
    bool started = !startLate;
    feed(device, control, bytes, size, failed, [&] {
        if (!started) {
            started = true;
            stream->mpStartListening(false);
        }
        qint64 before = -1;
        while (!failed && device.unread() != before) {
            before = device.unread();
            QCoreApplication::sendPostedEvents();
        }
    });
    // Text read as UTF-8 and written back can be at most three bytes for every byte received.
    if (taken > 3 * qint64(size))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_classic_framing";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv); // the timers and queued passes need it
    if (size == 0)
        return 0;
    const auto *bytes = reinterpret_cast<const char *>(data) + 1;
    constexpr size_t coreBytes = 4 * (2 + TVKMessageStream::cMaxMessageBytes);
    if (data[0] & 2)
        fuzzMessages(data[0], bytes, std::min(size - 1, coreBytes));
    else
        fuzzBlocks(data[0], bytes, size - 1);
    return 0;
}
