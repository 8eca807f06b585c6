// The classic capture chain (own X11 capture, H.264, CPU load 1.0) against ffmpeg's x11grab with
// libx264 on one 1920x1080 Xvfb showing moving content. Both capturers are pinned to cores 0 and 1;
// the X server's CPU time counts on each side. Prints max fps (rate 0 against -framerate 1000),
// CPU seconds per delivered frame at 30 fps, our capture-to-server latency and the ratios.
// Targets: max fps >= 2x ffmpeg's, CPU per frame <= 0.6x ffmpeg's, latency p95 <= 50 ms.
#include "FrameGenerator.h"
#include "GrabberFixtures.h"
#include "TVKH264Codec.h"
#include "TVKTimestampProvider.h"
#include "TestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char **environ;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kSeconds = 10;
constexpr int kContentFrames = 8;

double processCpuSeconds(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
}

double selfCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void pinToFirstTwoCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    CPU_SET(0, &cores);
    CPU_SET(1, &cores);
    sched_setaffinity(0, sizeof cores, &cores);
}

// The content: pre-rendered desktop pictures on the server, shown in turn as the root background.
int runMover(const char *display)
{
    Display *x = XOpenDisplay(display);
    if (!x)
        return 1;
    const int screen = DefaultScreen(x);
    const Window root = DefaultRootWindow(x);
    QList<Pixmap> pixmaps;
    for (int i = 0; i < kContentFrames; ++i) {
        QImage picture = gfDesktopFrame(kWidth, kHeight, i * 7).convertToFormat(QImage::Format_RGB32);
        const Pixmap pixmap = XCreatePixmap(x, root, kWidth, kHeight, 24);
        XImage *image = XCreateImage(x, DefaultVisual(x, screen), 24, ZPixmap, 0,
                                     reinterpret_cast<char *>(picture.bits()), kWidth, kHeight, 32,
                                     picture.bytesPerLine());
        GC gc = XCreateGC(x, pixmap, 0, nullptr);
        XPutImage(x, pixmap, gc, image, 0, 0, 0, 0, kWidth, kHeight);
        XFreeGC(x, gc);
        image->data = nullptr;
        XDestroyImage(image);
        pixmaps.append(pixmap);
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (int step = 0;; ++step) {
        XSetWindowBackgroundPixmap(x, root, pixmaps.at(step % kContentFrames));
        XClearWindow(x, root);
        XSync(x, False);
        usleep(100000);
    }
}

// Records the frames the chain delivers and how long each took from capture to here.
class BenchServer : public TestServer
{
public:
    explicit BenchServer(TVKTimestampProvider *clock) : mvClockSource(clock) {}
    QList<int> latencies;
    int delivered = 0;

    void mpOnVideoDataAvailable(TVKScreenGrabberDataWrapper aData) override
    {
        auto *item = static_cast<TVKScreenGrabberData *>(aData.mpGetData());
        latencies.append(int(mvClockSource->mpGetTimestamp() - item->mvTimestamp));
        ++delivered;
    }

private:
    TVKTimestampProvider *mvClockSource;
};

// Serves the server's queued slots like its thread would, sleeping while nothing arrives: a
// processEvents loop would spin and bill its own CPU to the chain.
void waitForEvents(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Result
{
    double fps = 0;
    double cpuPerFrame = 0;
    QList<int> latencies;
};

Result runOurs(float rate, pid_t server)
{
    TVKTimerTimestampProvider timer;
    TVKTimestampProxy clock(&timer);
    TVKH264Codec codec;
    BenchServer bench(&clock);
    bench.mvCodecType = 2;
    bench.mvCodec = &codec;
    bench.mvMaxLoad = 100;
    bench.mvFrameRate = rate;
    bench.setRegion(QRect(0, 0, kWidth, kHeight));
    ProbedGrabberThread thread(&bench, &clock, nullptr);
    thread.mpResume();
    // Warm up: the encoder opens on the first frame.
    thread.mpStart(false);
    QElapsedTimer warm;
    warm.start();
    while (bench.delivered < 3 && warm.elapsed() < 10000)
        waitForEvents(50);
    bench.latencies.clear();
    const int before = bench.delivered;
    const double cpu = selfCpuSeconds();
    const double serverCpu = processCpuSeconds(server);
    QElapsedTimer elapsed;
    elapsed.start();
    waitForEvents(kSeconds * 1000);
    const int frames = bench.delivered - before;
    const double seconds = elapsed.elapsed() / 1000.0;
    const double used = selfCpuSeconds() - cpu + processCpuSeconds(server) - serverCpu;
    thread.mpStop();
    Result result;
    result.fps = frames / seconds;
    result.cpuPerFrame = frames ? used / frames : 0;
    result.latencies = bench.latencies;
    return result;
}

Result runFfmpeg(const QString &display, bool unlimited, pid_t server)
{
    QStringList arguments{"taskset",
                          "-c",
                          "0,1",
                          "ffmpeg",
                          "-nostdin",
                          "-hide_banner",
                          "-loglevel",
                          "error",
                          "-stats",
                          "-f",
                          "x11grab",
                          "-video_size",
                          QStringLiteral("%1x%2").arg(kWidth).arg(kHeight),
                          "-framerate",
                          unlimited ? "1000" : "30"};
    arguments << "-i" << display;
    if (unlimited)
        arguments << "-fps_mode"
                  << "passthrough";
    arguments << "-t" << QString::number(kSeconds) << "-pix_fmt"
              << "yuv420p"
              << "-c:v"
              << "libx264"
              << "-preset"
              << "ultrafast"
              << "-tune"
              << "zerolatency"
              << "-x264-params"
              << "intra-refresh=1:vbv-maxrate=10000:vbv-bufsize=10000"
              << "-f"
              << "null"
              << "-";
    QList<QByteArray> storage;
    std::vector<char *> argv;
    for (const QString &argument : arguments)
        storage.append(argument.toLocal8Bit());
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int errors[2];
    if (pipe(errors) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    posix_spawn_file_actions_addclose(&actions, errors[0]);
    const double serverCpu = processCpuSeconds(server);
    QElapsedTimer elapsed;
    elapsed.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "taskset", &actions, nullptr, argv.data(), environ) != 0)
        return {};
    close(errors[1]);
    QByteArray log;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(errors[0], buffer, sizeof buffer)) > 0)
        log.append(buffer, int(got));
    close(errors[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = elapsed.elapsed() / 1000.0;
    const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6 + processCpuSeconds(server) -
                       serverCpu;
    const QRegularExpressionMatchIterator matches =
        QRegularExpression(QStringLiteral("frame=\\s*(\\d+)")).globalMatch(QString::fromLocal8Bit(log));
    int frames = 0;
    for (auto it = matches; it.hasNext();)
        frames = it.next().captured(1).toInt();
    Result result;
    // ffmpeg's wall time includes its start; the capture itself lasts kSeconds.
    result.fps = frames / double(qMin<double>(seconds, kSeconds));
    result.cpuPerFrame = frames ? cpu / frames : 0;
    return result;
}

int percentile(QList<int> values, double fraction)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(qMin(values.size() - 1, int(fraction * values.size())));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--mover") == 0) {
        QGuiApplication app(argc, argv); // the pictures carry text
        return runMover(argv[2]);
    }

    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"),
               {"-displayfd", "1", "-screen", "0", QStringLiteral("%1x%2x24").arg(kWidth).arg(kHeight),
                "-nolisten", "tcp"});
    if (!xvfb.waitForReadyRead(20000)) {
        std::printf("Xvfb did not start\n");
        return 1;
    }
    const QString display = QLatin1Char(':') + QString::fromLatin1(xvfb.readLine().trimmed());
    qputenv("DISPLAY", display.toLatin1());
    QCoreApplication app(argc, argv);

    QProcess mover;
    mover.start(QCoreApplication::applicationFilePath(), {"--mover", display});
    if (!mover.waitForReadyRead(60000)) {
        std::printf("content mover did not start\n");
        return 1;
    }
    pinToFirstTwoCores();
    const pid_t server = pid_t(xvfb.processId());

    const Result ours30 = runOurs(30.0f, server);
    const Result oursMax = runOurs(0.0f, server);
    const Result ffmpeg30 = runFfmpeg(display, false, server);
    const Result ffmpegMax = runFfmpeg(display, true, server);

    std::printf("capture pipeline, 1920x1080 H.264, %d s per run, X server CPU counted on both sides\n",
                kSeconds);
    std::printf("  max fps:            ours %.1f   ffmpeg %.1f   ratio %.2fx (target >= 2x)\n", oursMax.fps,
                ffmpegMax.fps, ffmpegMax.fps > 0 ? oursMax.fps / ffmpegMax.fps : 0.0);
    std::printf("  at 30 fps:          ours %.1f fps  ffmpeg %.1f fps\n", ours30.fps, ffmpeg30.fps);
    std::printf("  CPU s per frame:    ours %.4f   ffmpeg %.4f   ratio %.2fx (target <= 0.6x)\n",
                ours30.cpuPerFrame, ffmpeg30.cpuPerFrame,
                ffmpeg30.cpuPerFrame > 0 ? ours30.cpuPerFrame / ffmpeg30.cpuPerFrame : 0.0);
    std::printf("  latency at 30 fps:  p50 %d ms   p95 %d ms (target p95 <= 50 ms)\n",
                percentile(ours30.latencies, 0.5), percentile(ours30.latencies, 0.95));

    mover.kill();
    mover.waitForFinished(5000);
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    // Threads' display connections would be closed on a server that is gone, which Xlib treats as
    // fatal; the figures are out, so leave without running exit handlers.
    std::fflush(stdout);
    _exit(0);
}
