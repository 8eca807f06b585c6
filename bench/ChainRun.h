#pragma once

// The classic capture chain alone (own X11 capture, H.264, CPU load 1.0) delivering to the tests'
// server stand-in, for the capture benchmarks: frames per second, CPU seconds per frame with the X
// server's share, capture-to-server latency and the mean coded frame size.

#include "BenchDesktop.h"
#include "GrabberFixtures.h"
#include "TVKH264Codec.h"
#include "TVKTimestampProvider.h"
#include "TestServer.h"

#include <QElapsedTimer>
#include <QList>

namespace bench {

struct ChainRun
{
    double fps = 0;
    double cpuPerFrame = 0;
    double serverCpuPerFrame = 0; // the X server's part of cpuPerFrame
    QList<int> latencies;
    double meanFrameBytes = 0;
};

// Records the frames the chain delivers, how long each took from capture to here and their size.
class ChainServer : public TestServer
{
public:
    explicit ChainServer(TVKTimestampProvider *clock) : mvClockSource(clock) {}
    QList<int> latencies;
    int delivered = 0;
    qint64 bytes = 0;

    void mpOnVideoDataAvailable(TVKScreenGrabberDataWrapper aData) override
    {
        auto *item = static_cast<TVKScreenGrabberData *>(aData.mpGetData());
        latencies.append(int(mvClockSource->mpGetTimestamp() - item->mvTimestamp));
        bytes += item->mvPayload.size();
        ++delivered;
    }

private:
    TVKTimestampProvider *mvClockSource;
};

// Two rounds of the screen grabber's pools of 20 items.
constexpr int kChainWarmUpFrames = 40;

// Runs the chain at the rate (0: as fast as it goes) for the seconds, after a warm-up.
inline ChainRun runChain(float rate, pid_t xServer, int width, int height, int seconds)
{
    TVKTimerTimestampProvider timer;
    TVKTimestampProxy clock(&timer);
    TVKH264Codec codec;
    ChainServer bench(&clock);
    bench.mvCodecType = 2;
    bench.mvCodec = &codec;
    bench.mvMaxLoad = 100;
    bench.mvFrameRate = rate;
    bench.setRegion(QRect(0, 0, width, height));
    ProbedGrabberThread thread(&bench, &clock, nullptr);
    thread.mpResume();
    // Warm up: the encoder opens on the first frame, and each pooled frame item and picture gets its
    // memory on its first use; the grabber's pools hold up to 20 of each, taken in turn.
    thread.mpStart(false);
    QElapsedTimer warm;
    warm.start();
    while (bench.delivered < kChainWarmUpFrames && warm.elapsed() < 10000)
        waitForEvents(50);
    bench.latencies.clear();
    const int before = bench.delivered;
    const qint64 bytesBefore = bench.bytes;
    const double cpu = selfCpuSeconds();
    const double serverCpu = processCpuSeconds(xServer);
    QElapsedTimer elapsed;
    elapsed.start();
    waitForEvents(seconds * 1000);
    const int frames = bench.delivered - before;
    const double wall = elapsed.elapsed() / 1000.0;
    const double serverUsed = processCpuSeconds(xServer) - serverCpu;
    const double used = selfCpuSeconds() - cpu + serverUsed;
    ChainRun result;
    result.fps = frames / wall;
    result.cpuPerFrame = frames ? used / frames : 0;
    result.serverCpuPerFrame = frames ? serverUsed / frames : 0;
    result.meanFrameBytes = frames ? double(bench.bytes - bytesBefore) / frames : 0;
    result.latencies = bench.latencies;
    thread.mpStop();
    return result;
}

} // namespace bench
