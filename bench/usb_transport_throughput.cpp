// Throughput of one busy reliable channel from the client to the emulated Button, 4096-byte
// output and 1024-byte input reports: once unpaced (how fast the stack itself goes) and once with
// the link paced to 1000 reports per second (how much of a real link's capacity it uses).
#include "UsbLinkHarness.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kPacketPayload = 4018; // 4096 - 6 report header - 64 ack reserve - 8 packet header

struct Result
{
    double seconds;
    uint64_t bytes;
    uint64_t reports;
};

// Keeps the client's output buffer full for the given time and counts what the Button receives.
Result run(uint32_t reportsPerSecond, double seconds)
{
    UsbLinkHarness::Options options;
    options.streams = {1};
    options.bufferSize = 1 << 20;
    UsbLinkHarness link(options);
    link.pipe.toButton.setPace(reportsPerSecond);
    link.pipe.toClient.setPace(reportsPerSecond);
    link.start();
    if (!link.waitLinkUp(5000)) {
        fprintf(stderr, "link did not come up\n");
        return {1, 0, 0};
    }
    std::vector<char> chunk(65536, 'x');
    uint64_t received = 0;
    const uint64_t reportsBefore = link.clientReportsSent;
    const Clock::time_point start = Clock::now();
    const Clock::time_point end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < end) {
        CBlockCircularBuffer &out = link.clientOut(1);
        uint32_t room = std::min<uint32_t>(out.getNumBytesForWrite(), uint32_t(chunk.size()));
        if (room)
            out.write(chunk.data(), room);
        size_t got = link.button.streamRead(1).size();
        received += got;
        if (!got)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    Result r{std::chrono::duration<double>(Clock::now() - start).count(), received,
             link.clientReportsSent - reportsBefore};
    link.stop();
    return r;
}

} // namespace

int main()
{
    const Result unpaced = run(0, 3.0);
    const double unpacedRate = unpaced.bytes / unpaced.seconds;
    printf("unpaced: %.1f MiB/s (%.0f reports/s)\n", unpacedRate / 1048576.0,
           unpaced.reports / unpaced.seconds);

    const Result paced = run(1000, 5.0);
    const double pacedRate = paced.bytes / paced.seconds;
    const double reportsPerSecond = paced.reports / paced.seconds;
    const double capacity = reportsPerSecond * kPacketPayload;
    printf("paced 1000 reports/s: %.0f B/s = %.1f %% of capacity (%.1f reports/s x 4018 B)\n", pacedRate,
           100.0 * pacedRate / capacity, reportsPerSecond);
    printf("unpaced / paced capacity: %.1f x\n", unpacedRate / capacity);
    return 0;
}
