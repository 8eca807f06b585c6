// Bytes from a peer through the packet framing into JSON-RPC messages. The first input byte chooses
// how the rest is cut into arrivals. Every refusal must be a JsonRpcException, and what the writer
// makes of an accepted message must read back as the same kind of message.
#include "DefaultPacketChannel.h"
#include "Exception.h"
#include "FakePlatform.h"
#include "JsonRpcMessage.h"
#include "MemoryChannel.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

using namespace unifiedprotocol;

namespace {

struct MessageReader : PacketChannelEventListener
{
    void packetReceived(Packet *packet) override
    {
        if (!packet->text)
            return;
        JsonRpcMessage message;
        try {
            message = JsonRpcMessage(std::string(packet->text, packet->textLength));
        } catch (const JsonRpcException &) {
            return;
        }
        std::string text;
        try {
            text = message.toString();
        } catch (const JsonRpcException &) {
            return;
        }
        // The method is not compared: the writer replaces bytes that are no UTF-8.
        if (JsonRpcMessage(text).getType() != message.getType())
            std::abort();
    }
    void connectedEvent() override {}
    void disconnectedEvent(const std::string &) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    FakePlatform platform;
    auto pair = MemoryChannel::createPair();
    std::unique_ptr<MemoryChannel> peer(pair.first);
    MemoryChannel *end = pair.second;
    DefaultPacketChannel channel(&platform, end);
    MessageReader reader;
    channel.setListener(&reader);

    end->inject(std::string(reinterpret_cast<const char *>(data) + 1, size - 1));
    // Arrivals of 1 to 2^k bytes, k from the low bits of the first byte. An input longer than 64 KiB
    // arrives in larger pieces, in no more than about 2^16 arrivals: cut into single bytes, the
    // delivery loop alone would take most of the time limit.
    const uint32_t maxChunk = 1u << (data[0] & 0x0f);
    const uint32_t minChunk = 1 + uint32_t(size >> 16);
    uint32_t state = data[0];
    while (end->pending() > 0) {
        state = state * 1103515245u + 12345u;
        end->deliver(int(minChunk + (state >> 8) % maxChunk));
        platform.advance(1);
    }
    while (platform.activeTimerCount() > 0)
        platform.advance(1);
    return 0;
}
