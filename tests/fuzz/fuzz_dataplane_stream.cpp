// Bytes from a peer into the data plane's reader. Bit 0 of the first byte picks the phase: plain,
// or encrypted under fixed keys after a valid nonce message; bits 1-4 pick the arrival sizes. Every
// payload handed to the listener is read in full, so that a length beyond the frame shows.
#include "DataPacketStreamClientSide.h"
#include "FakePlatform.h"
#include "MemoryChannel.h"

#include <cstdint>
#include <memory>
#include <string>

using namespace unifiedprotocoldataplane;

namespace {

// Base64 of "0123456789abcdef0123456789ABCDEF" and "fedcba9876543210".
const char *const EncryptionKey = "MDEyMzQ1Njc4OWFiY2RlZjAxMjM0NTY3ODlBQkNERUY=";
const char *const AuthenticationKey = "ZmVkY2JhOTg3NjU0MzIxMA==";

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

std::string acceptedNonce()
{
    std::string frame("\x00\x00\x00\x23\x00\x01\x01", 7);
    return frame + std::string(32, '\0');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    FakePlatform platform;
    auto pair = MemoryChannel::createPair();
    std::unique_ptr<MemoryChannel> peer(pair.second);
    MemoryChannel *end = pair.first;
    TouchingListener listener;
    DataPacketStreamClientSide stream(&platform, nullptr);
    stream.setEventListener(&listener);
    stream.setKeys(EncryptionKey, AuthenticationKey);
    stream.setChannel(end);

    if (data[0] & 1)
        end->inject(acceptedNonce());
    end->inject(std::string(reinterpret_cast<const char *>(data) + 1, size - 1));
    const uint32_t maxChunk = 1u << ((data[0] >> 1) & 0x0f);
    uint32_t state = data[0];
    while (end->pending() > 0 && end->isOpen()) {
        state = state * 1103515245u + 12345u;
        end->deliver(int(1 + (state >> 8) % maxChunk));
        platform.advance(1);
    }
    return 0;
}
