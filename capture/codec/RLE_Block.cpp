#include "RLE_Block.h"

#include "ICLoggerModel.h"
#include "TVKScreenGrabberImage.h"

#include <QDataStream>
#include <QList>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace {
// The pool lives for the whole process; its blocks go with it at exit.
struct FreeBlocks : QList<RLE_Block *>
{
    ~FreeBlocks()
    {
        for (RLE_Block *block : *this) {
            std::free(block->mvColors);
            std::free(block->mvSpans);
            delete block;
        }
    }
};

// A standard mutex, which ThreadSanitizer sees, for the pool that the thread-pool tasks share.
std::mutex gPoolMutex;
FreeBlocks gFreeBlocks;
int gCreatedBlocks = 0;

template <typename T> T *grow(T *old, quint32 oldCount, quint32 newCount, int entryBytes, const char *what)
{
    const size_t bytes = size_t(newCount) * entryBytes;
    gfLog(gLogInfo, QStringLiteral(" --> Allocating %1 bytes for %2.").arg(bytes).arg(QLatin1String(what)));
    auto *fresh = static_cast<T *>(std::malloc(bytes));
    if (!fresh)
        qFatal("Out of memory for an RLE block");
    if (old)
        std::memcpy(fresh, old, size_t(oldCount) * entryBytes);
    std::free(old);
    return fresh;
}
} // namespace

void RLE_Block::mpExpand()
{
    gfLog(gLogInfo, QStringLiteral("Expanding RLE block."));
    const quint32 colors = mvColorCapacity ? mvColorCapacity * 2 : 256;
    mvColors = grow(mvColors, mvColorCapacity, colors, 4, "colors");
    mvColorCapacity = colors;
    const quint32 spans = mvSpanCapacity ? mvSpanCapacity * 2 : 256;
    mvSpans = grow(mvSpans, mvSpanCapacity, spans, 2, "spans");
    mvSpanCapacity = spans;
}

RLE_Block *gfAcquireRLEBlock()
{
    std::lock_guard<std::mutex> locker(gPoolMutex);
    if (!gFreeBlocks.isEmpty()) {
        RLE_Block *block = gFreeBlocks.takeFirst();
        block->mvWidth = block->mvHeight = block->mvX = block->mvY = 0;
        block->mvColorCount = block->mvSpanCount = 0;
        return block;
    }
    ++gCreatedBlocks;
    gfLog(gLogInfo, QStringLiteral("Created new RLE_Block. Total number: %1.").arg(gCreatedBlocks));
    auto *block = new RLE_Block;
    block->mpExpand();
    return block;
}

void gfReleaseRLEBlock(RLE_Block *block)
{
    if (!block)
        return;
    std::lock_guard<std::mutex> locker(gPoolMutex);
    gFreeBlocks.append(block);
}

void gfWriteRLEBlock(const RLE_Block *block, QByteArray *output)
{
    if (!block || !output)
        return;
    QDataStream stream(output, QIODevice::WriteOnly | QIODevice::Append);
    stream.setVersion(QDataStream::Qt_4_0);
    stream << quint8(0) << block->mvX << block->mvY << block->mvWidth << block->mvHeight
           << quint8(block->mvColorCount & 0xFF);
    for (quint32 i = 0; i < block->mvColorCount; ++i)
        stream << block->mvColors[i];
    stream << quint16(block->mvSpanCount);
    stream.writeRawData(reinterpret_cast<const char *>(block->mvSpans), int(block->mvSpanCount * 2));
}

namespace {
// The colour table's index of each colour seen in a tile: open addressing over twice the 256
// colours a block can hold. Every colour carries an opaque alpha, so 0 marks a free slot.
class ColourIndex
{
public:
    ColourIndex() { std::memset(mvKeys, 0, sizeof mvKeys); }

