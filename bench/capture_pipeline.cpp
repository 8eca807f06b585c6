// The classic capture chain (own X11 capture, H.264, CPU load 1.0) against ffmpeg's x11grab with
// libx264 on one 1920x1080 Xvfb showing moving content. Both capturers are pinned to cores 0 and 1;
// the X server's CPU time counts on each side. Prints max fps (rate 0 against -framerate 1000),
// CPU seconds per delivered frame at 30 fps, our capture-to-server latency and the ratios, as medians of
// rounds in which the runs take turns. The encoder's own limit is the anchor of the max fps: x264 alone,
// through the chain's codec with its settings on the same two cores, coding the pictures the display
// shows, converted to I420 beforehand, in the same turns as the display shows them.
// Targets: max fps >= 2x ffmpeg's and >= 0.9x x264 alone, CPU per frame <= 0.6x ffmpeg's, latency
// p95 <= 50 ms.
#include "BenchDesktop.h"
#include "ChainRun.h"
#include "Statistics.h"
#include "TVKScreenGrabberImage.h"
#include "Targets.h"
#include "platform/PixelConversion.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace bench;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kSeconds = 10;
constexpr int kMoverPeriodMs = 100;
constexpr int kEncoderSeconds = 5;

// ffmpeg's runs fill only fps and CPU per frame.
using Result = ChainRun;

Result runOurs(float rate, pid_t server)
{
    return runChain(rate, server, kWidth, kHeight, kSeconds);
}

Result runFfmpeg(const QString &display, int frameRate, pid_t server)
{
    QStringList arguments = ffmpegX11Grab(display, kWidth, kHeight, frameRate, kSeconds, x264Options(10000));
    arguments << "-f"
              << "null"
              << "-";
    const double serverCpu = processCpuSeconds(server);
    const ProgramRun run = runProgram(arguments);
    if (!run.started)
        return {};
    const double serverUsed = processCpuSeconds(server) - serverCpu;
    const double cpu = run.cpuSeconds + serverUsed;
    const int frames = ffmpegFrames(run.errors);
    Result result;
    // ffmpeg's wall time includes its start; the capture itself lasts kSeconds.
    result.fps = frames / double(qMin<double>(run.wallSeconds, kSeconds));
    result.cpuPerFrame = frames ? cpu / frames : 0;
    result.serverCpuPerFrame = frames ? serverUsed / frames : 0;
    return result;
}

// The display's pictures (BenchDesktop's mover) in I420: the luma plane, then the two chroma planes.
std::vector<std::vector<uchar>> displayedPictures()
{
    std::vector<std::vector<uchar>> pictures;
    const size_t luma = size_t(kWidth) * kHeight;
    for (int i = 0; i < BenchDesktop::kContentFrames; ++i) {
        const QImage picture = BenchDesktop::contentFrame(kWidth, kHeight, i);
        std::vector<uchar> planes(luma + luma / 2);
        platform::convertBgraToI420(picture.constBits(), picture.bytesPerLine(), kWidth, kHeight,
                                    planes.data(), kWidth, planes.data() + luma, kWidth / 2,
                                    planes.data() + luma + luma / 4, kWidth / 2);
        pictures.push_back(std::move(planes));
    }
    return pictures;
}

