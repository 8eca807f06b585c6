// Feeds one received report into the report layer and a multiplexing layer with a reliable and a
// datagram channel, then composes a report so acknowledgements and resends run on what arrived.
#include "CBlockBuffer.h"
#include "MultiplexingLayer.h"
#include "ReportLayer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 4096 + 5)
        return 0;
    CBlockCircularBuffer streamIn(8192, "in"), streamOut(8192, "out");
    CBlockBufferList datagramsIn(4 * 4096, "in", 4096), datagramsOut(4 * 4096, "out", 4096);
    MultiplexingLayer mux;
    mux.addChannel(1, &streamIn, &streamOut, 1);
    mux.addChannelUDP(2, &datagramsIn, &datagramsOut, 1);
    streamOut.write("outgoing stream bytes", 21);
    datagramsOut.write("outgoing datagram", 17);

    ReportLayer layer;
    layer.init(uint16_t(size), 4096, &mux, nullptr);
    std::vector<char> report(data, data + size);
    bool isReset = false;
    uint64_t time = 0;
    layer.processPacket(report.data(), uint16_t(size), isReset, time);
    // A second pass sees the state the first left behind (ids expected, acknowledgements due).
    layer.processPacket(report.data(), uint16_t(size), isReset, time);

    std::vector<char> out(4096);
    uint32_t fresh = 0, resent = 0;
    layer.composeDataReport(out.data(), fresh, resent, 0);
    return 0;
}
