#include "TVKHybridCodec.h"

#include "ICLoggerModel.h"
#include "JPEGWriter.h"
#include "RLE_Block.h"
#include "TVKImageHelpers.h"
#include "TVKScreenGrabberImage.h"
#include "TVKTileWorkers.h"
#include "TVKTimestampProvider.h"

#include <QDataStream>
#include <QImage>
#include <QThread>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {
// The image's pixels inside rect, read where they lie (the frame image is only read); a rectangle
// reaching outside the image is copied out with black in the missing part.
QImage pixelsOf(const TVKScreenGrabberImage *image, const QRect &rect)
{
    const QRect bounds(0, 0, image->mpGetWidth(), image->mpGetHeight());
    if (!bounds.contains(rect)) {
        const QImage whole(image->mpGetBuffer(), bounds.width(), bounds.height(), image->mpGetBytesPerLine(),
                           image->mpGetFormat());
        return whole.copy(rect);
    }
    const uchar *first =
        image->mpGetScanLine(rect.top()) + qptrdiff(rect.left()) * image->mpGetBytesPerPixel();
    return QImage(first, rect.width(), rect.height(), image->mpGetBytesPerLine(), image->mpGetFormat());
}

// A frame's RLE batch, its JPEG batch and, when frames come back to back, the next frame's follow each
// other within tens of microseconds: threads that stay awake that long take them up without being woken.
constexpr std::chrono::microseconds kKeepAwake{100};

// About how long the pieces of the first rectangle are across its longer side: eight pieces of a
// 1920-pixel frame, each a whole number of 16-pixel JPEG blocks.
constexpr int kPieceLength = 240;

// The first rectangle cut across its longer side into pieces, which go after the others: it is
// usually the largest, and pieces of it even out the parallel work. There are at least two pieces,
// and their number depends on the rectangle alone, so the frame's bytes do not depend on how many
// threads code it.
QList<QRect> spreadFirst(QList<QRect> rectangles)
{
    if (rectangles.isEmpty())
        return rectangles;
    const QRect first = rectangles.takeFirst();
    const bool across = first.width() > first.height();
    const int length = across ? first.width() : first.height();
    const int pieces = std::max(2, (length + kPieceLength - 1) / kPieceLength);
    for (int i = 0; i < pieces; ++i) {
        const int from = int(qint64(length) * i / pieces);
        const int to = int(qint64(length) * (i + 1) / pieces);
        rectangles << (across ? QRect(first.x() + from, first.y(), to - from, first.height())
                              : QRect(first.x(), first.y() + from, first.width(), to - from));
    }
    return rectangles;
}

// Saves the image behind what the output holds; false when it could not, with the output as it was.
using ImageWriter = bool (*)(const QImage &image, int quality, QByteArray *output);

bool appendPNG(const QImage &image, int quality, QByteArray *output)
{
    return gfAppendSavedImage(image, "png", quality, output);
}

bool encodeImageBlock(TVKScreenGrabberImage *image, const QRect &rect, quint8 type, const char *format,
                      ImageWriter write, int quality, QByteArray *output)
{
    if (!rect.isValid() || !image || !image->mpGetBuffer())
        return true;
    // The block's header goes first with the length left open; the image is saved right behind it, in
    // the output itself, and the length is filled in once known (big-endian, as the stream writes it).
    const int start = output->size();
    {
        QDataStream stream(output, QIODevice::WriteOnly | QIODevice::Append);
        stream.setVersion(QDataStream::Qt_4_0);
        stream << type << quint32(0) << quint16(rect.x()) << quint16(rect.y());
    }
    const int headerBytes = output->size() - start;
    if (!write(pixelsOf(image, rect), quality, output)) {
        // The block goes out empty, its length 0: a decoder draws nothing for it, and the next
        // frames' blocks still follow it in order.
        std::printf("Could not convert image to %s\n", format);
        gfLog(gLogWarn, QStringLiteral("Could not convert image to %1").arg(QLatin1String(format)));
        return false;
    }
    const quint32 length = quint32(output->size() - start - headerBytes);
    uchar *field = reinterpret_cast<uchar *>(output->data()) + start + 1;
    for (int i = 0; i < 4; ++i)
        field[i] = uchar(length >> (24 - 8 * i));
    return true;
}

// Empties the array but keeps its memory for the next frame's bytes; an array shared with another
// holder lets go of the shared bytes instead of copying them.
void emptyKeepingMemory(QByteArray &bytes)
{
    if (!bytes.isDetached()) {
        bytes.clear();
        return;
    }
    bytes.reserve(bytes.capacity());
    bytes.resize(0);
}

