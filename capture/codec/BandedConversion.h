#pragma once

#include <QtGlobal>

#include <memory>

class TVKTileWorkers;

// Rows top .. top + rows - 1 of the picture, top even; the planes' pointers are those of the whole picture.
void gfConvertBgraToI420Band(const uchar *bgra, int bgraStride, int width, int top, int rows, uchar *y,
                             int yStride, uchar *u, int uStride, uchar *v, int vStride);

// BGRA to planar YCbCr 4:2:0 as platform::convertBgraToI420 does it, with the picture cut into
// horizontal bands of an even number of rows that the workers convert side by side. Every 2x2 chroma
// block lies inside one band, so the planes come out exactly as from one call over the whole picture.
// Small pictures, and a null or one-thread worker set, are converted on the calling thread alone.
void gfConvertBgraToI420InBands(TVKTileWorkers *workers, const uchar *bgra, int bgraStride, int width,
                                int height, uchar *y, int yStride, uchar *u, int uStride, uchar *v,
                                int vStride);

// Pictures of fewer pixels are converted in one piece: handing out bands costs more than it saves.
constexpr qint64 kBandedConversionMinimumPixels = 640 * 480;

// gfConvertBgraToI420InBands with a helper thread of the caller's own: started in helper the first
// time a picture is large enough for bands (on a machine of more than one core) and kept there.
void gfConvertBgraToI420WithHelper(std::unique_ptr<TVKTileWorkers> &helper, const uchar *bgra, int bgraStride,
                                   int width, int height, uchar *y, int yStride, uchar *u, int uStride,
                                   uchar *v, int vStride);
