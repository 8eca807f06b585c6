#include "BandedConversion.h"

#include "TVKTileWorkers.h"
#include "platform/PixelConversion.h"

#include <thread>

void gfConvertBgraToI420Band(const uchar *bgra, int bgraStride, int width, int top, int rows, uchar *y,
                             int yStride, uchar *u, int uStride, uchar *v, int vStride)
{
    const int chromaTop = top / 2;
    platform::convertBgraToI420(bgra + qptrdiff(top) * bgraStride, bgraStride, width, rows,
                                y + qptrdiff(top) * yStride, yStride, u + qptrdiff(chromaTop) * uStride,
                                uStride, v + qptrdiff(chromaTop) * vStride, vStride);
}

void gfConvertBgraToI420InBands(TVKTileWorkers *workers, const uchar *bgra, int bgraStride, int width,
                                int height, uchar *y, int yStride, uchar *u, int uStride, uchar *v,
                                int vStride)
{
    auto convertRows = [=](int top, int rows) {
        gfConvertBgraToI420Band(bgra, bgraStride, width, top, rows, y, yStride, u, uStride, v, vStride);
    };
    const int threads = workers ? workers->mpGetThreadCount() : 1;
    if (threads < 2 || qint64(width) * height < kBandedConversionMinimumPixels || height < 4 * threads) {
        convertRows(0, height);
        return;
    }
    // Two bands a thread: a helper that wakes late leaves the caller fewer rows to wait for.
    const int bands = 2 * threads;
    const int bandRows = ((height + bands - 1) / bands + 1) & ~1;
    workers->mpRun(bands, [&](int band) {
        const int top = band * bandRows;
        if (top < height)
            convertRows(top, qMin(bandRows, height - top));
    });
}

void gfConvertBgraToI420WithHelper(std::unique_ptr<TVKTileWorkers> &helper, const uchar *bgra, int bgraStride,
                                   int width, int height, uchar *y, int yStride, uchar *u, int uStride,
                                   uchar *v, int vStride)
{
    if (!helper && qint64(width) * height >= kBandedConversionMinimumPixels &&
        std::thread::hardware_concurrency() >= 2)
        helper = std::make_unique<TVKTileWorkers>(2);
    gfConvertBgraToI420InBands(helper.get(), bgra, bgraStride, width, height, y, yStride, u, uStride, v,
                               vStride);
}
