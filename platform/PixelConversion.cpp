#include "PixelConversion.h"

#include <cstdint>

// Every encoded frame passes through here, so the row loops are written for the vectoriser (the
// file is built with -O3). On x86-64 a second copy of the loops is built for AVX2 and chosen at
// the first call when the processor has it. The choice is made by hand rather than through an
// ifunc resolver, which would run before a sanitizer's runtime is ready.
#define LUMI_INLINE inline __attribute__((always_inline))

namespace platform {
namespace {

// 8-bit fixed point: Y = 16 + (66 R + 129 G + 25 B) / 256, rounded.
LUMI_INLINE void lumaRow(const std::uint32_t *__restrict pixels, uchar *__restrict luma, int width)
{
    for (int x = 0; x < width; ++x) {
        const std::uint32_t p = pixels[x];
        const int b = int(p & 0xFF);
        const int g = int((p >> 8) & 0xFF);
        const int r = int((p >> 16) & 0xFF);
        luma[x] = uchar(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
    }
}

// Chroma from the sums of 2x2 blocks of the rows above and below; pairs is width / 2.
LUMI_INLINE void chromaRow(const std::uint32_t *__restrict above, const std::uint32_t *__restrict below,
                           uchar *__restrict u, uchar *__restrict v, int pairs)
{
    for (int x = 0; x < pairs; ++x) {
        const std::uint32_t p0 = above[2 * x];
        const std::uint32_t p1 = above[2 * x + 1];
        const std::uint32_t p2 = below[2 * x];
        const std::uint32_t p3 = below[2 * x + 1];
        const int b = int(p0 & 0xFF) + int(p1 & 0xFF) + int(p2 & 0xFF) + int(p3 & 0xFF);
        const int g =
            int((p0 >> 8) & 0xFF) + int((p1 >> 8) & 0xFF) + int((p2 >> 8) & 0xFF) + int((p3 >> 8) & 0xFF);
        const int r =
            int((p0 >> 16) & 0xFF) + int((p1 >> 16) & 0xFF) + int((p2 >> 16) & 0xFF) + int((p3 >> 16) & 0xFF);
        u[x] = uchar(((-38 * r - 74 * g + 112 * b + 512) >> 10) + 128);
        v[x] = uchar(((112 * r - 94 * g - 18 * b + 512) >> 10) + 128);
    }
}

LUMI_INLINE void convertRows(const uchar *bgra, int bgraStride, int width, int height, uchar *y, int yStride,
                             uchar *u, int uStride, uchar *v, int vStride)
{
    const int pairs = width / 2;
    for (int row = 0; row < height; row += 2) {
        const int next = row + 1 < height ? row + 1 : row;
        const auto *above = reinterpret_cast<const std::uint32_t *>(bgra + qptrdiff(row) * bgraStride);
        const auto *below = reinterpret_cast<const std::uint32_t *>(bgra + qptrdiff(next) * bgraStride);
        lumaRow(above, y + qptrdiff(row) * yStride, width);
        if (next != row)
            lumaRow(below, y + qptrdiff(next) * yStride, width);
        uchar *uRow = u + qptrdiff(row / 2) * uStride;
        uchar *vRow = v + qptrdiff(row / 2) * vStride;
        chromaRow(above, below, uRow, vRow, pairs);
        if (width % 2) {
            // The odd last column: its pixels stand in for the missing right neighbours.
            const std::uint32_t block[2][2] = {{above[width - 1], above[width - 1]},
                                               {below[width - 1], below[width - 1]}};
            chromaRow(block[0], block[1], uRow + pairs, vRow + pairs, 1);
        }
    }
}

void convertBaseline(const uchar *bgra, int bgraStride, int width, int height, uchar *y, int yStride,
                     uchar *u, int uStride, uchar *v, int vStride)
{
    convertRows(bgra, bgraStride, width, height, y, yStride, u, uStride, v, vStride);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void convertAvx2(const uchar *bgra, int bgraStride, int width, int height,
                                                 uchar *y, int yStride, uchar *u, int uStride, uchar *v,
                                                 int vStride)
{
    convertRows(bgra, bgraStride, width, height, y, yStride, u, uStride, v, vStride);
}
#endif

using Converter = void (*)(const uchar *, int, int, int, uchar *, int, uchar *, int, uchar *, int);

Converter bestConverter()
{
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return convertAvx2;
#endif
    return convertBaseline;
}

} // namespace

void convertBgraToI420(const uchar *bgra, int bgraStride, int width, int height, uchar *y, int yStride,
                       uchar *u, int uStride, uchar *v, int vStride)
{
    if (!bgra || width <= 0 || height <= 0)
        return;
    static const Converter converter = bestConverter();
    converter(bgra, bgraStride, width, height, y, yStride, u, uStride, v, vStride);
}

} // namespace platform
