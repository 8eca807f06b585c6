#pragma once

// What the desktop benchmarks share: an Xvfb of their own with moving content (pre-rendered desktop
// pictures shown in turn as the root background, drawn by a child process of the benchmark), CPU
// accounting of processes and threads, pinning, ffmpeg runs and percentiles. Optionally the content
// carries a time stamp: a bar of 32 cells in the top-left corner, one bit of CLOCK_MONOTONIC in
// milliseconds each (most significant first, white for 1), drawn as the picture changes.
//
// A benchmark's main() first calls BenchDesktop::runMoverIfAsked(argc, argv) and returns its result
// when it is not -1; then BenchDesktop::start() brings up the display and the mover.

#include "FrameGenerator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char **environ;

namespace bench {

constexpr int kStampCells = 32;
constexpr int kStampCellWidth = 24;
constexpr int kStampCellHeight = 32;

// CLOCK_MONOTONIC in milliseconds, its low 32 bits.
inline quint32 monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return quint32(quint64(now.tv_sec) * 1000u + quint64(now.tv_nsec) / 1000000u);
}

// The stamp read back from an 8-bit grey picture (a decoded frame); cells sampled at their centres.
inline quint32 readStamp(const uchar *gray, int bytesPerLine)
{
    quint32 value = 0;
    const int y = kStampCellHeight / 2;
    for (int cell = 0; cell < kStampCells; ++cell) {
        const int x = cell * kStampCellWidth + kStampCellWidth / 2;
        value = (value << 1) | (gray[y * bytesPerLine + x] > 128 ? 1u : 0u);
    }
    return value;
}

// User and system time of a /proc stat file, in seconds.
inline double statCpuSeconds(const QString &path)
{
    QFile stat(path);
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
}

// The seconds a CPU-time clock has counted, to the nanosecond; -1 where it cannot be read.
inline double cpuClockSeconds(clockid_t clock)
{
    timespec time{};
    if (clock_gettime(clock, &time) != 0)
        return -1;
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

// A process's CPU time, all its threads together. The kernel's own clock counts nanoseconds; the stat
// file counts clock ticks (10 ms), too coarse for the X server's share of a short run.
inline double processCpuSeconds(pid_t pid)
{
    clockid_t clock;
    if (clock_getcpuclockid(pid, &clock) == 0) {
        const double seconds = cpuClockSeconds(clock);
        if (seconds >= 0)
            return seconds;
    }
    return statCpuSeconds(QStringLiteral("/proc/%1/stat").arg(pid));
}

// The CPU-time clock of the calling thread, for reading it from another thread of the process.
inline clockid_t ownThreadCpuClock()
{
    clockid_t clock = CLOCK_THREAD_CPUTIME_ID;
    pthread_getcpuclockid(pthread_self(), &clock);
    return clock;
}

inline double selfCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Pins the calling thread (and the threads it starts later) to cores 0 and 1.
inline void pinToFirstTwoCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    CPU_SET(0, &cores);
    CPU_SET(1, &cores);
    sched_setaffinity(0, sizeof cores, &cores);
}

// Lets the thread (0: the calling one) or process run on every core but 0 and 1 (all of them on a
// machine of two or fewer): the peer of a benchmark and the X server stay off the measured cores.
inline void keepOffFirstTwoCores(pid_t who = 0)
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    for (long core = count > 2 ? 2 : 0; core < count; ++core)
        CPU_SET(int(core), &cores);
    sched_setaffinity(who, sizeof cores, &cores);
}

// Serves queued slots like a thread's loop would, sleeping while nothing arrives: a processEvents
// loop would spin and bill its own CPU to what is measured.
inline void waitForEvents(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

inline int percentile(QList<int> values, double fraction)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(qMin(values.size() - 1, int(fraction * values.size())));
}

inline double ratio(double a, double b)
{
    return b > 0 ? a / b : 0.0;
}

// A run of a program: its standard error, its CPU time (children included) and wall time.
struct ProgramRun
{
    QByteArray errors;
    double cpuSeconds = 0;
    double wallSeconds = 0;
    bool started = false;
};

