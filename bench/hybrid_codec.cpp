// The hybrid codec on a whole-screen change of a 1080p text desktop and of a full-screen photo, in
// the hybrid and the JPEG-only mode, pinned to 1, 2 and 8 cores (as many as the machine has):
// ms/frame and bytes/frame, best of several rounds. The reference is a plain JPEG of the whole photo
// frame at the codec's quality, through the same JPEG writer on one thread. Targets: time never
// grows with more cores; hybrid photo <= 1.3x the plain JPEG on 1 core and <= 1.3x the JPEG mode
// on each core count; 2 cores >= 1.6x and 8 cores >= 3x faster than 1 (text and photo); the same
// coded bytes on every core count of the multi-threaded codec. cjpeg at quality 50 on the photo frame is
// printed alongside.
#include "FrameGenerator.h"
#include "JPEGWriter.h"
#include "TVKHybridCodec.h"
#include "TVKScreenGrabberImage.h"
#include "Targets.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sched.h>
#include <utility>
#include <vector>

namespace {
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// With a fresh codec's first frame, fewer frames than the adaptation needs to switch modes by itself.
constexpr int kFrames = 8;
constexpr int kRounds = 12;

bool pinToCores(int cores)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int core = 0; core < cores; ++core)
        CPU_SET(core, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

// One content, mode and core count; keeps its best ms/frame over the rounds.
struct Case
{
    const char *mvContent;
    int mvMode;
    int mvCores;
    TVKScreenGrabberImage mvImage{1};
    std::unique_ptr<TVKHybridCodec> mvCodec;
    double mvBest = 1e9;
    double mvBytes = 0;
    QByteArray mvFirstFrame; // of a fresh codec

    Case(const char *content, const QImage &picture, int mode, int cores)
        : mvContent(content), mvMode(mode), mvCores(cores)
    {
        mvImage.mpSetProperties(kWidth, kHeight, QImage::Format_RGB32);
        std::memcpy(mvImage.mpGetBuffer(), picture.constBits(), size_t(mvImage.mpGetByteSize()));
        mfFreshCodec();
        mvFirstFrame = *mvCodec->mpGetOutput();
    }
    // A new codec, its threads started (on the cores the caller is pinned to) and its first frame coded.
    void mfFreshCodec()
    {
        mvCodec = std::make_unique<TVKHybridCodec>();
        mvCodec->mpSetModeAndTileSize(mvMode, 128);
        mvCodec->mpSetMultiThreaded(mvCores > 1);
        mvCodec->mpSetThreadCount(mvCores);
        mfCodeFrame();
    }
    void mfCodeFrame()
    {
        mvCodec->mpBeginFrame(kWidth, kHeight);
        mvCodec->mpEncode(0, &mvImage, QRect(0, 0, kWidth, kHeight));
        mvCodec->mpEndFrame();
    }
    void mpRound()
    {
        // A fresh codec each round: with its untimed first frame the adaptation sees fewer frames than
        // it needs to leave the mode, so every timed frame is coded in the case's own mode.
        mfFreshCodec();
        qint64 bytes = 0;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kFrames; ++i) {
            mfCodeFrame();
            bytes += mvCodec->mpGetOutput()->size();
        }
        mvBest = std::min(mvBest, double(timer.nsecsElapsed()) / 1e6 / kFrames);
        mvBytes = double(bytes) / kFrames;
        if (mvCodec->mpGetMode() != mvMode)
            std::fprintf(stderr, "%s: the codec left its mode during a round\n", mvContent);
    }
};