quint32 area(const QRect &rect)
{
    return quint32(rect.width()) * quint32(rect.height());
}
} // namespace

bool gfEncodeJPEGTile(TVKScreenGrabberImage *image, const QRect &rect, int quality, QByteArray *output)
{
    return encodeImageBlock(image, rect, 1, "jpeg", gfAppendJPEG, quality, output);
}

bool gfEncodePNGTile(TVKScreenGrabberImage *image, const QRect &rect, QByteArray *output)
{
    return encodeImageBlock(image, rect, 2, "png", appendPNG, -1, output);
}

TVKHybridCodec::TVKHybridCodec()
    : TVKCodec(QStringLiteral("HYBRID")), mvOutput(new QByteArray), mvOwnsOutput(true),
      mvOwnClock(new TVKTimerTimestampProvider), mvClock(mvOwnClock.get()),
      mvThreadCount(std::max(1, QThread::idealThreadCount()))
{
}

TVKHybridCodec::~TVKHybridCodec()
{
    if (mvOwnsOutput)
        delete mvOutput;
}

void TVKHybridCodec::mpSetOutput(QByteArray *output)
{
    if (mvOwnsOutput)
        delete mvOutput;
    mvOwnsOutput = !output;
    mvOutput = output ? output : new QByteArray;
}

void TVKHybridCodec::mpSetModeAndTileSize(int mode, int tileSize)
{
    mvMode = mode;
    mvTileSize = tileSize;
}

void TVKHybridCodec::mpSetClock(TVKTimestampProvider *clock)
{
    mvClock = clock ? clock : mvOwnClock.get();
}

quint32 TVKHybridCodec::mfNow()
{
    return mvClock->mpGetTimestamp();
}

void TVKHybridCodec::mpSetSize(int width, int height)
{
    if (quint16(width) != mvWidth || quint16(height) != mvHeight)
        mvQualityUpdates.clear();
    TVKCodec::mpSetSize(width, height);
}

QList<QRegion> TVKHybridCodec::mpGetPendingQualityUpdates() const
{
    QList<QRegion> regions;
    for (const QualityUpdate &update : mvQualityUpdates)
        regions << update.mvRegion;
    return regions;
}

void TVKHybridCodec::mpBeginFrame(int width, int height)
{
    mpSetSize(width, height);
    emptyKeepingMemory(*mvOutput);
    gfWriteFrameHeader(mvOutput, mvFrameNumber, mvWidth, mvHeight);
    mvFramePixels = quint32(mvWidth) * quint32(mvHeight);
    mvRLEArea = mvJPEGArea = mvPNGArea = 0;
}

void TVKHybridCodec::mpEncode(int, TVKScreenGrabberImage *image, const QRegion &region)
{
    if (!image)
        return;
    for (const QRect &rect : region)
        mfEncodeRect(image, rect);
}

void TVKHybridCodec::mpEncode(int reserved, TVKScreenGrabberImage *image, const QRect &rect)
{
    mpEncode(reserved, image, QRegion(rect));
}

void TVKHybridCodec::mfEncodeRect(TVKScreenGrabberImage *image, QRect rect)
{
    if (!rect.isValid() || mvTileSize < 1 || !image->mpGetBuffer())
        return;
    // A region reaching outside the image would make the tile coders read past its pixels.
    rect &= QRect(0, 0, image->mpGetWidth(), image->mpGetHeight());
    if (rect.isEmpty())
        return;
    const int rows = int(std::ceil(float(rect.height()) / float(mvTileSize)));
    const int columns = int(std::ceil(float(rect.width()) / float(mvTileSize)));
    if (rows * columns == 0)
        return;
    QVector<uchar> mask(rows * columns, 0);
    int jpegCount = 0;
    int pngCount = 0;
    QList<QPair<QRect, int>> rleTiles;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int index = row * columns + column;
            const QRect tile = QRect(rect.left() + column * mvTileSize, rect.top() + row * mvTileSize,
                                     mvTileSize, mvTileSize) &
                               rect;
            if (mvMode == ModeHybrid) {
                rleTiles << qMakePair(tile, index);
            } else if (mvMode == ModeJPEG) {
                mask[index] = 1;
                ++jpegCount;
            } else if (mvMode == ModePNG) {
                mask[index] = 1;
                ++pngCount;
            }
        }
    }
    QRegion rleRegion;
    mfEncodeTiles(image, rleTiles, mask, rleRegion);
    if (mvMode == ModeHybrid)
        jpegCount = int(std::count(mask.cbegin(), mask.cend(), uchar(1)));
    if (!rleRegion.isEmpty())
        mfDropQualityUpdates(rleRegion);
    if (jpegCount) {
        const QRegion jpegRegion =
            mfEncodeImageBlocks(image, mfMergeMarkedTiles(mask, rows, columns, rect), true);
        mfAddQualityUpdates(jpegRegion);
    }
    if (pngCount)
        mfEncodeImageBlocks(image, mfMergeMarkedTiles(mask, rows, columns, rect), false);
}