// Runs the program to its end; standard output is left alone, standard error is collected.
inline ProgramRun runProgram(const QStringList &arguments)
{
    ProgramRun run;
    QList<QByteArray> storage;
    std::vector<char *> argv;
    for (const QString &argument : arguments)
        storage.append(argument.toLocal8Bit());
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int errors[2];
    if (pipe(errors) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    posix_spawn_file_actions_addclose(&actions, errors[0]);
    QElapsedTimer elapsed;
    elapsed.start();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(errors[1]);
    if (spawned != 0) {
        close(errors[0]);
        return run;
    }
    run.started = true;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(errors[0], buffer, sizeof buffer)) > 0)
        run.errors.append(buffer, int(got));
    close(errors[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.wallSeconds = elapsed.elapsed() / 1000.0;
    run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return run;
}

// The last "frame=" count of ffmpeg's -stats output.
inline int ffmpegFrames(const QByteArray &errors)
{
    QRegularExpressionMatchIterator matches =
        QRegularExpression(QStringLiteral("frame=\\s*(\\d+)")).globalMatch(QString::fromLocal8Bit(errors));
    int frames = 0;
    while (matches.hasNext())
        frames = matches.next().captured(1).toInt();
    return frames;
}

// The libx264 options of the capture benchmarks' ffmpeg runs, after "-c:v libx264"; extra is appended
// to the x264 parameters (":aud=1").
inline QStringList x264Options(int vbvKbits, const QString &extra = QString())
{
    return {"-preset",
            "ultrafast",
            "-tune",
            "zerolatency",
            "-x264-params",
            QStringLiteral("intra-refresh=1:vbv-maxrate=%1:vbv-bufsize=%1").arg(vbvKbits) + extra};
}

// ffmpeg pinned to cores 0 and 1, grabbing the display for the seconds (a frame rate of 0: as fast as
// it can) and encoding with libx264 and the options; the output's arguments follow.
inline QStringList ffmpegX11Grab(const QString &display, int width, int height, int frameRate, int seconds,
                                 const QStringList &x264)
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
                          QStringLiteral("%1x%2").arg(width).arg(height),
                          "-framerate",
                          frameRate > 0 ? QString::number(frameRate) : QStringLiteral("1000")};
    arguments << "-i" << display;
    if (frameRate <= 0)
        arguments << "-fps_mode"
                  << "passthrough";
    arguments << "-t" << QString::number(seconds) << "-pix_fmt"
              << "yuv420p"
              << "-c:v"
              << "libx264" << x264;
    return arguments;
}

// Decodes an H.264 elementary stream to 8-bit grey pictures, every frame as it comes, through the
// filter when one is given ("crop=w:h:x:y"); empty when ffmpeg fails.
inline QByteArray decodeToGray(const QString &h264File, const QString &filter = QString())
{
    // Every picture comes out, also those before the first full refresh, so that picture n of the
    // output is access unit n of the stream.
    QStringList arguments{"-v",   "error", "-flags2", "+showall",  "-f",
                          "h264", "-i",    h264File,  "-fps_mode", "passthrough"};
    if (!filter.isEmpty())
        arguments << "-vf" << filter;
    arguments << "-pix_fmt"
              << "gray"
              << "-f"
              << "rawvideo"
              << "-";
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0)
        return QByteArray();
    return ffmpeg.readAllStandardOutput();
}

// The time stamps of the decoded pictures of a stream (the stamp bar's cells only are decoded).
inline QList<quint32> decodedStamps(const QString &h264File)
{
    const int barWidth = kStampCells * kStampCellWidth;
    const int barBytes = barWidth * kStampCellHeight;
    const QByteArray bars =
        decodeToGray(h264File, QStringLiteral("crop=%1:%2:0:0").arg(barWidth).arg(kStampCellHeight));
    QList<quint32> stamps;
    for (int offset = 0; offset + barBytes <= bars.size(); offset += barBytes)
        stamps.append(readStamp(reinterpret_cast<const uchar *>(bars.constData()) + offset, barWidth));
    return stamps;
}