    // The index of colour, or -1 when it is new.
    int mpFind(quint32 colour) const
    {
        for (quint32 slot = mfSlot(colour);; slot = (slot + 1) & kMask) {
            if (mvKeys[slot] == colour)
                return mvValues[slot];
            if (mvKeys[slot] == 0)
                return -1;
        }
    }
    void mpInsert(quint32 colour, uchar index)
    {
        quint32 slot = mfSlot(colour);
        while (mvKeys[slot] != 0)
            slot = (slot + 1) & kMask;
        mvKeys[slot] = colour;
        mvValues[slot] = index;
    }

private:
    static constexpr quint32 kBits = 9;
    static constexpr quint32 kMask = (1u << kBits) - 1;
    static quint32 mfSlot(quint32 colour) { return (colour * 0x9E3779B1u) >> (32 - kBits); }

    quint32 mvKeys[1u << kBits];
    uchar mvValues[1u << kBits];
};

// Per-call coding state; gives up by answering false from the step functions.
class TileCoder
{
public:
    explicit TileCoder(RLE_Block *block) : mvBlock(block) {}

    // Adds one pixel; false when the tile cannot be coded as RLE.
    bool mpAdd(quint32 color)
    {
        RLE_Block &b = *mvBlock;
        if (b.mvSpanCount == 0) {
            mvIndexOf.mpInsert(color, 0);
            mvEstimate += 4;
            b.mvColors[0] = color;
            b.mvColorCount = 1;
            b.mvSpanCount = 1;
            b.mvSpans[0] = 0;
            b.mvSpans[1] = 1;
            mvPrevious = color;
            return true;
        }
        uchar &length = b.mvSpans[(b.mvSpanCount - 1) * 2 + 1];
        if (color == mvPrevious && length < 255) {
            ++length;
            return true;
        }
        mvEstimate += 2;
        if (b.mvSpanCount == RLE_Block::kMaxSpans)
            return false;
        if (b.mvSpanCount == b.mvSpanCapacity)
            b.mpExpand();
        uchar *span = b.mvSpans + b.mvSpanCount * 2;
        ++b.mvSpanCount;
        span[1] = 1;
        mvPrevious = color;
        const int known = mvIndexOf.mpFind(color);
        if (known >= 0) {
            span[0] = uchar(known);
            return true;
        }
        if (b.mvColorCount == 256)
            return false;
        span[0] = uchar(b.mvColorCount);
        mvEstimate += 4;
        b.mvColors[b.mvColorCount] = color;
        mvIndexOf.mpInsert(color, uchar(b.mvColorCount));
        ++b.mvColorCount;
        return true;
    }

