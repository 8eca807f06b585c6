// H.264 coding of 300 1080p BGRA frames (a desktop of text, then moving photo content) through
// TVKH264Codec and through ffmpeg's libx264 with the same settings, both reading one raw file and
// both pinned to cores 0 and 1. Prints ms/frame for each and their ratio (target: ours <= 1.0x).
#include "FrameGenerator.h"
#include "TVKH264Codec.h"
#include "TVKScreenGrabberImage.h"
#include "Targets.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <sched.h>

namespace {
// Writes the whole test sequence to a temporary raw file, then times two coders on it one after
// the other: ours inside this process, ffmpeg as a child process. Both times include reading the
// file, and ffmpeg's also includes starting the process. Pinning comes before either coder is
// started, and a result of -1 from either one ends the run without a comparison.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 300;
// 1920 * 1080 * 4 = 8294400 bytes, so the 300 frames need about 2.5 GB in the temporary folder.
constexpr qint64 kFrameBytes = qint64(kWidth) * kHeight * 4;

bool writeSequence(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (int i = 0; i < kFrames; ++i) {
        // Frames 0 to 149 show the desktop, 150 to 299 the photo.
        const QImage frame =
            i < kFrames / 2 ? gfDesktopFrame(kWidth, kHeight, i) : gfPhotoFrame(kWidth, kHeight, i);
        if (file.write(reinterpret_cast<const char *>(frame.constBits()), kFrameBytes) != kFrameBytes)
            return false;
    }
    return true;
}

// Affinity 0 means the calling thread; threads and processes it starts later inherit the mask, so
// this has to run before the codec is created.
bool pinToFirstTwoCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    CPU_SET(0, &cores);
    CPU_SET(1, &cores);
    return sched_setaffinity(0, sizeof cores, &cores) == 0;
}

// Reads and codes every frame; answers the elapsed milliseconds, or -1.
qint64 codeOurs(const QString &path, qint64 *bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    TVKH264Codec codec;
    TVKScreenGrabberImage image(1);
    // Four bytes per pixel, as in the file, so that each frame can be read straight into the
    // image's buffer without conversion.
    image.mpSetProperties(kWidth, kHeight, QImage::Format_RGB32);
    *bytes = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kFrames; ++i) {
        if (file.read(reinterpret_cast<char *>(image.mpGetBuffer()), kFrameBytes) != kFrameBytes)
            return -1;
        // Steps by 40 rather than 1, so the last frame gets 11960. At the 25 frames per second
        // given to ffmpeg, a frame lasts 40 ms.
        codec.mpSetFrameNumber(quint32(i * 40));
        codec.mpEncodeImage(&image, kWidth, kHeight);
        *bytes += codec.mpGetCodedSize();
    }
    return timer.elapsed();
}

qint64 codeWithFfmpeg(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    // taskset pins ffmpeg on its own, even if pinning this process failed. Raw video has no
    // header, so pixel format, size and rate must be spelled out; the size is a literal that has
    // to change together with kWidth and kHeight. The null output discards the coded stream.
    ffmpeg.start(QStringLiteral("taskset"), {"-c",
                                             "0,1",
                                             "ffmpeg",
                                             "-v",
                                             "error",
                                             "-f",
                                             "rawvideo",
                                             "-pix_fmt",
                                             "bgra",
                                             "-s",
                                             "1920x1080",
                                             "-framerate",
                                             "25",
                                             "-i",
                                             path,
                                             "-c:v",
                                             "libx264",
                                             "-preset",
                                             "ultrafast",
                                             "-tune",
                                             "zerolatency",
                                             "-x264-params",
                                             "intra-refresh=1:vbv-maxrate=10000:vbv-bufsize=10000",
                                             "-f",
                                             "null",
                                             "-"});
    // Waits without a time limit. A program that cannot be started fails the wait, and a coding
    // error shows in the exit code.
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0)
        return -1;
    return timer.elapsed();
}
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("seq.raw"));
    if (!dir.isValid() || !writeSequence(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return 1;
    }
    // A failed pin only warns, as the figures can still be read with that in mind.
    if (!pinToFirstTwoCores())
        std::fprintf(stderr, "could not pin to cores 0 and 1; figures are unpinned\n");
    qint64 bytes = 0;
    const qint64 ours = codeOurs(path, &bytes);
    const qint64 theirs = codeWithFfmpeg(path);
    if (ours < 0 || theirs < 0) {
        std::fprintf(stderr, "coding failed\n");
        return 1;
    }
    std::printf("frames: %d at %dx%d, cores 0,1\n", kFrames, kWidth, kHeight);
    std::printf("TVKH264Codec: %.2f ms/frame, %.0f bytes/frame\n", double(ours) / kFrames,
                double(bytes) / kFrames);
    std::printf("ffmpeg libx264: %.2f ms/frame\n", double(theirs) / kFrames);
    bench::Targets targets;
    // Both are whole-run times over the same frames, so the frame count cancels out: 2400 ms
    // against 3000 ms is 0.80x, and equal times still pass.
    targets.check(ours <= theirs, "ratio ours/ffmpeg: %.2fx (target <= 1.00x)",
                  double(ours) / double(theirs));
    return targets.finish();
}