// A loopback TCP sink for a raw H.264 stream: keeps the stream in a file (when given one), counts
// its bytes and stamps the arrival of every access unit at its delimiter (00 00 01 09).
class StreamSink : public QObject
{
public:
    StreamSink(const QString &path, QList<quint32> *arrivals) : mvArrivals(arrivals)
    {
        if (!path.isEmpty()) {
            mvFile.setFileName(path);
            mvFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
        }
        mvServer.listen(QHostAddress::LocalHost);
        connect(&mvServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = mvServer.nextPendingConnection()) {
                ++mvConnections;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }
    quint16 port() const { return mvServer.serverPort(); }
    qint64 bytes() const { return mvBytes; }
    int connections() const { return mvConnections; }

private:
    void read(QTcpSocket *socket)
    {
        const QByteArray bytes = socket->readAll();
        const quint32 now = monotonicMs();
        for (char c : bytes) {
            mvLast = (mvLast << 8) | quint8(c);
            if (mvLast == 0x00000109u) // 00 00 01 09: a start code and an access unit delimiter
                mvArrivals->append(now);
        }
        mvBytes += bytes.size();
        if (mvFile.isOpen())
            mvFile.write(bytes);
    }

    QTcpServer mvServer;
    QFile mvFile;
    QList<quint32> *mvArrivals;
    quint32 mvLast = 0xffffffffu;
    qint64 mvBytes = 0;
    int mvConnections = 0;
};

// A thread off the measured cores that hosts the benchmark's peer (an emulated Base Unit, a sink):
// the peer object T is made, used and deleted there. call() runs a function on it and waits, so
// what the function leaves behind is visible to the caller when it returns.
template <typename T> class PeerThread : public QThread
{
public:
    ~PeerThread() override
    {
        quit();
        wait();
    }
    // Starts the thread and waits until the peer exists.
    void begin()
    {
        start();
        mvReady.acquire();
    }
    template <typename F> auto call(F f) -> decltype(f(std::declval<T &>()))
    {
        decltype(f(std::declval<T &>())) result{};
        QMetaObject::invokeMethod(
            mvPeer, [&] { result = f(*mvPeer); }, Qt::BlockingQueuedConnection);
        return result;
    }
    // The peer, for what is safe to read from any thread.
    T &peer() const { return *mvPeer; }
    double cpuSeconds() const { return cpuClockSeconds(mvClock); }

protected:
    void run() override
    {
        keepOffFirstTwoCores();
        mvClock = ownThreadCpuClock();
        T peer;
        mvPeer = &peer;
        mvReady.release();
        exec();
    }

private:
    QSemaphore mvReady;
    T *mvPeer = nullptr;
    clockid_t mvClock = CLOCK_THREAD_CPUTIME_ID;
};

class BenchDesktop
{
public:
    // In the mover child: "--mover <display> <width> <height> <period ms> <stamp 0|1>".
    static int runMoverIfAsked(int argc, char **argv)
    {
        if (argc != 7 || qstrcmp(argv[1], "--mover") != 0)
            return -1;
        QGuiApplication app(argc, argv); // the pictures carry text
        return runMover(argv[2], atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atoi(argv[6]) != 0);
    }

    // Starts Xvfb at the size, sets DISPLAY, and starts the mover changing the picture every period.
    // Call before the QCoreApplication exists (it reads DISPLAY).
    bool start(const char *self, int width, int height, int periodMs, bool stamp)
    {
        mvXvfb.start(QStringLiteral("Xvfb"),
                     {"-displayfd", "1", "-screen", "0", QStringLiteral("%1x%2x24").arg(width).arg(height),
                      "-nolisten", "tcp"});
        if (!mvXvfb.waitForReadyRead(20000)) {
            std::printf("Xvfb did not start\n");
            return false;
        }
        // The X server and the mover work for whichever capturer is measured; on the measured cores
        // they would take turns with it as the scheduler happens to place them.
        keepOffFirstTwoCores(pid_t(mvXvfb.processId()));
        mvDisplay = QLatin1Char(':') + QString::fromLatin1(mvXvfb.readLine().trimmed());
        qputenv("DISPLAY", mvDisplay.toLatin1());
        mvMover.start(QString::fromLocal8Bit(self),
                      {"--mover", mvDisplay, QString::number(width), QString::number(height),
                       QString::number(periodMs), stamp ? "1" : "0"});
        keepOffFirstTwoCores(pid_t(mvMover.processId()));
        if (!mvMover.waitForReadyRead(60000)) {
            std::printf("content mover did not start\n");
            return false;
        }
        return true;
    }

