#include "TVKImageHelpers.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace {

constexpr int kBlockSize = 32;
constexpr int kCellBlocks = 5;

// Rows sampled in this order find typical changes after a few passes.
constexpr int kRowOrder[kBlockSize] = {0, 4, 8,  12, 16, 20, 24, 28, 1, 5, 9,  13, 17, 21, 25, 29,
                                       2, 6, 10, 14, 18, 22, 26, 30, 3, 7, 11, 15, 19, 23, 27, 31};
// Relaxed atomic: the position only needs to advance, never to order other memory.
std::atomic<int> gvRowOrderPosition{0};

bool mfIsCopyableDepth(int depth)
{
    return depth == 24 || depth == 32;
}

bool mfFitsInside(const QImage &image, QPoint position, QSize size)
{
    return position.x() >= 0 && position.y() >= 0 && size.width() <= image.width() - position.x() &&
           size.height() <= image.height() - position.y();
}

int mfCeilDiv(int value, int divisor)
{
    return (value + divisor - 1) / divisor;
}

// Whether the rectangle's cells are all still non-zero.
bool mfIsRectangleSet(const uchar *mask, int columns, const QRect &rectangle)
{
    for (int row = rectangle.top(); row <= rectangle.bottom(); ++row) {
        const uchar *cell = mask + static_cast<size_t>(row) * columns + rectangle.left();
        for (int column = 0; column < rectangle.width(); ++column) {
            if (!cell[column])
                return false;
        }
    }
    return true;
}

void mfClearRectangle(uchar *mask, int columns, const QRect &rectangle)
{
    for (int row = rectangle.top(); row <= rectangle.bottom(); ++row)
        std::memset(mask + static_cast<size_t>(row) * columns + rectangle.left(), 0, rectangle.width());
}

// One decomposition pass: answers whether every candidate could be taken.
bool mfDecomposePass(uchar *mask, int rows, int columns, QList<QRect> &rectangles)
{
    std::vector<QRect> candidates;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (mask[static_cast<size_t>(row) * columns + column])
                candidates.push_back(gfFindLargestRectangle(mask, rows, columns, row, column));
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const QRect &a, const QRect &b) {
        return a.width() * a.height() > b.width() * b.height();
    });
    bool complete = true;
    for (const QRect &candidate : candidates) {
        if (!mfIsRectangleSet(mask, columns, candidate)) {
            complete = false;
            continue;
        }
        rectangles.append(candidate);
        mfClearRectangle(mask, columns, candidate);
    }
    return complete;
}

// Marks in changed (one byte per block) every block whose sampled row differs.
void mfSampleBlocks(int passes, const uchar *previous, const uchar *current, int width, int height,
                    int bytesPerPixel, int bytesPerLine, int blockColumns, int blockRows, uchar *changed)
{
    for (int pass = 0; pass < passes; ++pass) {
        const int position = gvRowOrderPosition.load(std::memory_order_relaxed);
        const int offset = kRowOrder[position];
        for (int blockRow = 0; blockRow < blockRows; ++blockRow) {
            const int top = blockRow * kBlockSize;
            const int blockHeight = std::min(kBlockSize, height - top);
            const size_t line = static_cast<size_t>(top + offset % blockHeight) * bytesPerLine;
            uchar *blockChanged = changed + static_cast<size_t>(blockRow) * blockColumns;
            for (int blockColumn = 0; blockColumn < blockColumns; ++blockColumn) {
                if (blockChanged[blockColumn])
                    continue;
                const int left = blockColumn * kBlockSize;
                const size_t start = line + static_cast<size_t>(left) * bytesPerPixel;
                const size_t length = static_cast<size_t>(std::min(kBlockSize, width - left)) * bytesPerPixel;
                if (std::memcmp(previous + start, current + start, length) != 0)
                    blockChanged[blockColumn] = 1;
            }
        }
        gvRowOrderPosition.store((position + 1) % kBlockSize, std::memory_order_relaxed);
    }
}

// The changed-block box of one cell, relative to the cell.
struct CellBox
{
    int minimumX = 0;
    int maximumX = 0;
    int minimumY = 0;
    int maximumY = 0;
};

} // namespace

