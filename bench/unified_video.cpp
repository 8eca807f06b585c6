// The unified client's video road against ffmpeg on one 1920x1080 Xvfb whose picture changes 30 times
// a second, each picture stamped with its CLOCK_MONOTONIC milliseconds as a bar of 32 cells, brought up
// to date every millisecond. Ours: the grabber thread (stream 1920x1088, 8 rows of padding, fixed keys)
// through a network connection client to the test Base Unit's media end on loopback, which decrypts
// every frame and acknowledges it at once. The peer: ffmpeg's x11grab with libx264 (ultrafast,
// zerolatency, intra refresh, access unit delimiters) writing H.264 to a TCP sink of ours. Both
// capturers are pinned to cores 0 and 1, the receiving ends run on the other cores. The X server's CPU
// time counts on each side, less what it spends drawing the moving picture, measured while nothing
// captures: that share is the same whoever captures and would only blur the comparison.
// Both streams are decoded afterwards; latency = arrival - the decoded picture's stamp, so from the
// grab to the arrival (within a millisecond), whenever the grab falls between two pictures.
// Prints fps, latency p50/p95 and CPU per frame for engine type 1 (unlimited and at 30 fps), type 2
// and ffmpeg (unlimited and at 30 fps), and the ratios, as medians of rounds in which the runs take
// turns. Ours runs at 30 fps through the pipeline's own flow control: the media end acknowledges 30
// frames a second, and a frame is grabbed again only once acknowledged. Targets: type 1 max fps >= 2x
// ffmpeg's, CPU per frame <= 0.6x ffmpeg's at 30 fps and latency p95 at 30 fps <= 0.8x ffmpeg's;
// type 2 >= 0.95x its 25 fps cap, latency p95 <= 1.0x ffmpeg's.
#include "MediaEnd.h"
#include "Statistics.h"
#include "TVKDesktop.h"
#include "TVKNetworkConnectionClient.h"
#include "TVKTimestampProvider.h"
#include "Targets.h"
#include "UPScreenGrabberThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

// Last: it brings in Xlib, whose macros clash with Qt headers included after it.
#include "BenchDesktop.h"

using namespace bench;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kSeconds = 10;
constexpr int kMoverPeriodMs = 33;
constexpr int kEngineCap = 25;
// Two rounds of the pipeline's ten frames.
constexpr int kWarmUpFrames = 20;
constexpr int kRounds = 5;
constexpr int kIdleMs = 2000;
const char kEncryptionFill = '\x11';
const char kAuthenticationFill = '\x22';

// Leads the Base Unit's media port to the media end's loopback port.
class MediaPortClient : public TVKNetworkConnectionClient
{
public:
    explicit MediaPortClient(quint16 port) : mvPort(port) {}
    TVKAbstractConnection *mpAddConnection(const QString &descriptor, const QString &address) override
    {
        if (!address.endsWith(QStringLiteral(":6545")))
            return nullptr;
        return TVKNetworkConnectionClient::mpAddConnection(descriptor,
                                                           QStringLiteral("127.0.0.1:%1").arg(mvPort));
    }

private:
    quint16 mvPort;
};

// The receiving ends, on a thread of their own off the measured cores. Runs call in with blocking
// queued calls, so what a call leaves behind is visible to the caller when it returns.
class Receiver : public QObject
{
public:
    // A fresh media end dumping to the file; its port.
    quint16 openMediaEnd(const QString &dump, double ackRate)
    {
        close();
        mvMedia = std::make_unique<MediaEnd>(std::string(32, kEncryptionFill),
                                             std::string(16, kAuthenticationFill));
        mvMedia->setAckRate(ackRate);
        mvMedia->listen();
        mvMedia->dumpTo(dump);
        connect(mvMedia.get(), &MediaEnd::videoReceived, this, [this] {
            const quint32 now = monotonicMs();
            while (mvArrivals.size() < mvMedia->videoCount())
                mvArrivals.append(now);
            mvCount = mvArrivals.size();
        });
        return mvMedia->port();
    }
    // A fresh sink writing the file; its port.
    quint16 openSink(const QString &file)
    {
        close();
        mvSink = std::make_unique<StreamSink>(file, &mvArrivals);
        return mvSink->port();
    }
    // Ends the receiving end; its faults (media end only).
    QStringList close()
    {
        QStringList faults;
        if (mvMedia)
            faults = mvMedia->faults();
        if (mvSink && mvSink->connections() != 1)
            faults << QStringLiteral("%1 connections to the sink").arg(mvSink->connections());
        mvMedia.reset();
        mvSink.reset();
        mvCount = mvArrivals.size();
        return faults;
    }
    void reset()
    {
        mvArrivals.clear();
        mvCount = 0;
    }
    void refreshCount() { mvCount = mvArrivals.size(); }

