#pragma once

#include <QByteArray>
#include <QRect>

class TVKScreenGrabberImage;

// One tile being coded or decoded as a colour table and spans (colour index byte, length byte).
// Blocks come from a process-wide pool shared by encoder and decoder and are never freed.
struct RLE_Block
{
    // The most spans one block carries: the span count travels as a 16-bit value.
    static constexpr quint32 kMaxSpans = 65535;

    quint16 mvWidth = 0;
    quint16 mvHeight = 0;
    quint16 mvX = 0;
    quint16 mvY = 0;
    // 32-bit so that doubling never wraps.
    quint32 mvColorCapacity = 0;
    quint32 mvSpanCapacity = 0;
    quint32 mvColorCount = 0;
    quint32 mvSpanCount = 0;
    quint32 *mvColors = nullptr;
    uchar *mvSpans = nullptr;

    // Doubles both capacities (256 entries each for a new block), keeping the entries in use.
    void mpExpand();
};

// Takes a block from the pool (or creates one with 256 colours and 256 spans), reset to an empty
// tile at (0, 0). Safe from any thread.
RLE_Block *gfAcquireRLEBlock();
// Returns the block to the pool. Safe from any thread.
void gfReleaseRLEBlock(RLE_Block *block);

// Codes the tile of the image as an RLE block appended to the output. False (nothing appended)
// when the tile has more than 256 colours, needs more spans than a block carries, or its size
// forecast exceeds one and a half bytes per pixel; the caller then codes it otherwise. An invalid
// tile or a null image is nothing to code: true, nothing appended. The tile must lie in the image.
bool gfEncodeRLETile(TVKScreenGrabberImage *image, const QRect &tile, QByteArray *output);
// Appends the block: type 0, x, y, width, height, colour count (0 for 256), colours, span count,
// spans. A null block writes nothing.
void gfWriteRLEBlock(const RLE_Block *block, QByteArray *output);
