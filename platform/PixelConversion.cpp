#include "PixelConversion.h"

#include <libyuv/convert.h>

namespace platform {

void convertBgraToI420(const uchar *bgra, int bgraStride, int width, int height, uchar *y, int yStride,
                       uchar *u, int uStride, uchar *v, int vStride)
{
    if (!bgra || width <= 0 || height <= 0)
        return;
    // libyuv's "ARGB" is a little-endian word, so its bytes lie blue, green, red, alpha as ours do;
    // the fourth byte is never read.
    libyuv::ARGBToI420(bgra, bgraStride, y, yStride, u, uStride, v, vStride, width, height);
}

} // namespace platform