    QList<quint32> mvArrivals;
    std::atomic<int> mvCount{0};

private:
    std::unique_ptr<MediaEnd> mvMedia;
    std::unique_ptr<StreamSink> mvSink;
};

using ReceiverThread = PeerThread<Receiver>;

struct Result
{
    double fps = 0;
    double cpuPerFrame = 0;
    QList<int> latencies;
    double idleServer = 0; // the X server's CPU seconds a second for the moving picture, taken off
    int unreadStamps = 0;
    QStringList faults;
};

// The latencies of arrivals [from, to) against the stamps of the decoded pictures.
void addLatencies(Result &result, const QList<quint32> &arrivals, int from, int to, const QString &file)
{
    const QList<quint32> stamps = decodedStamps(file);
    for (int i = from; i < qMin(to, qMin(stamps.size(), arrivals.size())); ++i) {
        const int latency = int(arrivals.at(i) - stamps.at(i));
        // A picture the decoder could not finish yet (intra refresh) carries no readable stamp.
        if (latency < 0 || latency > 10000)
            ++result.unreadStamps;
        else
            result.latencies.append(latency);
    }
    if (stamps.size() < to)
        result.faults << QStringLiteral("%1 pictures decoded of %2").arg(stamps.size()).arg(to);
}

// Waits in the event loop until the receiver has counted this many arrivals, or the time is up.
void waitForArrivals(ReceiverThread &receiver, int count, int milliseconds)
{
    QElapsedTimer waited;
    waited.start();
    while (receiver.peer().mvCount < count && waited.elapsed() < milliseconds)
        waitForEvents(50);
}

// The X server's CPU seconds a second while nothing captures: what drawing the moving picture costs it,
// taken right before each run, as it moves with the load on the machine.
double idleServerShare(const BenchDesktop &desktop)
{
    const double before = desktop.serverCpuSeconds();
    QElapsedTimer idle;
    idle.start();
    waitForEvents(kIdleMs);
    return (desktop.serverCpuSeconds() - before) / (idle.elapsed() / 1000.0);
}

// ackRate: acknowledgements a second, 0 for each frame at once.
Result runOurs(ReceiverThread &receiver, const BenchDesktop &desktop, int engineType, double ackRate,
               const QString &dump)
{
    const double idleServer = idleServerShare(desktop);
    receiver.call([](Receiver &r) { return r.reset(), 0; });
    const quint16 port = receiver.call([&](Receiver &r) { return r.openMediaEnd(dump, ackRate); });
    MediaPortClient client(port);
    TVKTimerTimestampProvider clock;
    Result result;
    result.idleServer = idleServer;
    {
        UPScreenGrabberThread grabber(&clock);
        UPScreenGrabberParameters parameters;
        parameters.captureRect = QRect(0, 0, kWidth, kHeight);
        parameters.capturedDisplayId = TVKDesktop::mpGetDesktopConfig().capturedId;
        parameters.preferredStream = UPStreamDescription{1920, 1088, 0, 8};
        parameters.actualStream = parameters.preferredStream;
        parameters.maximumCpuLoad = 100;
        parameters.capturingEngineType = engineType;
        parameters.encryptionKey = QString::fromLatin1(QByteArray(32, kEncryptionFill).toBase64());
        parameters.authenticationKey = QString::fromLatin1(QByteArray(16, kAuthenticationFill).toBase64());
        grabber.setTcpStreamingParameters(QStringLiteral("127.0.0.1"), &client);
        grabber.setDescriptor(QStringLiteral("bench/1/1/video"));
        // The engine type counts when the pipeline is built: the parameters go first.
        grabber.setScreenGrabberParameters(parameters);
        grabber.start();
        grabber.resume();

        // Warm up: the encoder opens on the first frame, and each pooled frame's pictures get their
        // memory on its first grab.
        waitForArrivals(receiver, kWarmUpFrames, 30000);
        receiver.call([](Receiver &r) { return r.refreshCount(), 0; });
        const int before = receiver.peer().mvCount;
        const double cpu = selfCpuSeconds() - receiver.cpuSeconds() + desktop.serverCpuSeconds();
        QElapsedTimer elapsed;
        elapsed.start();
        waitForEvents(kSeconds * 1000);
        receiver.call([](Receiver &r) { return r.refreshCount(), 0; });
        const int after = receiver.peer().mvCount;
        const double seconds = elapsed.elapsed() / 1000.0;
        const double used = selfCpuSeconds() - receiver.cpuSeconds() + desktop.serverCpuSeconds() - cpu -
                            idleServer * seconds;
        const int frames = after - before;
        result.fps = frames / seconds;
        result.cpuPerFrame = frames ? used / frames : 0;
        result.latencies.clear();
        // Leaving the scope stops the pipeline and joins its threads.
        grabber.pause();
        receiver.call([](Receiver &r) { return r.refreshCount(), 0; });
        result.faults = receiver.call([](Receiver &r) { return r.close(); });
        const QList<quint32> arrivals = receiver.call([](Receiver &r) { return r.mvArrivals; });
        addLatencies(result, arrivals, before, after, dump);
    }
    return result;
}

