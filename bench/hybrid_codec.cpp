// The hybrid codec on a whole-screen change of a 1080p text desktop and of a full-screen photo, in
// the hybrid and the JPEG-only mode, on 1, 2 and all cores: ms/frame and bytes/frame. cjpeg at
// quality 50 on the photo frame is printed alongside. Figures to guide tuning; no target.
#include "FrameGenerator.h"
#include "TVKHybridCodec.h"
#include "TVKScreenGrabberImage.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <cstdio>
#include <cstring>

namespace {
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Fewer frames than the adaptation needs to switch modes by itself.
constexpr int kFrames = 8;

void measure(const char *content, const QImage &picture, int mode, int cores)
{
    TVKScreenGrabberImage image(1);
    image.mpSetProperties(kWidth, kHeight, QImage::Format_RGB32);
    std::memcpy(image.mpGetBuffer(), picture.constBits(), size_t(image.mpGetByteSize()));
    TVKHybridCodec codec;
    codec.mpSetModeAndTileSize(mode, 128);
    codec.mpSetMultiThreaded(cores > 1);
    QThreadPool::globalInstance()->setMaxThreadCount(cores);
    qint64 bytes = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kFrames; ++i) {
        codec.mpBeginFrame(kWidth, kHeight);
        codec.mpEncode(0, &image, QRect(0, 0, kWidth, kHeight));
        codec.mpEndFrame();
        bytes += codec.mpGetOutput()->size();
    }
    std::printf("%-8s %-7s %2d cores: %8.2f ms/frame %10.0f bytes/frame\n", content, mode ? "JPEG" : "hybrid",
                cores, double(timer.nsecsElapsed()) / 1e6 / kFrames, double(bytes) / kFrames);
}

void cjpegReference(const QImage &photo)
{
    QTemporaryDir dir;
    const QString ppm = dir.filePath(QStringLiteral("photo.ppm"));
    photo.convertToFormat(QImage::Format_RGB888).save(ppm, "PPM");
    QProcess cjpeg;
    QElapsedTimer timer;
    timer.start();
    cjpeg.start(QStringLiteral("cjpeg"), {"-quality", "50", ppm});
    if (!cjpeg.waitForFinished(-1) || cjpeg.exitCode() != 0) {
        std::printf("cjpeg -quality 50: failed\n");
        return;
    }
    const qint64 elapsed = timer.elapsed();
    std::printf("cjpeg -quality 50 photo: %lld ms (process included), %lld bytes\n", elapsed,
                qint64(cjpeg.readAllStandardOutput().size()));
}
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QImage desktop = gfDesktopFrame(kWidth, kHeight, 0);
    const QImage photo = gfPhotoFrame(kWidth, kHeight, 0);
    const int all = QThread::idealThreadCount();
    for (int cores : {1, 2, all}) {
        for (int mode : {TVKHybridCodec::ModeHybrid, TVKHybridCodec::ModeJPEG}) {
            measure("text", desktop, mode, cores);
            measure("photo", photo, mode, cores);
        }
    }
    cjpegReference(photo);
    return 0;
}
