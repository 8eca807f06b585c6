// BGRA to I420 of a 1080p desktop frame on one core (core 0): our conversion in front of the H.264
// encoder against a direct libyuv ARGBToI420 call, interleaved in the same run so both see the same
// load. Prints ms/frame for each and their ratio (target: ours <= 1.05x libyuv).
#include "FrameGenerator.h"
#include "Targets.h"
#include "platform/PixelConversion.h"

#include <libyuv/convert.h>

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <sched.h>
#include <vector>

namespace {
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRounds = 100;
constexpr int kFramesPerRound = 5;

struct Planes
{
    std::vector<uchar> y = std::vector<uchar>(size_t(kWidth) * kHeight);
    std::vector<uchar> u = std::vector<uchar>(size_t(kWidth / 2) * (kHeight / 2));
    std::vector<uchar> v = std::vector<uchar>(u.size());
};

bool pinToCore0()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    CPU_SET(0, &cores);
    return sched_setaffinity(0, sizeof cores, &cores) == 0;
}

template <typename Convert> double msPerFrame(Convert convert)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kFramesPerRound; ++i)
        convert();
    return double(timer.nsecsElapsed()) / 1e6 / kFramesPerRound;
}
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (!pinToCore0())
        std::fprintf(stderr, "could not pin to core 0; figures are unpinned\n");
    const QImage frame = gfDesktopFrame(kWidth, kHeight, 0);
    const uchar *bgra = frame.constBits();
    const int stride = frame.bytesPerLine();
    // Both write into the same planes while timed, so where the planes happen to lie in memory does
    // not favour either; the comparison keeps a copy of each one's output.
    Planes timed;
    auto convertOurs = [&] {
        platform::convertBgraToI420(bgra, stride, kWidth, kHeight, timed.y.data(), kWidth, timed.u.data(),
                                    kWidth / 2, timed.v.data(), kWidth / 2);
    };
    auto convertTheirs = [&] {
        libyuv::ARGBToI420(bgra, stride, timed.y.data(), kWidth, timed.u.data(), kWidth / 2, timed.v.data(),
                           kWidth / 2, kWidth, kHeight);
    };
    convertOurs();
    const Planes ours = timed;
    convertTheirs();
    const Planes theirs = timed;
    // The best round of each: the least disturbed by other work on the machine.
    double best[2] = {1e9, 1e9};
    for (int round = 0; round < kRounds; ++round) {
        best[0] = std::min(best[0], msPerFrame(convertOurs));
        best[1] = std::min(best[1], msPerFrame(convertTheirs));
    }
    const bool same = ours.y == theirs.y && ours.u == theirs.u && ours.v == theirs.v;
    std::printf("1080p BGRA to I420 on core 0, best of %d rounds of %d frames\n", kRounds, kFramesPerRound);
    std::printf("ours: %.3f ms/frame\nlibyuv ARGBToI420: %.3f ms/frame\n", best[0], best[1]);
    bench::Targets targets;
    targets.check(best[0] / best[1] <= 1.05, "ratio ours/libyuv: %.2fx (target <= 1.05x)", best[0] / best[1]);
    targets.check(same, "planes %s (target: equal)", same ? "equal" : "DIFFER");
    return targets.finish();
}