Result runFfmpeg(ReceiverThread &receiver, const BenchDesktop &desktop, bool unlimited, const QString &file)
{
    const double idleServer = idleServerShare(desktop);
    receiver.call([](Receiver &r) { return r.reset(), 0; });
    const quint16 port = receiver.call([&](Receiver &r) { return r.openSink(file); });
    QStringList arguments = ffmpegX11Grab(desktop.display(), kWidth, kHeight, unlimited ? 0 : 30, kSeconds,
                                          x264Options(6000, QStringLiteral(":aud=1")));
    arguments << "-f"
              << "h264" << QStringLiteral("tcp://127.0.0.1:%1").arg(port);
    const double serverCpu = desktop.serverCpuSeconds();
    const ProgramRun run = runProgram(arguments);
    const double cpu = run.cpuSeconds + desktop.serverCpuSeconds() - serverCpu - idleServer * run.wallSeconds;
    const QStringList sinkFaults = receiver.call([](Receiver &r) { return r.close(); });
    const QList<quint32> arrivals = receiver.call([](Receiver &r) { return r.mvArrivals; });
    Result result;
    result.idleServer = idleServer;
    result.faults = sinkFaults;
    if (!run.started || arrivals.isEmpty()) {
        result.faults << QStringLiteral("ffmpeg: %1").arg(QString::fromLocal8Bit(run.errors.right(300)));
        return result;
    }
    const int frames = arrivals.size();
    // ffmpeg's wall time includes its start; the capture itself lasts kSeconds.
    result.fps = frames / double(qMin<double>(run.wallSeconds, kSeconds));
    result.cpuPerFrame = cpu / frames;
    addLatencies(result, arrivals, 0, frames, file);
    return result;
}

void printRow(const char *name, const Result &r)
{
    std::printf("  %-22s %6.1f fps   latency p50 %4d ms  p95 %4d ms   CPU %.4f s/frame (X server %.3f s/s "
                "left out)",
                name, r.fps, percentile(r.latencies, 0.5), percentile(r.latencies, 0.95), r.cpuPerFrame,
                r.idleServer);
    if (r.unreadStamps)
        std::printf("   (%d frames without a readable stamp)", r.unreadStamps);
    std::printf("\n");
    for (const QString &fault : r.faults)
        std::printf("    fault: %s\n", qPrintable(fault));
}

} // namespace

