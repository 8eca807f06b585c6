// The classic road end to end on one 1920x1080 Xvfb with moving content: the Base Unit connection
// with the classic driver and its sharing server, H.264 at 30 fps, into the emulated classic Base
// Unit, which decrypts every block and acknowledges it at once. Runs of 10 s each: hybrid (a network
// client to the emulator), Button (tunnelled through the emulated Button, both directions paced at
// 1000 reports/s), the capture chain alone, and ffmpeg's x11grab at 30 fps with libx264 writing H.264
// to a TCP sink. The measured side is pinned to cores 0 and 1, the peers (the emulated Base Unit and
// the emulated Button) run on the other cores and their CPU time is not counted; the X server's CPU
// time counts on each side.
// Each run prints frames/s received, CPU s per frame, latency p50/p95 (the sender's clock at receipt
// minus the capture time stamp in bytes 0-3 of the frame header), the mean frame size and allowed =
// min(30, 1,572,864 B/s / mean size); the Button run also the link rate (reports sent per second x
// 4018 B). Targets: hybrid frames/s >= 0.9x allowed; hybrid CPU per frame <= 1.0x ffmpeg's; hybrid
// p50 <= 1.25x the chain's p50; Button frames/s >= 0.9x min(allowed, link / mean size); Button p50 <=
// hybrid p50 + 1.5x mean size / link.
#include "BaseUnitConnection.h"
#include "ClassicBaseUnitEmulator.h"
#include "ClassicProtocol.h"
#include "EmulatedButtonDevice.h"
#include "TimestampProvider.h"
#include "TimestampSync.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

// Last: it brings in Xlib, whose macros clash with Qt headers included after it.
#include "BenchDesktop.h"
#include "ChainRun.h"
#include "Targets.h"

using namespace bench;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kSeconds = 10;
constexpr int kWarmUpMs = 2000;
constexpr int kMoverPeriodMs = 100;
constexpr unsigned kFrameRate = 30;
constexpr double kBudgetBytesPerSecond = 1572864;
constexpr uint32_t kReportsPerSecond = 1000;
constexpr double kPayloadPerReport = 4018;

// The Base Unit's side, on the peer thread: the emulator, or the sink of ffmpeg's stream.
class Peer : public QObject
{
public:
    struct Frame
    {
        quint32 arrival;
        quint32 captured;
        int bytes;
    };

    quint16 openEmulator()
    {
        close();
        mvEmulator = std::make_unique<ClassicBaseUnitEmulator>();
        // A Base Unit that keeps up: its acknowledgements never hold the sender below the bench's rate.
        mvEmulator->setAcknowledgedFrameRate(kFrameRate);
        connect(mvEmulator.get(), &ClassicBaseUnitEmulator::dataBlockReceived, this, [this](int type) {
            if (type != 1)
                return;
            const quint32 now = mvClock.mpGetTimestamp();
            const QByteArray plain = mvEmulator->dataBlocks().last().plain;
            if (plain.size() < 4)
                return;
            mvFrames.append(Frame{now, qFromBigEndian<quint32>(plain.constData()), int(plain.size())});
            mvCount = mvFrames.size();
        });
        return mvEmulator->port();
    }
    quint16 openSink()
    {
        close();
        mvSink = std::make_unique<StreamSink>(QString(), &mvUnits);
        return mvSink->port();
    }
    void close()
    {
        mvEmulator.reset();
        mvSink.reset();
        mvFrames.clear();
        mvUnits.clear();
        mvCount = 0;
    }
    bool hasDataConnection() const { return mvEmulator && mvEmulator->hasDataConnection(); }
    qint64 sinkBytes() const { return mvSink ? mvSink->bytes() : 0; }
    QList<Frame> frames() const { return mvFrames; }

    std::atomic<int> mvCount{0};

private:
    TimestampProvider mvClock;
    std::unique_ptr<ClassicBaseUnitEmulator> mvEmulator;
    std::unique_ptr<StreamSink> mvSink;
    QList<Frame> mvFrames;
    QList<quint32> mvUnits;
};

struct Result
{
    bool ok = false;
    QString failure;
    double fps = 0;
    double cpuPerFrame = 0;
    QList<int> latencies;
    double meanFrameBytes = 0;
    double linkBytesPerSecond = 0;

    double allowed() const
    {
        return meanFrameBytes > 0 ? qMin(30.0, kBudgetBytesPerSecond / meanFrameBytes) : 0;
    }
    int p50() const { return percentile(latencies, 0.5); }
    int p95() const { return percentile(latencies, 0.95); }
};

bool waitUntil(const std::function<bool()> &condition, int milliseconds)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > milliseconds)
            return false;
        waitForEvents(20);
    }
    return true;
}

Result failed(const QString &why)
{
    Result result;
    result.failure = why;
    return result;
}

