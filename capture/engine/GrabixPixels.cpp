#include "GrabixPixels.h"

#include <algorithm>

int GrabixSlotLength(int slot, int rate)
{
    return ((slot + 1) * 1000) / rate - (slot * 1000) / rate;
}

GrabixRect GrabixRotateRect(const GrabixRect &r, int rotation, int w, int h)
{
    switch (rotation) {
    case 1:
        return {h - 1 - r.bottom, r.left, h - 1 - r.top, r.right};
    case 2:
        return {w - 1 - r.right, h - 1 - r.bottom, w - 1 - r.left, h - 1 - r.top};
    case 3:
        return {r.top, w - 1 - r.right, r.bottom, w - 1 - r.left};
    default:
        return r;
    }
}

GrabixRect GrabixClipToSource(const GrabixRect &r, int sourceWidth, int sourceHeight)
{
    const int x = std::max(r.left, 0);
    const int y = std::max(r.top, 0);
    const int width = std::min(sourceWidth - x, r.right - x + 1);
    const int height = std::min(sourceHeight - y, r.bottom - y + 1);
    return {x, y, x + width - 1, y + height - 1};
}

void GrabixRGBtoNV12(const std::uint8_t *source, std::uint8_t *yPlane, std::uint8_t *uvPlane, int width,
                     int height, int rowLength)
{
    const int chromaRows = height / 2;
    for (int row = 0; row < height; ++row) {
        const std::uint8_t *p = source + std::size_t(row) * width * 4;
        std::uint8_t *y = yPlane + std::size_t(row) * rowLength;
        for (int x = 0; x < width; ++x)
            y[x] = std::uint8_t((38 * p[4 * x + 2] + 75 * p[4 * x + 1] + 15 * p[4 * x]) >> 7);
        if (row % 2 != 0 || row / 2 >= chromaRows)
            continue;
        std::uint8_t *uv = uvPlane + std::size_t(row / 2) * rowLength;
        for (int x = 0; x + 1 < width; x += 2) {
            int u[2], v[2];
            for (int k = 0; k < 2; ++k) {
                const int b = p[4 * (x + k)], g = p[4 * (x + k) + 1], r = p[4 * (x + k) + 2];
                const int luma = (38 * r + 75 * g + 15 * b) >> 7;
                u[k] = (((b - luma) * 71) >> 7) + 128;
                v[k] = (((r - luma) * 91) >> 7) + 128;
            }
            uv[x] = std::uint8_t((u[0] + u[1]) >> 1);
            uv[x + 1] = std::uint8_t((v[0] + v[1]) >> 1);
        }
    }
}

void GrabixPackRow16(const std::uint8_t *s, std::uint16_t *t, int width, bool rgb565)
{
    for (int x = 0; x < width; ++x, s += 4) {
        const int b = s[0], g = s[1], r = s[2];
        t[x] = rgb565 ? std::uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))
                      : std::uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    }
}