    // Ends the mover and the X server and leaves without exit handlers: threads' display
    // connections would be closed on a server that is gone, which Xlib treats as fatal.
    // Stops the display and the mover and ends the process with the status: Qt's objects are left as
    // they are.
    [[noreturn]] void finish(int status = 0)
    {
        mvMover.kill();
        mvMover.waitForFinished(5000);
        mvXvfb.terminate();
        mvXvfb.waitForFinished(5000);
        std::fflush(stdout);
        _exit(status);
    }

    const QString &display() const { return mvDisplay; }
    pid_t serverPid() const { return pid_t(mvXvfb.processId()); }
    double serverCpuSeconds() const { return processCpuSeconds(serverPid()); }

    // The pictures the mover shows in turn, one every period.
    static constexpr int kContentFrames = 8;
    static QImage contentFrame(int width, int height, int index)
    {
        return gfDesktopFrame(width, height, index * 7).convertToFormat(QImage::Format_RGB32);
    }

private:
    static int runMover(const char *display, int width, int height, int periodMs, bool stamp)
    {
        Display *x = XOpenDisplay(display);
        if (!x)
            return 1;
        const int screen = DefaultScreen(x);
        const Window root = DefaultRootWindow(x);
        QList<Pixmap> pixmaps;
        for (int i = 0; i < kContentFrames; ++i) {
            QImage picture = contentFrame(width, height, i);
            const Pixmap pixmap = XCreatePixmap(x, root, unsigned(width), unsigned(height), 24);
            XImage *image = XCreateImage(x, DefaultVisual(x, screen), 24, ZPixmap, 0,
                                         reinterpret_cast<char *>(picture.bits()), unsigned(width),
                                         unsigned(height), 32, picture.bytesPerLine());
            GC gc = XCreateGC(x, pixmap, 0, nullptr);
            XPutImage(x, pixmap, gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
            XFreeGC(x, gc);
            image->data = nullptr;
            XDestroyImage(image);
            pixmaps.append(pixmap);
        }
        GC gc = XCreateGC(x, root, 0, nullptr);
        std::printf("ready\n");
        std::fflush(stdout);
        // The stamp says when a picture was grabbed, not how long it had been shown by then: between
        // two pictures it is brought up to date every millisecond. Only the cells whose bit changed are
        // drawn, so the X server's share of a capturer's CPU hardly grows.
        quint32 drawn = 0;
        quint32 nextPicture = monotonicMs();
        for (int step = 0;;) {
            const quint32 now = monotonicMs();
            const bool newPicture = qint32(now - nextPicture) >= 0;
            if (newPicture) {
                XSetWindowBackgroundPixmap(x, root, pixmaps.at(step++ % kContentFrames));
                XClearWindow(x, root);
                nextPicture = qint32(now - nextPicture) > periodMs ? now + quint32(periodMs)
                                                                   : nextPicture + quint32(periodMs);
            }
            if (stamp && (newPicture || now != drawn)) {
                for (int cell = 0; cell < kStampCells; ++cell) {
                    const quint32 bit = 1u << (kStampCells - 1 - cell);
                    if (!newPicture && ((now ^ drawn) & bit) == 0)
                        continue;
                    XSetForeground(x, gc, (now & bit) ? 0xffffff : 0x000000);
                    XFillRectangle(x, root, gc, cell * kStampCellWidth, 0, kStampCellWidth, kStampCellHeight);
                }
                drawn = now;
            }
            if (newPicture)
                XSync(x, False);
            else
                XFlush(x);
            const qint32 untilPicture = qint32(nextPicture - monotonicMs());
            usleep(useconds_t(stamp ? 1 : std::max(1, untilPicture)) * 1000);
        }
    }

    QProcess mvXvfb;
    QProcess mvMover;
    QString mvDisplay;
};

} // namespace bench
