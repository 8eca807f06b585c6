// The classic capture chain (own X11 capture, H.264, CPU load 1.0) against ffmpeg's x11grab with
// libx264 on one 1920x1080 Xvfb showing moving content. Both capturers are pinned to cores 0 and 1;
// the X server's CPU time counts on each side. Prints max fps (rate 0 against -framerate 1000),
// CPU seconds per delivered frame at 30 fps, our capture-to-server latency and the ratios.
// Targets: max fps >= 2x ffmpeg's, CPU per frame <= 0.6x ffmpeg's, latency p95 <= 50 ms.
#include "BenchDesktop.h"
#include "ChainRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

using namespace bench;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kSeconds = 10;

// ffmpeg's runs fill only fps and CPU per frame.
using Result = ChainRun;

Result runOurs(float rate, pid_t server)
{
    return runChain(rate, server, kWidth, kHeight, kSeconds);
}

Result runFfmpeg(const QString &display, bool unlimited, pid_t server)
{
    QStringList arguments =
        ffmpegX11Grab(display, kWidth, kHeight, unlimited ? 0 : 30, kSeconds, x264Options(10000));
    arguments << "-f"
              << "null"
              << "-";
    const double serverCpu = processCpuSeconds(server);
    const ProgramRun run = runProgram(arguments);
    if (!run.started)
        return {};
    const double cpu = run.cpuSeconds + processCpuSeconds(server) - serverCpu;
    const int frames = ffmpegFrames(run.errors);
    Result result;
    // ffmpeg's wall time includes its start; the capture itself lasts kSeconds.
    result.fps = frames / double(qMin<double>(run.wallSeconds, kSeconds));
    result.cpuPerFrame = frames ? cpu / frames : 0;
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    const int mover = BenchDesktop::runMoverIfAsked(argc, argv);
    if (mover != -1)
        return mover;

    BenchDesktop desktop;
    if (!desktop.start(argv[0], kWidth, kHeight, 100, false))
        return 1;
    const QString display = desktop.display();
    QCoreApplication app(argc, argv);
    pinToFirstTwoCores();
    const pid_t server = desktop.serverPid();

    // "ours <rate>": our chain alone at that rate (0: unlimited), for profiling.
    if (argc == 3 && qstrcmp(argv[1], "ours") == 0) {
        const Result ours = runOurs(float(std::atof(argv[2])), server);
        std::printf("ours at rate %s: %.1f fps, CPU %.4f s per frame, latency p95 %d ms\n", argv[2], ours.fps,
                    ours.cpuPerFrame, percentile(ours.latencies, 0.95));
        desktop.finish();
        return 0;
    }
    const Result ours30 = runOurs(30.0f, server);
    const Result oursMax = runOurs(0.0f, server);
    const Result ffmpeg30 = runFfmpeg(display, false, server);
    const Result ffmpegMax = runFfmpeg(display, true, server);

    std::printf("capture pipeline, 1920x1080 H.264, %d s per run, X server CPU counted on both sides\n",
                kSeconds);
    std::printf("  max fps:            ours %.1f   ffmpeg %.1f   ratio %.2fx (target >= 2x)\n", oursMax.fps,
                ffmpegMax.fps, ratio(oursMax.fps, ffmpegMax.fps));
    std::printf("  at 30 fps:          ours %.1f fps  ffmpeg %.1f fps\n", ours30.fps, ffmpeg30.fps);
    std::printf("  CPU s per frame:    ours %.4f   ffmpeg %.4f   ratio %.2fx (target <= 0.6x)\n",
                ours30.cpuPerFrame, ffmpeg30.cpuPerFrame, ratio(ours30.cpuPerFrame, ffmpeg30.cpuPerFrame));
    std::printf("  latency at 30 fps:  p50 %d ms   p95 %d ms (target p95 <= 50 ms)\n",
                percentile(ours30.latencies, 0.5), percentile(ours30.latencies, 0.95));
    desktop.finish();
}