void TVKHybridCodec::mfEncodeTiles(TVKScreenGrabberImage *image, const QList<QPair<QRect, int>> &tiles,
                                   QVector<uchar> &mask, QRegion &rleRegion)
{
    auto take = [&](bool coded, const QRect &tile, int index) {
        if (coded) {
            mvRLEArea += area(tile);
            rleRegion += tile;
        } else {
            mask[index] = 1;
        }
    };
    if (!mvMultiThreaded) {
        for (const auto &tile : tiles)
            take(gfEncodeRLETile(image, tile.first, mvOutput), tile.first, tile.second);
        return;
    }
    std::vector<QByteArray> &blocks = mfTaskBlocks(tiles.size());
    std::vector<char> coded(size_t(tiles.size()), 0);
    mfWorkers()->mpRun(tiles.size(), [&](int i) {
        coded[size_t(i)] = gfEncodeRLETile(image, tiles[i].first, &blocks[size_t(i)]);
    });
    for (int i = 0; i < tiles.size(); ++i) {
        if (coded[size_t(i)])
            mvOutput->append(blocks[size_t(i)]);
        take(coded[size_t(i)], tiles[i].first, tiles[i].second);
    }
}

std::vector<QByteArray> &TVKHybridCodec::mfTaskBlocks(int count)
{
    if (mvTaskBlocks.size() < size_t(count))
        mvTaskBlocks.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        emptyKeepingMemory(mvTaskBlocks[size_t(i)]);
    return mvTaskBlocks;
}

TVKTileWorkers *TVKHybridCodec::mfWorkers()
{
    if (!mvWorkers || mvWorkers->mpGetThreadCount() != mvThreadCount)
        mvWorkers = std::make_unique<TVKTileWorkers>(mvThreadCount, kKeepAwake);
    return mvWorkers.get();
}

void TVKHybridCodec::mpSetThreadCount(int threads)
{
    mvThreadCount = std::max(1, threads);
}

QList<QRect> TVKHybridCodec::mfMergeMarkedTiles(QVector<uchar> &mask, int rows, int columns,
                                                const QRect &rect) const
{
    QList<QRect> cells;
    gfDecomposeMaskIntoRectangles(mask.data(), rows, columns, cells);
    QList<QRect> rectangles;
    for (const QRect &cell : cells) {
        rectangles << (QRect(rect.left() + cell.x() * mvTileSize, rect.top() + cell.y() * mvTileSize,
                             cell.width() * mvTileSize, cell.height() * mvTileSize) &
                       rect);
    }
    return rectangles;
}

QRegion TVKHybridCodec::mfEncodeImageBlocks(TVKScreenGrabberImage *image, const QList<QRect> &rectangles,
                                            bool jpeg)
{
    const int quality = mvSecondaryImageQuality;
    quint32 &typeArea = jpeg ? mvJPEGArea : mvPNGArea;
    QRegion region;
    for (const QRect &rect : rectangles)
        region += rect;
    // A block that could not be saved still goes out (empty) and counts with its area like any other.
    if (!mvMultiThreaded) {
        for (const QRect &rect : rectangles) {
            if (jpeg)
                gfEncodeJPEGTile(image, rect, quality, mvOutput);
            else
                gfEncodePNGTile(image, rect, mvOutput);
            typeArea += area(rect);
        }
        return region;
    }
    const QList<QRect> tasks = spreadFirst(rectangles);
    std::vector<QByteArray> &blocks = mfTaskBlocks(tasks.size());
    mfWorkers()->mpRun(tasks.size(), [&](int i) {
        QByteArray *block = &blocks[size_t(i)];
        if (jpeg)
            gfEncodeJPEGTile(image, tasks[i], quality, block);
        else
            gfEncodePNGTile(image, tasks[i], block);
    });
    for (int i = 0; i < tasks.size(); ++i) {
        mvOutput->append(blocks[size_t(i)]);
        if (tasks[i].isValid())
            typeArea += area(tasks[i]);
    }
    return region;
}

