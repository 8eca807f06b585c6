#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QSize>

// Image helpers shared by the capture pipelines and the hybrid codec. Pixels are handled as raw
// bytes: the first three bytes of a pixel are blue, green, red; the fourth byte of a 32-bit pixel
// is alpha (or unused).

// Copies the first three bytes of each pixel of a size-sized rectangle from source to destination.
// 24- and 32-bit images mix freely; the fourth byte of a 32-bit destination is left as it was.
// Copies nothing unless every coordinate is 0 or more, the rectangle lies wholly inside both images
// and both images are 24 or 32 bits deep.
void gfCopyImageRect(const QImage &source, QImage &destination, QPoint sourcePosition,
                     QPoint destinationPosition, QSize size);

// Places source into destination with its top-left corner at position. An empty region copies the
// whole source (nothing when it does not fit); otherwise only the parts of the source inside the
// region are copied, and parts leaving the destination are skipped.
void gfCopyImageIntoRegion(const QImage &source, QImage &destination, const QPoint &position,
                           const QRegion &region);

// For a 32-bit image, whether any pixel's fourth byte is not 0; false for any other depth.
bool gfHasAlpha(const QImage &image);
// For a 32-bit image, sets every pixel's fourth byte; other depths are left unchanged.
void gfSetAlpha(QImage &image, uchar alpha);

// The largest rectangle of the source's aspect ratio centred in (x, y, width, height). Computed in
// single precision; the result is truncated to whole numbers when the source is the wider one.
QRectF gfFitRectKeepingAspectRatio(double sourceWidth, double sourceHeight, double x, double y, double width,
                                   double height);

// value rounded up to a multiple, in unsigned 32-bit arithmetic (so 0xFFFFFFFF rounds to 0).
// A multiple below 1 leaves the value as it is.
int gfRoundUpToMultiple(unsigned value, int multiple);

// Compares two frames of equal geometry in blocks of 32 x 32 pixels and answers the changed area,
// joined into cells of 5 x 5 blocks. Each pass samples one row of every block not yet found changed,
// following a process-wide interleaved row order; 32 passes compare every row. Rows are
// width x bytesPerPixel long, padded to a multiple of 4 unless the pixel has 4 bytes.
// Call from one thread only: the row order position is shared by the whole process.
QRegion gfFindDifferences(int passes, const uchar *previous, const uchar *current, int width, int height,
                          int bytesPerPixel);

// Turns the non-zero bytes of a row-major mask of rows x columns cells into rectangles of cells
// (x = column, y = row) that cover exactly those cells without overlapping, larger ones first, and
// appends them to rectangles. Every mask byte is 0 afterwards.
void gfDecomposeMaskIntoRectangles(uchar *mask, int rows, int columns, QList<QRect> &rectangles);

// The largest all-non-zero rectangle of cells whose top-left corner is (startColumn, startRow); of
// equal areas the lower one wins. An empty rectangle when the start cell is 0.
QRect gfFindLargestRectangle(const uchar *mask, int rows, int columns, int startRow, int startColumn);

// Scans the window (x, y, width, height) of a byte mask whose rows are stride bytes apart and gives
// the smallest box, relative to the window, holding all its non-zero bytes. Answers whether there is
// one; the out values start at width - 1, 0, height - 1, 0.
bool gfFindMaskBoundingBox(const uchar *mask, int stride, int x, int y, int width, int height, int &minimumX,
                           int &maximumX, int &minimumY, int &maximumY);