int main(int argc, char **argv)
{
    const int mover = BenchDesktop::runMoverIfAsked(argc, argv);
    if (mover != -1)
        return mover;

    BenchDesktop desktop;
    if (!desktop.start(argv[0], kWidth, kHeight, kMoverPeriodMs, true))
        return 1;
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    // LUMI_BENCH_KEEP=1 keeps the streams for a look afterwards.
    if (qEnvironmentVariableIsSet("LUMI_BENCH_KEEP")) {
        folder.setAutoRemove(false);
        std::printf("streams in %s\n", qPrintable(folder.path()));
    }

    ReceiverThread receiver;
    receiver.begin();
    pinToFirstTwoCores();

    // "ours <engine type> <acknowledgements a second>" or "ffmpeg <rate>": one side alone (0: unlimited),
    // for profiling.
    if (argc == 4 && qstrcmp(argv[1], "ours") == 0) {
        printRow("ours", runOurs(receiver, desktop, std::atoi(argv[2]), std::atof(argv[3]),
                                 folder.filePath(QStringLiteral("ours.h264"))));
        desktop.finish();
    }
    if (argc == 3 && qstrcmp(argv[1], "ffmpeg") == 0) {
        const bool unlimited = std::atoi(argv[2]) == 0;
        printRow("ffmpeg",
                 runFfmpeg(receiver, desktop, unlimited, folder.filePath(QStringLiteral("ff.h264"))));
        desktop.finish();
    }

    std::printf(
        "unified video, 1920x1080 -> 1920x1088 H.264, encrypted, %d s per run, X server CPU counted on "
        "both sides less what it spends on the moving picture meanwhile\n",
        kSeconds);
    std::printf("  (ours at 30 fps: the media end acknowledges 30 frames a second; type 2 runs at the "
                "engine's cap)\n");
    // One run's figure moves with whatever else the machine does at that moment, for either side: the
    // runs take turns over a few rounds and the medians of the rounds' ratios are compared.
    std::vector<double> maxFps, cpu, type2Rate, type1Latency, type2Latency;
    for (int round = 1; round <= kRounds; ++round) {
        auto file = [&](const char *name) {
            return folder.filePath(QStringLiteral("%1-%2.h264").arg(name).arg(round));
        };
        // The two runs a ratio compares follow each other, so a slower spell of the machine more
        // likely falls on both.
        const Result type1 = runOurs(receiver, desktop, 1, 0, file("type1"));
        const Result ffmpegMax = runFfmpeg(receiver, desktop, true, file("ffmax"));
        const Result type1At30 = runOurs(receiver, desktop, 1, 30, file("type1at30"));
        const Result ffmpeg30 = runFfmpeg(receiver, desktop, false, file("ff30"));
        const Result type2 = runOurs(receiver, desktop, 2, 0, file("type2"));
        std::printf(" round %d\n", round);
        printRow("ours, type 1", type1);
        printRow("ours, type 1 at 30 fps", type1At30);
        printRow("ours, type 2", type2);
        printRow("ffmpeg, unlimited", ffmpegMax);
        printRow("ffmpeg, at 30 fps", ffmpeg30);
        std::fflush(stdout);
        maxFps.push_back(ratio(type1.fps, ffmpegMax.fps));
        cpu.push_back(ratio(type1At30.cpuPerFrame, ffmpeg30.cpuPerFrame));
        type2Rate.push_back(type2.fps / kEngineCap);
        const int ffmpegP95 = percentile(ffmpeg30.latencies, 0.95);
        type1Latency.push_back(ratio(percentile(type1At30.latencies, 0.95), ffmpegP95));
        type2Latency.push_back(ratio(percentile(type2.latencies, 0.95), ffmpegP95));
    }
    std::printf(" medians of %d rounds (rounds' lowest-highest)\n", kRounds);
    Targets targets;
    targets.check(median(maxFps) >= 2.0,
                  "  type 1 max fps / ffmpeg's:        %.2fx (target >= 2x; %.2f-%.2f)", median(maxFps),
                  smallest(maxFps), largest(maxFps));
    targets.check(median(cpu) > 0 && median(cpu) <= 0.6,
                  "  type 1 CPU per frame / ffmpeg's at 30: %.2fx (target <= 0.6x; %.2f-%.2f)", median(cpu),
                  smallest(cpu), largest(cpu));
    targets.check(median(type2Rate) >= 0.95,
                  "  type 2 fps / its %d fps cap:      %.2fx (target >= 0.95x; %.2f-%.2f)", kEngineCap,
                  median(type2Rate), smallest(type2Rate), largest(type2Rate));
    targets.check(median(type1Latency) > 0 && median(type1Latency) <= 0.8,
                  "  type 1 latency p95 at 30 / ffmpeg's at 30: %.2fx (target <= 0.8x; %.2f-%.2f)",
                  median(type1Latency), smallest(type1Latency), largest(type1Latency));
    targets.check(median(type2Latency) > 0 && median(type2Latency) <= 1.0,
                  "  type 2 latency p95 / ffmpeg's at 30: %.2fx (target <= 1.0x; %.2f-%.2f)",
                  median(type2Latency), smallest(type2Latency), largest(type2Latency));
    desktop.finish(targets.finish());
}
