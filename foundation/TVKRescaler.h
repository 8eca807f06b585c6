#pragma once

#include <QtGlobal>

// Image rescaling for the capture pipelines.
//
// Pixel formats: 1 32-bit (blue, green, red, fourth byte; the fourth byte is scaled like a colour),
// 2 24-bit (blue, green, red), 3 16-bit RGB555 and 4 16-bit RGB565 (both little-endian; scaled
// through 32-bit work images). Rows must be exactly width x bytes per pixel long: the width is
// taken from the bytes per line.
//
// Interpolation codes: 0 automatic (linear), 1 nearest neighbour, 2 linear, 4 cubic (b = c = 0),
// 8 super-sampling (linear when enlarging), 16 Lanczos with 2 lobes. Borders are replicated.
//
// The set-up is cached for the whole process and rebuilt only when the geometry, format or
// interpolation changes, so a stream of equal-sized frames costs one resize per frame. The cache is
// not guarded: calls must not overlap.

// Scales a 32-bit image (bytes per line width x 4 on both sides).
int gfRescaleRGB32(const uchar *source, int sourceWidth, int sourceHeight, uchar *destination,
                   int destinationWidth, int destinationHeight, int interpolation);

// Scales the whole source onto the whole destination. Answers 0 when it scaled, -1 when it left the
// destination untouched (unknown format or interpolation, empty or missing image, a geometry that
// cannot be scaled; the last is logged when it is set up).
int gfRescale(const uchar *source, int sourceBytesPerLine, int sourceHeight, uchar *destination,
              int destinationBytesPerLine, int destinationHeight, int interpolation, int format);

// Prepares the cached set-up; interpolation comes back as the one actually used.
void gfRescaleSetup(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight,
                    int &interpolation, int format);

// How many set-ups have been built since the process started.
quint64 gfRescaleSetupCount();

// Converters over width x rows pixels stored back to back; all answer 0. The conversions to 32 bits
// write the first three bytes of each pixel and leave the fourth as it was.
int gfConvertRGB32ToRGB555(const uchar *source, int width, int rows, uchar *destination);
int gfConvertRGB555ToRGB32(const uchar *source, int width, int rows, uchar *destination);
int gfConvertRGB32ToRGB565(const uchar *source, int width, int rows, uchar *destination);
int gfConvertRGB565ToRGB32(const uchar *source, int width, int rows, uchar *destination);