// x264 alone through the chain's codec, as fast as it codes: the picture of each frame is the one the
// display shows at that moment. Frames per second.
double runEncoderAlone(const std::vector<std::vector<uchar>> &pictures)
{
    TVKH264Codec codec;
    QByteArray payload;
    codec.mpSetOutput(&payload);
    // The codec checks the picture's geometry; its pixels are not read when the planes are given.
    TVKScreenGrabberImage image(1);
    image.mpSetProperties(kWidth, kHeight, QImage::Format_RGB32);
    QElapsedTimer elapsed;
    auto codeOne = [&] {
        const size_t shown = size_t(elapsed.elapsed() / kMoverPeriodMs) % pictures.size();
        codec.mpEncodeImage(&image, kWidth, kHeight, pictures[shown].data());
        codec.mpEndFrame();
    };
    elapsed.start();
    // Warm up: the encoder opens on the first frame.
    for (int i = 0; i < 3; ++i)
        codeOne();
    elapsed.restart();
    int frames = 0;
    while (elapsed.elapsed() < kEncoderSeconds * 1000) {
        codeOne();
        ++frames;
    }
    return frames / (elapsed.elapsed() / 1000.0);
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
    const QString display = desktop.display();
    // A GUI application: the display's pictures are drawn with fonts for the encoder-alone run.
    QGuiApplication app(argc, argv);
    pinToFirstTwoCores();
    const pid_t server = desktop.serverPid();

    // "ours <rate>" or "ffmpeg <rate>": one side alone at that rate (0: unlimited), for profiling.
    if (argc == 3 && (qstrcmp(argv[1], "ours") == 0 || qstrcmp(argv[1], "ffmpeg") == 0)) {
        const float rate = float(std::atof(argv[2]));
        const Result run =
            qstrcmp(argv[1], "ours") == 0 ? runOurs(rate, server) : runFfmpeg(display, int(rate), server);
        std::printf(
            "%s at rate %s: %.1f fps, CPU %.4f s per frame (X server %.4f), latency p95 %d ms, %.0f bytes "
            "per frame\n",
            argv[1], argv[2], run.fps, run.cpuPerFrame, run.serverCpuPerFrame,
            percentile(run.latencies, 0.95), run.meanFrameBytes);
        desktop.finish();
        return 0;
    }
    // "alone": x264 alone for one run, for profiling.
    if (argc == 2 && qstrcmp(argv[1], "alone") == 0) {
        std::printf("x264 alone on I420: %.1f fps\n", runEncoderAlone(displayedPictures()));
        desktop.finish();
        return 0;
    }
    // The runs take turns over a few rounds and the medians are compared: one run's figure moves with
    // whatever else the machine does at that moment, for either side.
    constexpr int kRounds = 5;
    const std::vector<std::vector<uchar>> pictures = displayedPictures();
    std::vector<double> oursMaxFps, ffmpegMaxFps, ours30Cpu, ffmpeg30Cpu, fpsRatios, cpuRatios;
    std::vector<double> encoderFps, encoderRatios;
    QList<int> latencies;
    double ours30Fps = 0, ffmpeg30Fps = 0;
    for (int round = 0; round < kRounds; ++round) {
        // The two runs of each ratio follow each other, so that a slower spell of the machine falls on
        // both rather than on one: x264 alone and ours unlimited, ours and ffmpeg unlimited, ours and
        // ffmpeg at 30 fps.
        encoderFps.push_back(runEncoderAlone(pictures));
        const Result oursMax = runOurs(0.0f, server);
        const Result ffmpegMax = runFfmpeg(display, 0, server);
        const Result ours30 = runOurs(30.0f, server);
        const Result ffmpeg30 = runFfmpeg(display, 30, server);
        encoderRatios.push_back(ratio(oursMax.fps, encoderFps.back()));
        oursMaxFps.push_back(oursMax.fps);
        ffmpegMaxFps.push_back(ffmpegMax.fps);
        ours30Cpu.push_back(ours30.cpuPerFrame);
        ffmpeg30Cpu.push_back(ffmpeg30.cpuPerFrame);
        fpsRatios.push_back(ratio(oursMax.fps, ffmpegMax.fps));
        cpuRatios.push_back(ratio(ours30.cpuPerFrame, ffmpeg30.cpuPerFrame));
        latencies += ours30.latencies;
        ours30Fps += ours30.fps / kRounds;
        ffmpeg30Fps += ffmpeg30.fps / kRounds;
        std::printf("  round %d: max fps ours %.1f ffmpeg %.1f (%.2fx), CPU s per frame at 30 fps ours %.4f "
                    "(X server %.4f) ffmpeg %.4f (X server %.4f) (%.2fx), x264 alone %.1f fps (%.2fx)\n",
                    round + 1, oursMax.fps, ffmpegMax.fps, fpsRatios.back(), ours30.cpuPerFrame,
                    ours30.serverCpuPerFrame, ffmpeg30.cpuPerFrame, ffmpeg30.serverCpuPerFrame,
                    cpuRatios.back(), encoderFps.back(), encoderRatios.back());
        std::fflush(stdout);
    }

    std::printf("capture pipeline, 1920x1080 H.264, %d s per run, X server CPU counted on both sides, "
                "medians of %d rounds\n",
                kSeconds, kRounds);
    Targets targets;
    targets.check(
        median(fpsRatios) >= 2.0,
        "  max fps:            ours %.1f   ffmpeg %.1f   ratio %.2fx (target >= 2x; rounds %.2f-%.2fx)",
        median(oursMaxFps), median(ffmpegMaxFps), median(fpsRatios), smallest(fpsRatios), largest(fpsRatios));
    targets.check(median(encoderRatios) >= 0.9,
                  "  max fps:            ours %.1f   x264 alone on I420 %.1f   fraction %.2f (target >= 0.9; "
                  "rounds %.2f-%.2f)",
                  median(oursMaxFps), median(encoderFps), median(encoderRatios), smallest(encoderRatios),
                  largest(encoderRatios));
    std::printf("  at 30 fps:          ours %.1f fps  ffmpeg %.1f fps\n", ours30Fps, ffmpeg30Fps);
    targets.check(
        median(cpuRatios) > 0 && median(cpuRatios) <= 0.6,
        "  CPU s per frame:    ours %.4f   ffmpeg %.4f   ratio %.2fx (target <= 0.6x; rounds %.2f-%.2fx)",
        median(ours30Cpu), median(ffmpeg30Cpu), median(cpuRatios), smallest(cpuRatios), largest(cpuRatios));
    const int p95 = percentile(latencies, 0.95);
    targets.check(p95 >= 0 && p95 <= 50, "  latency at 30 fps:  p50 %d ms   p95 %d ms (target p95 <= 50 ms)",
                  percentile(latencies, 0.5), p95);
    desktop.finish(targets.finish());
}
