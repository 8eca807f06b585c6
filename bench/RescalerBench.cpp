// Times gfRescale against the scaling library called directly with the same filter, parameters and
// buffers, 1920x1080 to 1280x720 in 32-bit pixels.
#include "Statistics.h"
#include "TVKRescaler.h"
#include "Targets.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

using bench::median;

namespace {

// Both sides shrink by the same factor: 1920 * 2/3 = 1280 and 1080 * 2/3 = 720.
constexpr int kSourceWidth = 1920, kSourceHeight = 1080, kWidth = 1280, kHeight = 720;
// kFrames must stay a multiple of kChunkFrames: timeRun runs kFrames / kChunkFrames = 20 chunks of
// 10 frames per side but divides by kFrames, so a dropped remainder would make the times look too
// short.
constexpr int kFrames = 200, kChunkFrames = 10, kRuns = 5;

struct Filter
{
    const char *name;
    // Goes to gfRescaleRGB32, while flags goes to sws_getContext; the two must select the same
    // filter, or the ratio compares different work.
    int interpolation;
    int flags;
    std::vector<double> parameters;
};

// Frames are timed in short alternating chunks, so that load from elsewhere on the machine falls on
// both sides alike. Answers the milliseconds per frame of each side over kFrames frames.
template <typename Ours, typename Direct> std::pair<double, double> timeRun(Ours ours, Direct direct)
{
    using Clock = std::chrono::steady_clock;
    std::chrono::duration<double, std::milli> oursTotal{0}, directTotal{0};
    for (int chunk = 0; chunk < kFrames / kChunkFrames; ++chunk) {
        for (int side = 0; side < 2; ++side) {
            // Even chunks run ours first and odd chunks direct first (ours, direct, direct, ours,
            // ...), so neither side always gets the caches the other left behind.
            const bool oursNow = (side == 0) == (chunk % 2 == 0);
            const auto start = Clock::now();
            for (int frame = 0; frame < kChunkFrames; ++frame)
                oursNow ? ours() : direct();
            (oursNow ? oursTotal : directTotal) += Clock::now() - start;
        }
    }
    return {oursTotal.count() / kFrames, directTotal.count() / kFrames};
}

} // namespace

int main()
{
    // Line buffering shows each filter's result as soon as it is measured, also when the output
    // goes to a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<uint8_t> source(size_t(kSourceWidth) * kSourceHeight * 4);
    for (int y = 0; y < kSourceHeight; ++y) {
        for (int x = 0; x < kSourceWidth; ++x) {
            uint8_t *p = &source[(size_t(y) * kSourceWidth + x) * 4];
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            // The sine keeps the value between 7 and 247, so the cast cannot overflow; the two
            // channels above wrap every 256 pixels, which gives the filters hard edges as well as
            // smooth areas.
            p[2] = uint8_t(127 + 120 * std::sin(x * 0.01 + y * 0.02));
            p[3] = 255;
        }
    }
    std::vector<uint8_t> destination(size_t(kWidth) * kHeight * 4);

    const Filter filters[] = {{"nearest", 1, SWS_POINT, {}},
                              {"bilinear", 2, SWS_BILINEAR, {}},
                              {"bicubic", 4, SWS_BICUBIC, {0.0, 0.0}},
                              {"super-sampling", 8, SWS_AREA, {}},
                              {"lanczos", 16, SWS_LANCZOS, {2.0}}};
    bool met = true;
    for (const Filter &filter : filters) {
        // Made once per filter and outside the timed calls. The set-up of gfRescale falls inside
        // its first timed run instead, and the median over the runs keeps that one from deciding
        // the ratio.
        SwsContext *context = sws_getContext(kSourceWidth, kSourceHeight, AV_PIX_FMT_BGRA, kWidth, kHeight,
                                             AV_PIX_FMT_BGRA, filter.flags, nullptr, nullptr,
                                             filter.parameters.empty() ? nullptr : filter.parameters.data());
        if (!context) {
            std::printf("%s: the scaling library refused the geometry\n", filter.name);
            return 1;
        }
        const uint8_t *const sourcePlanes[1] = {source.data()};
        // Strides are in bytes: 1920 * 4 = 7680 here and 1280 * 4 = 5120 for the destination.
        const int sourceStrides[1] = {kSourceWidth * 4};
        uint8_t *const destinationPlanes[1] = {destination.data()};
        const int destinationStrides[1] = {kWidth * 4};

        // The counter runs on across filters, so only the difference over this filter's runs is
        // judged.
        const unsigned long long setupsBefore = gfRescaleSetupCount();
        std::vector<double> ours, direct;
        for (int run = 0; run < kRuns; ++run) {
            const auto [oursTime, directTime] = timeRun(
                [&] {
                    gfRescaleRGB32(source.data(), kSourceWidth, kSourceHeight, destination.data(), kWidth,
                                   kHeight, filter.interpolation);
                },
                [&] {
                    sws_scale(context, sourcePlanes, sourceStrides, 0, kSourceHeight, destinationPlanes,
                              destinationStrides);
                });
            ours.push_back(oursTime);
            direct.push_back(directTime);
        }
        sws_freeContext(context);
        const unsigned long long setups = gfRescaleSetupCount() - setupsBefore;
        const double ratio = median(ours) / median(direct);
        // One set-up has to serve all 5 * 200 = 1000 frames. At 5.0 ms direct, 5.4 ms passes
        // (1.08) and 5.6 ms fails (1.12). A miss sticks, yet the remaining filters are still
        // measured and printed.
        met = met && ratio <= 1.10 && setups == 1;
        std::printf("%s: gfRescale %.2f ms/frame, libswscale %.2f ms/frame, ratio %.2f, set-ups %llu\n",
                    filter.name, median(ours), median(direct), ratio, setups);
    }
    bench::Targets targets;
    targets.check(met, "ratio at most 1.10 and one set-up for every interpolation");
    return targets.finish();
}