    quint32 mpEstimate() const { return mvEstimate; }

private:
    RLE_Block *mvBlock;
    ColourIndex mvIndexOf;
    quint32 mvEstimate = 1;
    quint32 mvPrevious = 0;
};

quint32 colourAt(const uchar *pixel, int bytesPerPixel)
{
    return bytesPerPixel == 4 ? 0xFF000000u | (quint32(pixel[2]) << 16) | (quint32(pixel[1]) << 8) | pixel[0]
                              : 0xFF000000u | (quint32(pixel[0]) << 16) | (quint32(pixel[1]) << 8) | pixel[2];
}

// How many pixels of the row differ in colour from the one before them, the first compared with previous.
int changesInRow(const uchar *row, int width, int bytesPerPixel, quint32 previous)
{
    int changes = 0;
    if (bytesPerPixel == 4) {
        // The fourth byte is no part of the colour.
        const auto *pixels = reinterpret_cast<const quint32 *>(row);
        changes += (pixels[0] & 0xFFFFFFu) != (previous & 0xFFFFFFu);
        for (int x = 1; x < width; ++x)
            changes += ((pixels[x] ^ pixels[x - 1]) & 0xFFFFFFu) != 0;
        return changes;
    }
    for (int x = 0; x < width; ++x, row += bytesPerPixel) {
        const quint32 colour = colourAt(row, bytesPerPixel);
        changes += colour != previous;
        previous = colour;
    }
    return changes;
}

// The first row at which the size forecast is checked, or the tile's height when it never is.
int firstForecastRow(const QRect &tile)
{
    for (int i = 6; i < tile.height(); i += 3) {
        if (float(i) / float(tile.height()) > 0.5f)
            return i;
    }
    return tile.height();
}

// Whether the forecast at the first check is sure to give up, told from the estimate after the rows
// before `from` and a count of colour changes in the rows from there up to the check: each change
// starts a span, and the estimate only grows. Answers false as soon as the changes cannot suffice.
// Comparing neighbours is far cheaper than coding, which spares a busy picture most of the tile's
// rows; the answer of the tile does not change, since it gives up at the check anyway.
bool surelyOverForecast(TVKScreenGrabberImage *image, const QRect &tile, int from, quint32 estimate,
                        quint32 budget)
{
    const int check = firstForecastRow(tile);
    if (from >= check)
        return false;
    const float progress = float(check) / float(tile.height());
    const int bytesPerPixel = image->mpGetBytesPerPixel();
    auto row = [&](int i) {
        return image->mpGetScanLine(tile.top() + i) + qptrdiff(tile.left()) * bytesPerPixel;
    };
    quint64 changes = 0;
    quint64 left = quint64(check - from) * quint64(tile.width());
    quint32 previous = colourAt(row(from - 1) + qptrdiff(tile.width() - 1) * bytesPerPixel, bytesPerPixel);
    for (int i = from; i < check; ++i) {
        changes += quint64(changesInRow(row(i), tile.width(), bytesPerPixel, previous));
        left -= quint64(tile.width());
        previous = colourAt(row(i) + qptrdiff(tile.width() - 1) * bytesPerPixel, bytesPerPixel);
        if (float(budget) < float(estimate + 2 * changes) / progress)
            return true;
        if (float(budget) >= float(estimate + 2 * (changes + left)) / progress)
            return false;
    }
    return false;
}

// Rows after which a tile whose estimate already heads for its budget is checked for a sure give-up.
constexpr int kSureGiveUpRow = 4;

bool codeRows(TVKScreenGrabberImage *image, const QRect &tile, RLE_Block *block)
{
    const int bytesPerPixel = image->mpGetBytesPerPixel();
    const quint32 budget = quint32(tile.width()) * quint32(tile.height()) * 3 / 2;
    const bool mayGiveUpOnSize = tile.width() > 50 && tile.height() > 50;
    TileCoder coder(block);
    for (int i = 0; i < tile.height(); ++i) {
        if (i >= 5 && i % 3 == 0 && mayGiveUpOnSize) {
            const float progress = float(i) / float(tile.height());
            if (progress > 0.5f && float(budget) < float(coder.mpEstimate()) / progress)
                return false;
        }
        // Only a tile busy enough to overrun half its budget at this pace is worth the look.
        if (i == kSureGiveUpRow && mayGiveUpOnSize &&
            float(coder.mpEstimate()) * float(tile.height()) / float(i) > float(budget) / 2 &&
            surelyOverForecast(image, tile, i, coder.mpEstimate(), budget))
            return false;
        const uchar *pixel = image->mpGetScanLine(tile.top() + i) + qptrdiff(tile.left()) * bytesPerPixel;
        for (int x = 0; x < tile.width(); ++x, pixel += bytesPerPixel) {
            if (!coder.mpAdd(colourAt(pixel, bytesPerPixel)))
                return false;
        }
    }
    return true;
}

// Each coding thread keeps the block of its last tile for its next one and gives it back to the pool
// when the thread ends: tiles that give up within microseconds, on many threads at once, would
// otherwise queue at the pool's mutex twice per tile.
struct KeptBlock
{
    RLE_Block *mvBlock = nullptr;
    ~KeptBlock() { gfReleaseRLEBlock(mvBlock); }
};
thread_local KeptBlock tKeptBlock;
} // namespace

bool gfEncodeRLETile(TVKScreenGrabberImage *image, const QRect &tile, QByteArray *output)
{
    if (!tile.isValid() || !image || !image->mpGetBuffer())
        return true;
    RLE_Block *block = std::exchange(tKeptBlock.mvBlock, nullptr);
    if (block)
        block->mvColorCount = block->mvSpanCount = 0;
    else
        block = gfAcquireRLEBlock();
    block->mvWidth = quint16(tile.width());
    block->mvHeight = quint16(tile.height());
    block->mvX = quint16(tile.x());
    block->mvY = quint16(tile.y());
    const bool coded = codeRows(image, tile, block);
    if (coded)
        gfWriteRLEBlock(block, output);
    tKeptBlock.mvBlock = block;
    return coded;
}
