// Bytes from a peer into the data plane's reader. The first byte's bit 0 picks the phase, bits 1-4 the
// arrival sizes.
// Plain phase: the rest arrives as it stands.
// Encrypted phase: a valid nonce message (all counters 0) switches the stream to encryption, and the
// rest is a list of messages that the target seals under the stream's own keys, so that mutations get
// past the authentication check into decryption and the message parser. Each record is
//   control (1) | type (2, big-endian) | payload length (2, big-endian) | payload
// with a short payload taking what is left. Control bit 0 spoils the tag; bit 1 sends the rest of the
// input unsealed after the record.
// Every payload handed to the listener is read in full, so that a length beyond the frame shows. One
// stream, its platform and the buffers serve every input; each input gets a fresh channel, which resets
// the stream's framing and encryption state.
#include "CryptoPPCryptoFactory.h"
#include "DataPacketStreamClientSide.h"
#include "FakePlatform.h"
#include "MemoryChannel.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

using namespace unifiedprotocoldataplane;

namespace {

// Base64 of "0123456789abcdef0123456789ABCDEF" and "fedcba9876543210".
const char *const EncryptionKey = "MDEyMzQ1Njc4OWFiY2RlZjAxMjM0NTY3ODlBQkNERUY=";
const char *const AuthenticationKey = "ZmVkY2JhOTg3NjU0MzIxMA==";
// Base64 of "ZYXWVUTSRQPONMLKJIHGFEDCBAzyxwvu" and "tsrqponmlkjihgfe": other keys, set for a moment
// before each input.
const char *const OtherEncryptionKey = "WllYV1ZVVFNSUVBPTk1MS0pJSEdGRURDQkF6eXh3dnU=";
const char *const OtherAuthenticationKey = "dHNycXBvbm1sa2ppaGdmZQ==";
constexpr size_t TagSize = 16;
constexpr size_t RecordHeaderSize = 5;

struct TouchingListener : DataPacketStream::EventListener
{
    volatile unsigned sum = 0;
    void touch(const unsigned char *payload, uint32_t length)
    {
        for (uint32_t i = 0; i < length; ++i)
            sum = sum + payload[i];
    }
    void connectedEvent() override {}
    void disconnectedEvent(std::string) override {}
    void videoMessageEvent(const VideoMessageHeader *header, const unsigned char *payload,
                           uint32_t length) override
    {
        sum = sum + header->width;
        touch(payload, length);
    }
    void videoAckEvent(const VideoAckMessage *ack) override { sum = sum + ack->values[4]; }
    void dataMessageEvent(const DataMessageHeader *header, const unsigned char *payload,
                          uint32_t length) override
    {
        sum = sum + header->field21;
        touch(payload, length);
    }
    void statisticsEvent(int64_t, const DataPacketStatistics *) override {}
};

void appendUInt32BE(std::string &out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((value >> shift) & 0xff));
}

// The peer's side of the encrypted phase: seals messages the way the Base Unit does.
class Sealer
{
public:
    Sealer()
    {
        mCipher.setKey(EncryptionKey);
        mAuthenticator.setKey(AuthenticationKey);
    }

    void restart()
    {
        mCipher.setNonce(0);
        mAuthenticator.setNonce(0);
    }

    void append(std::string &out, uint16_t type, const uint8_t *payload, size_t length, bool spoilTag)
    {
        const size_t start = out.size();
        appendUInt32BE(out, uint32_t(2 + length + TagSize));
        out.push_back(char(type >> 8));
        out.push_back(char(type & 0xff));
        out.append(length + TagSize, '\0');
        auto *frame = reinterpret_cast<unsigned char *>(&out[start]);
        mCipher.process(payload, uint32_t(length), frame + 6);
        mAuthenticator.computeTag(frame, uint32_t(6 + length), frame + 6 + length);
        if (spoilTag)
            frame[6 + length] ^= 1;
    }

private:
    CryptoPPSalsaEncryption mCipher;
    CryptoPPVMACAuthentication mAuthenticator;
};

struct Harness
{
    Harness() : stream(&platform, nullptr)
    {
        stream.setEventListener(&listener);
        stream.setKeys(EncryptionKey, AuthenticationKey);
        bytes.reserve(1 << 16);
    }

    FakePlatform platform;
    TouchingListener listener;
    DataPacketStreamClientSide stream;
    Sealer sealer;
    std::string bytes;
    std::string chunk;
};

// The encrypted phase's byte stream: the nonce message, then the sealed records.
void buildEncrypted(Harness &h, const uint8_t *data, size_t size)
{
    appendUInt32BE(h.bytes, 2 + 33);
    h.bytes.append("\x00\x01\x01", 3);
    h.bytes.append(32, '\0');
    h.sealer.restart();
    size_t at = 0;
    while (size - at >= RecordHeaderSize) {
        const uint8_t control = data[at];
        const uint16_t type = uint16_t(data[at + 1] << 8 | data[at + 2]);
        size_t length = size_t(data[at + 3]) << 8 | data[at + 4];
        at += RecordHeaderSize;
        if (length > size - at)
            length = size - at;
        h.sealer.append(h.bytes, type, data + at, length, control & 1);
        at += length;
        if (control & 2) {
            h.bytes.append(reinterpret_cast<const char *>(data) + at, size - at);
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static Harness h;
    // Under unchanged keys the stream keeps the counter ranges of every connection, so one input's
    // work would grow with the number of inputs before it. A change of keys empties that record.
    h.stream.setKeys(OtherEncryptionKey, OtherAuthenticationKey);
    h.stream.setKeys(EncryptionKey, AuthenticationKey);
    h.bytes.clear();
    if (data[0] & 1)
        buildEncrypted(h, data + 1, size - 1);
    else
        h.bytes.assign(reinterpret_cast<const char *>(data) + 1, size - 1);

    auto pair = MemoryChannel::createPair();
    std::unique_ptr<MemoryChannel> peer(pair.second);
    MemoryChannel *end = pair.first;
    h.stream.setChannel(end);

    // Each chunk is put in flight on its own, so the work stays linear in the input's size. A chunk
    // takes at least a sixteenth of what is left: frames still split at every kind of offset, but a
    // long input no longer arrives a byte at a time.
    const uint32_t maxChunk = 1u << ((data[0] >> 1) & 0x0f);
    uint32_t state = data[0];
    size_t at = 0;
    while (at < h.bytes.size() && end->isOpen()) {
        state = state * 1103515245u + 12345u;
        const size_t left = h.bytes.size() - at;
        const size_t n = std::min(std::max<size_t>(1 + (state >> 8) % maxChunk, left / 16), left);
        h.chunk.assign(h.bytes, at, n);
        at += n;
        end->inject(h.chunk);
        end->deliver();
        h.platform.advance(1);
    }
    h.stream.setChannel(nullptr);
    // What one input allocated is freed within it, so libFuzzer sees no growth to check for leaks.
    h.platform.clearLog();
    return 0;
}