Result runClassic(PeerThread<Peer> &peer, const BenchDesktop &desktop, bool buttonMode)
{
    const quint16 port = peer.call([](Peer &p) { return p.openEmulator(); });
    auto device = std::make_unique<EmulatedButtonDevice>();
    if (buttonMode) {
        device->pipe.toButton.setPace(kReportsPerSecond);
        device->pipe.toClient.setPace(kReportsPerSecond);
    }
    buttonemu::EmulatedButton::Options options;
    options.portMap[9876] = port;
    // The Button's thread, started here, runs with the peers off the measured cores.
    keepOffFirstTwoCores();
    device->plugIn(options);
    pinToFirstTwoCores();
    device->button->setConfig("network.baseIP", "127.0.0.1");

    auto connection =
        std::make_unique<BaseUnitConnection>(false, QStringLiteral("bench"), kFrameRate, 100, false);
    bool connected = false;
    bool started = false;
    QObject::connect(connection.get(), &BaseUnitConnection::sgConnected, [&connected] { connected = true; });
    QObject::connect(connection.get(), &BaseUnitConnection::sgProtocolTypeChanged,
                     [&started](BaseUnitConnection::ProtocolType aType) {
                         started = aType == BaseUnitConnection::ProtocolClassic;
                     });
    connection->mpSetCapturingEngineType(TVKCapturingEngineTypeOwn);
    // The Button's configuration names no protocol: the classic driver, through the Button (found in a
    // sysfs tree of our own) or, in hybrid mode, over the network at the emulator's port.
    QTemporaryDir sysfs;
    if (buttonMode) {
        QDir().mkpath(sysfs.filePath(QStringLiteral("hidraw0/device")));
        QFile uevent(sysfs.filePath(QStringLiteral("hidraw0/device/uevent")));
        if (!uevent.open(QIODevice::WriteOnly) || uevent.write("HID_ID=0003:00000600:0000009F\n") < 0)
            return failed(QStringLiteral("cannot write the sysfs tree"));
        uevent.close();
        connection->mfSetButtonSearchRoot(sysfs.path());
        connection->mpCreateUSBConnectionClient();
    } else {
        connection->mpCreateHybridConnectionClient(QStringLiteral("127.0.0.1"), port);
    }
    if (!waitUntil([&] { return started; }, 10000))
        return failed(QStringLiteral("the connection did not start its driver"));
    if (!waitUntil([&] { return connected; }, 20000) ||
        !waitUntil([&] { return peer.call([](Peer &p) { return p.hasDataConnection(); }); }, 30000))
        return failed(QStringLiteral("no data connection"));

    // A short press shares the desktop.
    const uint32_t at = device->button->buttonTimeMs();
    device->button->press(at);
    waitForEvents(100);
    device->button->release(at + 100);
    if (!waitUntil([&] { return peer.peer().mvCount >= 5; }, 30000))
        return failed(QStringLiteral("no frames after the press"));
    // The connection's exchanges with the Button keep its clock estimate, but leave the clock marked
    // invalid (time stamps 0) unless a resynchronisation was pending; the latency needs it valid.
    TimestampSync::mpGetInstance()->mpSetClockValid(true);
    waitForEvents(kWarmUpMs);
    const int before = peer.peer().mvCount;
    // The emulated Button is a device of its own: like the peer, its thread is not the computer's.
    const auto ours = [&] {
        return selfCpuSeconds() - peer.cpuSeconds() - device->button->cpuSeconds() +
               desktop.serverCpuSeconds();
    };
    const double cpu = ours();
    const uint64_t reports = device->pipe.toButton.pushed();
    QElapsedTimer elapsed;
    elapsed.start();
    waitForEvents(kSeconds * 1000);
    const QList<Peer::Frame> frames = peer.call([](Peer &p) { return p.frames(); });
    const double seconds = elapsed.elapsed() / 1000.0;
    const double used = ours() - cpu;
    const double reportsPerSecond = double(device->pipe.toButton.pushed() - reports) / seconds;

    connection.reset();
    device.reset();
    peer.call([](Peer &p) { return p.close(), 0; });

    Result result;
    result.ok = true;
    const int count = frames.size() - before;
    qint64 bytes = 0;
    for (int i = before; i < frames.size(); ++i) {
        bytes += frames.at(i).bytes;
        result.latencies.append(int(frames.at(i).arrival - frames.at(i).captured));
    }
    result.fps = count / seconds;
    result.cpuPerFrame = count ? used / count : 0;
    result.meanFrameBytes = count ? double(bytes) / count : 0;
    if (buttonMode)
        result.linkBytesPerSecond = reportsPerSecond * kPayloadPerReport;
    return result;
}

Result runChainAlone(const BenchDesktop &desktop)
{
    const ChainRun run = runChain(float(kFrameRate), desktop.serverPid(), kWidth, kHeight, kSeconds);
    Result result;
    result.ok = run.fps > 0;
    result.fps = run.fps;
    result.cpuPerFrame = run.cpuPerFrame;
    result.latencies = run.latencies;
    result.meanFrameBytes = run.meanFrameBytes;
    return result;
}