// A plain JPEG of the whole frame at the codec's secondary quality, on one thread: ms/frame.
double plainJpeg(const QImage &picture)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kFrames; ++i) {
        QByteArray bytes;
        gfAppendJPEG(picture, 50, &bytes);
    }
    return double(timer.nsecsElapsed()) / 1e6 / kFrames;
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
    const int available = QThread::idealThreadCount();
    std::map<std::pair<int, int>, double> hybrid; // (content, cores)
    std::map<int, double> jpegMode;               // photo, by cores
    QByteArray twoCoreFrames[4];                  // the first frame of each case on two cores
    bool sameBytes = true;
    double plain = 1e9;
    // The cases of every core count; a codec's threads start on the cores the caller is pinned to then.
    std::vector<std::pair<int, std::vector<std::unique_ptr<Case>>>> counts;
    for (int cores : {1, 2, 8}) {
        if (cores > available)
            continue;
        if (!pinToCores(cores))
            std::fprintf(stderr, "could not pin to %d cores; figures are unpinned\n", cores);
        std::vector<std::unique_ptr<Case>> cases;
        cases.push_back(std::make_unique<Case>("text", desktop, TVKHybridCodec::ModeHybrid, cores));
        cases.push_back(std::make_unique<Case>("text", desktop, TVKHybridCodec::ModeJPEG, cores));
        cases.push_back(std::make_unique<Case>("photo", photo, TVKHybridCodec::ModeHybrid, cores));
        cases.push_back(std::make_unique<Case>("photo", photo, TVKHybridCodec::ModeJPEG, cores));
        counts.emplace_back(cores, std::move(cases));
    }
    // Rounds interleave the core counts and the cases, so that the machine's changing load hits every
    // figure alike rather than one core count more than another.
    for (int round = 0; round < kRounds; ++round) {
        for (auto &[cores, cases] : counts) {
            pinToCores(cores);
            for (auto &c : cases)
                c->mpRound();
            if (cores == 1)
                plain = std::min(plain, plainJpeg(photo));
        }
    }
    for (const auto &[cores, cases] : counts) {
        if (cores == 1)
            std::printf("plain JPEG of the photo frame, 1 thread: %.2f ms/frame\n", plain);
        for (const auto &c : cases)
            std::printf("%-8s %-7s %2d cores: %8.2f ms/frame %10.0f bytes/frame\n", c->mvContent,
                        c->mvMode ? "JPEG" : "hybrid", cores, c->mvBest, c->mvBytes);
        for (int i = 0; i < 4; ++i) {
            // One core codes single-threaded, which cuts no rectangle into pieces.
            if (cores == 2)
                twoCoreFrames[i] = cases[size_t(i)]->mvFirstFrame;
            else if (cores > 2)
                sameBytes = sameBytes && cases[size_t(i)]->mvFirstFrame == twoCoreFrames[i];
        }
        hybrid[{0, cores}] = cases[0]->mvBest;
        hybrid[{1, cores}] = cases[2]->mvBest;
        jpegMode[cores] = cases[3]->mvBest;
    }
    pinToCores(available);
    bench::Targets targets;
    for (int content : {0, 1}) {
        const char *name = content ? "photo" : "text";
        const double one = hybrid[{content, 1}];
        for (const auto &[cores, least] : {std::pair<int, double>{2, 1.6}, {8, 3.0}}) {
            if (hybrid.count({content, cores})) {
                const double speedUp = one / hybrid[{content, cores}];
                targets.check(speedUp >= least, "%s hybrid speed-up 1 -> %d cores: %.2fx (target >= %.1fx)",
                              name, cores, speedUp, least);
            }
        }
    }
    const double overPlain = hybrid[{1, 1}] / plain;
    targets.check(overPlain <= 1.3, "photo hybrid / plain JPEG, 1 core: %.2fx (target <= 1.3x)", overPlain);
    for (const auto &entry : jpegMode) {
        const double overJpegMode = hybrid[{1, entry.first}] / entry.second;
        targets.check(overJpegMode <= 1.3, "photo hybrid / JPEG mode, %d cores: %.2fx (target <= 1.3x)",
                      entry.first, overJpegMode);
    }
    targets.check(sameBytes, "coded bytes on more cores: %s (target: the same as on two)",
                  sameBytes ? "the same" : "DIFFERENT");
    cjpegReference(photo);
    return targets.finish();
}
