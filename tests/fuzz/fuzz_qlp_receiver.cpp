// Feeds a receiver's bytes to the QLP command connection: the first byte caps the size of each
// read (short reads), the rest is the stream the client reads, parses and answers. The same bytes
// also go through the announcement and capability record readers.
#include "CmdClient.h"
#include "QlpMemoryChannel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string stream(reinterpret_cast<const char *>(data) + 1, size - 1);

    QlpMemoryChannel channel;
    channel.setMaxChunk(data[0] % 16);
    channel.Open();
    channel.feed(stream);
    channel.endInput();
    CmdClient client;
    client.SetIOChannel(&channel);
    for (int steps = 0; steps < 10000 && client.ReceiveOne() > 0; ++steps) {
    }

    size_t offset = 0;
    DeviceCapParam cap;
    cap.Read(
        [&](void *buffer, size_t n) {
            if (n > stream.size() - offset)
                return false;
            std::memcpy(buffer, stream.data() + offset, n);
            offset += n;
            return true;
        },
        nullptr);
    DevAnnounce announce;
    std::memcpy(announce.bytes, stream.data(), std::min(stream.size(), sizeof announce.bytes));
    announce.FixUp();
    announce.Name();
    return 0;
}