void gfCopyImageRect(const QImage &source, QImage &destination, QPoint sourcePosition,
                     QPoint destinationPosition, QSize size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return;
    if (!mfIsCopyableDepth(source.depth()) || !mfIsCopyableDepth(destination.depth()))
        return;
    if (!mfFitsInside(source, sourcePosition, size) || !mfFitsInside(destination, destinationPosition, size))
        return;
    const int sourceStep = source.depth() / 8;
    const int destinationStep = destination.depth() / 8;
    for (int row = 0; row < size.height(); ++row) {
        const uchar *from = source.constScanLine(sourcePosition.y() + row) + sourcePosition.x() * sourceStep;
        uchar *to =
            destination.scanLine(destinationPosition.y() + row) + destinationPosition.x() * destinationStep;
        for (int column = 0; column < size.width(); ++column) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            from += sourceStep;
            to += destinationStep;
        }
    }
}

void gfCopyImageIntoRegion(const QImage &source, QImage &destination, const QPoint &position,
                           const QRegion &region)
{
    if (region.isEmpty()) {
        gfCopyImageRect(source, destination, QPoint(0, 0), position, source.size());
        return;
    }
    const QRegion inside = region.intersected(QRect(position, source.size()));
    const QRect bounds = destination.rect();
    for (const QRect &rectangle : inside) {
        if (!bounds.contains(rectangle))
            continue;
        gfCopyImageRect(source, destination, rectangle.topLeft() - position, rectangle.topLeft(),
                        rectangle.size());
    }
}

bool gfHasAlpha(const QImage &image)
{
    if (image.depth() != 32)
        return false;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *pixel = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x, pixel += 4) {
            if (pixel[3])
                return true;
        }
    }
    return false;
}

void gfSetAlpha(QImage &image, uchar alpha)
{
    if (image.depth() != 32)
        return;
    for (int y = 0; y < image.height(); ++y) {
        uchar *pixel = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x, pixel += 4)
            pixel[3] = alpha;
    }
}

QRectF gfFitRectKeepingAspectRatio(double sourceWidth, double sourceHeight, double x, double y, double width,
                                   double height)
{
    const float ratio = static_cast<float>(sourceWidth) / static_cast<float>(sourceHeight);
    const float targetRatio = static_cast<float>(width) / static_cast<float>(height);
    if (targetRatio > ratio) {
        const float newWidth = ratio * static_cast<float>(height);
        return QRectF(x + (static_cast<float>(width) - newWidth) * 0.5f, y, newWidth, height);
    }
    const float newHeight = static_cast<float>(width) / ratio;
    return QRectF(static_cast<int>(x),
                  static_cast<int>(static_cast<float>(y) + (static_cast<float>(height) - newHeight) * 0.5f),
                  static_cast<int>(width), static_cast<int>(newHeight));
}

int gfRoundUpToMultiple(unsigned value, int multiple)
{
    if (multiple < 1)
        return static_cast<int>(value);
    const unsigned step = static_cast<unsigned>(multiple);
    const unsigned remainder = value % step;
    return static_cast<int>(remainder == 0 ? value : value + step - remainder);
}