Result runFfmpeg(PeerThread<Peer> &peer, const BenchDesktop &desktop)
{
    const quint16 port = peer.call([](Peer &p) { return p.openSink(); });
    QStringList arguments =
        ffmpegX11Grab(desktop.display(), kWidth, kHeight, int(kFrameRate), kSeconds, x264Options(10000));
    arguments << "-f"
              << "h264" << QStringLiteral("tcp://127.0.0.1:%1").arg(port);
    const double serverCpu = desktop.serverCpuSeconds();
    const ProgramRun run = runProgram(arguments);
    const double cpu = run.cpuSeconds + desktop.serverCpuSeconds() - serverCpu;
    const qint64 bytes = peer.call([](Peer &p) { return p.sinkBytes(); });
    peer.call([](Peer &p) { return p.close(), 0; });
    const int frames = ffmpegFrames(run.errors);
    if (!run.started || frames == 0)
        return failed(QStringLiteral("ffmpeg: %1").arg(QString::fromLocal8Bit(run.errors.right(300))));
    Result result;
    result.ok = true;
    // ffmpeg's wall time includes its start; the capture itself lasts kSeconds.
    result.fps = frames / double(qMin<double>(run.wallSeconds, kSeconds));
    result.cpuPerFrame = cpu / frames;
    result.meanFrameBytes = double(bytes) / frames;
    return result;
}

void printRow(const char *name, const Result &r)
{
    if (!r.ok) {
        std::printf("  %-12s failed: %s\n", name, qPrintable(r.failure));
        return;
    }
    std::printf("  %-12s %5.1f frames/s   CPU %.4f s/frame", name, r.fps, r.cpuPerFrame);
    if (!r.latencies.isEmpty())
        std::printf("   latency p50 %3d ms  p95 %3d ms", r.p50(), r.p95());
    std::printf("   mean frame %7.0f B   allowed %.1f fps", r.meanFrameBytes, r.allowed());
    if (r.linkBytesPerSecond > 0)
        std::printf("   link %.0f B/s", r.linkBytesPerSecond);
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    const int mover = BenchDesktop::runMoverIfAsked(argc, argv);
    if (mover != -1)
        return mover;

    BenchDesktop desktop;
    if (!desktop.start(argv[0], kWidth, kHeight, kMoverPeriodMs, false))
        return 1;
    QCoreApplication app(argc, argv);
    BaseUnitConnection::mpRegisterMetaTypes();
    ClassicProtocol::mpRegisterMaker();
    PeerThread<Peer> peer;
    peer.begin();
    pinToFirstTwoCores();

    // LUMI_BENCH_ONLY=<run> (hybrid, Button, chain, ffmpeg) runs that one alone, e.g. under a profiler.
    const QString only = QString::fromLocal8Bit(qgetenv("LUMI_BENCH_ONLY")).toLower();
    const auto wanted = [&only](const char *run) { return only.isEmpty() || only == QLatin1String(run); };
    const Result hybrid = wanted("hybrid") ? runClassic(peer, desktop, false) : failed("not run");
    const Result button = wanted("button") ? runClassic(peer, desktop, true) : failed("not run");
    const Result chain = wanted("chain") ? runChainAlone(desktop) : failed("not run");
    const Result ffmpeg = wanted("ffmpeg") ? runFfmpeg(peer, desktop) : failed("not run");

    std::printf("classic end to end, 1920x1080 H.264 at %u fps, %d s per run, acks at once, X server CPU "
                "counted on each side\n",
                kFrameRate, kSeconds);
    printRow("hybrid", hybrid);
    printRow("Button", button);
    printRow("chain alone", chain);
    printRow("ffmpeg", ffmpeg);
    const double buttonCeiling =
        button.meanFrameBytes > 0 ? qMin(button.allowed(), button.linkBytesPerSecond / button.meanFrameBytes)
                                  : 0;
    Targets targets;
    const double hybridRate = ratio(hybrid.fps, hybrid.allowed());
    targets.check(hybridRate >= 0.9, "  hybrid frames/s / allowed:              %.2fx (target >= 0.9x)",
                  hybridRate);
    const double hybridCpu = ratio(hybrid.cpuPerFrame, ffmpeg.cpuPerFrame);
    targets.check(hybridCpu > 0 && hybridCpu <= 1.0,
                  "  hybrid CPU per frame / ffmpeg's:        %.2fx (target <= 1.0x)", hybridCpu);
    const double hybridLatency = ratio(hybrid.p50(), chain.p50());
    targets.check(hybridLatency > 0 && hybridLatency <= 1.25,
                  "  hybrid p50 / chain-alone p50:           %.2fx (target <= 1.25x)", hybridLatency);
    const double buttonRate = ratio(button.fps, buttonCeiling);
    targets.check(buttonRate >= 0.9,
                  "  Button frames/s / min(allowed, link/mean): %.2fx (target >= 0.9x; ceiling %.1f fps)",
                  buttonRate, buttonCeiling);
    const double buttonLatencyLimit =
        hybrid.p50() +
        (button.linkBytesPerSecond > 0 ? 1500.0 * button.meanFrameBytes / button.linkBytesPerSecond : 0.0);
    targets.check(button.p50() >= 0 && button.p50() <= buttonLatencyLimit,
                  "  Button p50 %d ms against hybrid p50 + 1.5 x mean/link = %.0f ms (target: at most)",
                  button.p50(), buttonLatencyLimit);
    desktop.finish(targets.finish());
}