void TVKHybridCodec::mfDropQualityUpdates(const QRegion &region)
{
    for (auto it = mvQualityUpdates.begin(); it != mvQualityUpdates.end();) {
        it->mvRegion -= region;
        if (it->mvRegion.isEmpty())
            it = mvQualityUpdates.erase(it);
        else
            ++it;
    }
}

void TVKHybridCodec::mfAddQualityUpdates(const QRegion &region)
{
    static constexpr int kCell = 300;
    mfDropQualityUpdates(region);
    const quint32 now = mfNow();
    for (const QRect &rect : region) {
        for (int y = rect.top(); y <= rect.bottom(); y += kCell) {
            for (int x = rect.left(); x <= rect.right(); x += kCell)
                mvQualityUpdates.append(QualityUpdate{QRegion(QRect(x, y, kCell, kCell) & rect), now});
        }
    }
}

bool TVKHybridCodec::mpUpdateQuality(int timeBudgetMs, TVKScreenGrabberImage *image)
{
    if (mvQualityUpdates.isEmpty())
        return false;
    const quint32 start = mfNow();
    const int sizeBefore = mvOutput->size();
    while (!mvQualityUpdates.isEmpty()) {
        if (qint64(mfNow() - start) >= timeBudgetMs)
            break;
        if (!mfUpdateNextArea(image))
            break;
        const quint32 elapsed = mfNow() - start;
        if (qint64(elapsed) >= timeBudgetMs)
            gfLog(gLogDebug, QStringLiteral("Stopping updating quality due to time: %1 vs %2.")
                                 .arg(elapsed)
                                 .arg(timeBudgetMs));
    }
    return mvOutput->size() > sizeBefore;
}

bool TVKHybridCodec::mfUpdateNextArea(TVKScreenGrabberImage *image)
{
    const QualityUpdate &oldest = mvQualityUpdates.first();
    if (mfNow() - oldest.mvSince <= 499 || !image)
        return false;
    // A cell whose block could not be saved goes out empty, as any failed block does, and leaves the
    // queue: queued again, a cell that cannot be saved would come back in every frame.
    for (const QRect &rect : oldest.mvRegion) {
        gfEncodeJPEGTile(image, rect, mvImageQuality, mvOutput);
        mvJPEGArea += area(rect);
    }
    mvQualityUpdates.removeFirst();
    return true;
}

void TVKHybridCodec::mpEndFrame()
{
    if (mvCompressionEnabled)
        *mvOutput = qCompress(*mvOutput, -1);
    mfAdapt(mvRLEArea + mvPNGArea + mvJPEGArea);
}

float TVKHybridCodec::mfScore() const
{
    float a = 0, b = 0;
    for (const auto &entry : mvHistory) {
        a += entry.first * entry.second;
        b += entry.second;
    }
    return b * a;
}

void TVKHybridCodec::mfAdapt(quint32 coded)
{
    const float jpegShare = coded ? float(mvJPEGArea) / float(coded) : 0.0f;
    const float changedShare = mvFramePixels ? float(coded) / float(mvFramePixels) : 0.0f;
    if (mvAdaptiveJPEGState == 0 && mvMode == ModeHybrid) {
        if (!coded)
            return;
        mvHistory.append(qMakePair(jpegShare, changedShare));
        if (mvHistory.size() > 10) {
            mvHistory.removeFirst();
            if (mfScore() / 10 > 0.8f) {
                mvMode = ModeJPEG;
                mvAdaptiveJPEGState = 1;
                gfLog(gLogDebug, QStringLiteral("Video encoding switches to JPEG mode."));
                mvHistory.clear();
                mvSwitchTimerStart = mfNow();
                mvSwitchTimerValid = true;
            }
        }
    } else if (mvAdaptiveJPEGState == 1 && mvMode == ModeJPEG) {
        if (mvSwitchTimerValid && mfNow() - mvSwitchTimerStart > 3000) {
            mvMode = ModeHybrid;
            mvSwitchTimerStart = mfNow();
        }
    } else if (mvAdaptiveJPEGState == 1 && mvMode == ModeHybrid) {
        if (!coded)
            return;
        mvMode = ModeJPEG;
        mvHistory.append(qMakePair(jpegShare, changedShare));
        if (mvHistory.size() > 5) {
            mvHistory.removeFirst();
            if (mfScore() / 5 < 0.5f) {
                mvAdaptiveJPEGState = 0;
                mvMode = ModeHybrid;
                gfLog(gLogDebug, QStringLiteral("Video encoding switches to hybrid mode."));
                mvHistory.clear();
            }
        }
    }
}