QRegion gfFindDifferences(int passes, const uchar *previous, const uchar *current, int width, int height,
                          int bytesPerPixel)
{
    if (!previous || !current || width <= 0 || height <= 0 || bytesPerPixel <= 0)
        return QRegion();
    const int blockColumns = mfCeilDiv(width, kBlockSize);
    const int blockRows = mfCeilDiv(height, kBlockSize);
    const int rowLength = width * bytesPerPixel;
    const int bytesPerLine = bytesPerPixel == 4 ? rowLength : gfRoundUpToMultiple(rowLength, 4);

    std::vector<uchar> changed(static_cast<size_t>(blockColumns) * blockRows, 0);
    mfSampleBlocks(passes, previous, current, width, height, bytesPerPixel, bytesPerLine, blockColumns,
                   blockRows, changed.data());

    const int cellColumns = mfCeilDiv(blockColumns, kCellBlocks);
    const int cellRows = mfCeilDiv(blockRows, kCellBlocks);
    std::vector<uchar> cellMask(static_cast<size_t>(cellColumns) * cellRows, 0);
    std::vector<CellBox> boxes(cellMask.size());
    for (int cellRow = 0; cellRow < cellRows; ++cellRow) {
        for (int cellColumn = 0; cellColumn < cellColumns; ++cellColumn) {
            const size_t index = static_cast<size_t>(cellRow) * cellColumns + cellColumn;
            const int x = cellColumn * kCellBlocks;
            const int y = cellRow * kCellBlocks;
            CellBox &box = boxes[index];
            cellMask[index] = gfFindMaskBoundingBox(
                changed.data(), blockColumns, x, y, std::min(kCellBlocks, blockColumns - x),
                std::min(kCellBlocks, blockRows - y), box.minimumX, box.maximumX, box.minimumY, box.maximumY);
        }
    }

    QList<QRect> cellRectangles;
    gfDecomposeMaskIntoRectangles(cellMask.data(), cellRows, cellColumns, cellRectangles);

    QRegion region;
    for (const QRect &cells : cellRectangles) {
        const auto box = [&](int row, int column) -> const CellBox & {
            return boxes[static_cast<size_t>(row) * cellColumns + column];
        };
        int left = kCellBlocks, right = 0, top = kCellBlocks, bottom = 0;
        for (int row = cells.top(); row <= cells.bottom(); ++row) {
            left = std::min(left, box(row, cells.left()).minimumX);
            right = std::max(right, box(row, cells.right()).maximumX);
        }
        for (int column = cells.left(); column <= cells.right(); ++column) {
            top = std::min(top, box(cells.top(), column).minimumY);
            bottom = std::max(bottom, box(cells.bottom(), column).maximumY);
        }
        const int x = (cells.left() * kCellBlocks + left) * kBlockSize;
        const int y = (cells.top() * kCellBlocks + top) * kBlockSize;
        const int w = std::min((cells.width() * kCellBlocks + right - left - 4) * kBlockSize, width - x);
        const int h = std::min((cells.height() * kCellBlocks + bottom - top - 4) * kBlockSize, height - y);
        if (w > 0 && h > 0)
            region += QRect(x, y, w, h);
    }
    return region;
}

void gfDecomposeMaskIntoRectangles(uchar *mask, int rows, int columns, QList<QRect> &rectangles)
{
    if (!mask || rows <= 0 || columns <= 0)
        return;
    while (!mfDecomposePass(mask, rows, columns, rectangles)) {
    }
}

QRect gfFindLargestRectangle(const uchar *mask, int rows, int columns, int startRow, int startColumn)
{
    QRect best(startColumn, startRow, 0, 0);
    int bestArea = 0;
    int widest = columns - startColumn;
    for (int height = 1; height <= rows - startRow; ++height) {
        // The h x w block is all non-zero exactly when every one of its rows runs at least w cells.
        const uchar *row = mask + static_cast<size_t>(startRow + height - 1) * columns + startColumn;
        int run = 0;
        while (run < widest && row[run])
            ++run;
        widest = run;
        if (widest == 0)
            break;
        if (widest * height > bestArea) {
            bestArea = widest * height;
            best = QRect(startColumn, startRow, widest, height);
        }
    }
    return best;
}

bool gfFindMaskBoundingBox(const uchar *mask, int stride, int x, int y, int width, int height, int &minimumX,
                           int &maximumX, int &minimumY, int &maximumY)
{
    minimumX = width - 1;
    maximumX = 0;
    minimumY = height - 1;
    maximumY = 0;
    bool found = false;
    for (int row = 0; row < height; ++row) {
        const uchar *line = mask + static_cast<size_t>(y + row) * stride + x;
        for (int column = 0; column < width; ++column) {
            if (!line[column])
                continue;
            found = true;
            minimumX = std::min(minimumX, column);
            maximumX = std::max(maximumX, column);
            minimumY = std::min(minimumY, row);
            maximumY = std::max(maximumY, row);
        }
    }
    return found;
}
