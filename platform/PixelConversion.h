#pragma once

#include <QtGlobal>

namespace platform {

// Converts 32-bit pixels (bytes blue, green, red, ignored) into planar YCbCr 4:2:0 with the BT.601
// studio-range matrix: luma 16..235, chroma 16..240 around 128. Each chroma sample is the mean of
// its 2x2 block; an odd last column or row counts its own pixels twice. Chroma planes hold
// (width + 1) / 2 by (height + 1) / 2 samples. Strides are in bytes. The work is libyuv's.
void convertBgraToI420(const uchar *bgra, int bgraStride, int width, int height, uchar *y, int yStride,
                       uchar *u, int uStride, uchar *v, int vStride);

} // namespace platform
