// The reading side of the hybrid format. Every length, count and index comes from outside and is
// checked before it is used; at the first bad block the frame stops, what was painted stays, and
// one warning is logged.
#include "ICLoggerModel.h"
#include "RLE_Block.h"
#include "TVKFrameUpdateImage.h"
#include "TVKHybridCodec.h"
#include "TVKImageHelpers.h"
#include "TVKTileWorkers.h"

#include <QBuffer>
#include <QImageReader>

#include <cstring>
#include <vector>
#include <zlib.h>

// Bounded big-endian reads over one frame.
class HybridBlockReader
{
public:
    explicit HybridBlockReader(const QByteArray &data)
        : mvData(reinterpret_cast<const uchar *>(data.constData())), mvLeft(quint64(data.size()))
    {
    }

    bool mpAtEnd() const { return mvLeft == 0; }
    quint64 mpLeft() const { return mvLeft; }
    qint64 mpOffset(const QByteArray &data) const
    {
        return mvData - reinterpret_cast<const uchar *>(data.constData());
    }

    bool mpRead8(quint8 &value) { return mpReadBig(value, 1); }
    bool mpRead16(quint16 &value) { return mpReadBig(value, 2); }
    bool mpRead32(quint32 &value) { return mpReadBig(value, 4); }
    // Points at the next count bytes and steps over them.
    bool mpTake(quint64 count, const uchar **bytes)
    {
        if (count > mvLeft)
            return false;
        *bytes = mvData;
        mvData += count;
        mvLeft -= count;
        return true;
    }

private:
    template <typename T> bool mpReadBig(T &value, int bytes)
    {
        const uchar *p = nullptr;
        if (!mpTake(quint64(bytes), &p))
            return false;
        quint32 v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | p[i];
        value = T(v);
        return true;
    }

    const uchar *mvData;
    quint64 mvLeft;
};

namespace {
// A frame carries at most 4 bytes of colour per pixel, and as much again in block headers, palettes
// and spans; the slack keeps tiny frames with a few large blocks decodable.
constexpr quint64 kFrameBytesPerPixel = 8;
constexpr quint64 kFrameSlack = 1 << 20;

// The width and height a compressed frame declares, read by inflating only its first 8 bytes.
bool peekCompressedFrameSize(const QByteArray &data, quint64 *width, quint64 *height)
{
    if (data.size() <= 4)
        return false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    unsigned char header[8];
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData() + 4));
    stream.avail_in = uInt(data.size() - 4);
    stream.next_out = header;
    stream.avail_out = sizeof header;
    int status = Z_OK;
    while (status == Z_OK && stream.avail_out > 0 && stream.avail_in > 0)
        status = inflate(&stream, Z_SYNC_FLUSH);
    const bool complete = stream.avail_out == 0;
    inflateEnd(&stream);
    if (!complete)
        return false;
    *width = (quint64(header[4]) << 8) | header[5];
    *height = (quint64(header[6]) << 8) | header[7];
    return true;
}

struct TVKImageDecodingTask
{
    QByteArray mvBody;
    QString mvFormat;
    QRegion mvClipRegion;
    QSize mvFrameSize;
};

struct TVKImageDecodingResult
{
    QImage *mvImage = nullptr;
    QPoint mvPosition;
    QRegion mvDecodedRegion;
};

// Reads a JPEG or PNG block body (x, y, image data). Only JPEG blocks are tested against the clip
// region. An image that does not load, or whose header claims more than the frame holds, is skipped.
QImage *decodeImageTile(const QByteArray &body, const char *format, bool clipTest, const QRegion &clipRegion,
                        const QSize &frameSize, QRegion *decodedRegion, QPoint *position)
{
    const auto *p = reinterpret_cast<const uchar *>(body.constData());
    *position = QPoint((p[0] << 8) | p[1], (p[2] << 8) | p[3]);
    if (body.size() == 4)
        return nullptr;
    QByteArray data = QByteArray::fromRawData(body.constData() + 4, body.size() - 4);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > frameSize.width() || size.height() > frameSize.height())
        return nullptr;
    const QRect rect(*position, size);
    if (clipTest && !clipRegion.intersects(rect))
        return nullptr;
    auto *image = new QImage;
    if (!reader.read(image)) {
        delete image;
        return nullptr;
    }
    *decodedRegion += QRect(*position, image->size());
    return image;
}

TVKImageDecodingResult decodeImageTask(const TVKImageDecodingTask &task)
{
    TVKImageDecodingResult result;
    const bool jpeg = task.mvFormat == QLatin1String("JPEG");
    result.mvImage = decodeImageTile(task.mvBody, jpeg ? "JPEG" : "PNG", jpeg, task.mvClipRegion,
                                     task.mvFrameSize, &result.mvDecodedRegion, &result.mvPosition);
    return result;
}
} // namespace

void TVKHybridCodec::mpDecode(QByteArray data, TVKFrameUpdateImage *picture, QRegion *updatedRegion,
                              QRegion clipRegion)
{
    if (!mvFrameImage)
        mvFrameImage.reset(new QImage(picture ? picture->mpGetQImage().copy() : QImage()));
    if (mvCompressionEnabled) {
        const auto *p = reinterpret_cast<const uchar *>(data.constData());
        const quint64 declared =
            data.size() >= 4 ? (quint64(p[0]) << 24) | (quint64(p[1]) << 16) | (quint64(p[2]) << 8) | p[3]
                             : 0;
        // The declared size decides the allocation: a frame may not declare more than it can hold.
        quint64 width = 0, height = 0;
        if (!peekCompressedFrameSize(data, &width, &height)) {
            gfLog(gLogWarn, QStringLiteral("Could not uncompress data block"));
            return;
        }
        if (declared > 8 + width * height * kFrameBytesPerPixel + kFrameSlack) {
            gfLog(gLogWarn,
                  QStringLiteral("Hybrid frame declares %1 bytes, more than a %2 by %3 frame holds; "
                                 "it is dropped.")
                      .arg(declared)
                      .arg(width)
                      .arg(height));
            return;
        }
        data = qUncompress(data);
        if (data.isEmpty()) {
            gfLog(gLogWarn, QStringLiteral("Could not uncompress data block"));
            return;
        }
    }
    if (!mfDecodeFrame(data, clipRegion) && mvFrameImage->isNull())
        return;
    if (updatedRegion)
        *updatedRegion = QRegion(0, 0, mvWidth, mvHeight);
    if (picture)
        picture->mpFromQImage(*mvFrameImage);
}

// False when the frame stopped at a bad block (already logged).
bool TVKHybridCodec::mfDecodeFrame(const QByteArray &data, const QRegion &clipRegion)
{
    HybridBlockReader reader(data);
    quint32 frameNumber = 0;
    quint16 width = 0, height = 0;
    if (!reader.mpRead32(frameNumber) || !reader.mpRead16(width) || !reader.mpRead16(height) || !width ||
        !height) {
        gfLog(
            3,
            QStringLiteral("Hybrid frame of %1 bytes has no valid header; it is dropped.").arg(data.size()));
        return false;
    }
    mvFrameNumber = frameNumber;
    mvWidth = width;
    mvHeight = height;
    if (mvFrameImage->size() != QSize(width, height)) {
        *mvFrameImage = QImage(width, height, QImage::Format_ARGB32);
        if (mvFrameImage->isNull()) {
            gfLog(gLogWarn, QStringLiteral("No memory for a %1 by %2 hybrid frame; it is dropped.")
                                .arg(width)
                                .arg(height));
            return false;
        }
        mvFrameImage->fill(0xFF000000);
    }
    const QSize frameSize(width, height);
    std::vector<TVKImageDecodingTask> tasks;
    auto paint = [&](QImage *image, const QPoint &position) {
        if (image)
            gfCopyImageIntoRegion(*image, *mvFrameImage, position, clipRegion);
        delete image;
    };
    QString fault;
    while (!reader.mpAtEnd() && fault.isEmpty()) {
        const qint64 offset = reader.mpOffset(data);
        quint8 type = 0;
        reader.mpRead8(type);
        if (type == 0) {
            if (!mfDecodeRLEBlock(reader, clipRegion))
                fault = QStringLiteral("bad RLE block at byte %1").arg(offset);
            continue;
        }
        if (type != 1 && type != 2)
            continue;
        quint32 length = 0;
        const uchar *body = nullptr;
        if (!reader.mpRead32(length) || !reader.mpTake(quint64(length) + 4, &body)) {
            fault = QStringLiteral("image block at byte %1 runs past the end").arg(offset);
            break;
        }
        TVKImageDecodingTask task{QByteArray(reinterpret_cast<const char *>(body), int(length) + 4),
                                  QLatin1String(type == 1 ? "JPEG" : "PNG"), clipRegion, frameSize};
        if (mvMultiThreaded) {
            tasks.push_back(task);
        } else {
            const TVKImageDecodingResult result = decodeImageTask(task);
            paint(result.mvImage, result.mvPosition);
        }
    }
    if (!tasks.empty()) {
        // Decoded on the codec's own tile threads; painted here in block order.
        std::vector<TVKImageDecodingResult> results(tasks.size());
        mfWorkers()->mpRun(int(tasks.size()),
                           [&](int i) { results[size_t(i)] = decodeImageTask(tasks[size_t(i)]); });
        for (const TVKImageDecodingResult &result : results)
            paint(result.mvImage, result.mvPosition);
    }
    if (!fault.isEmpty()) {
        gfLog(gLogWarn, QStringLiteral("Hybrid frame %1 stopped at a %2.").arg(frameNumber).arg(fault));
        return false;
    }
    return true;
}

bool TVKHybridCodec::mfDecodeRLEBlock(HybridBlockReader &reader, const QRegion &clipRegion)
{
    quint16 x = 0, y = 0, width = 0, height = 0, spanCount = 0;
    quint8 countByte = 0;
    if (!reader.mpRead16(x) || !reader.mpRead16(y) || !reader.mpRead16(width) || !reader.mpRead16(height) ||
        !reader.mpRead8(countByte) || !width || !height)
        return false;
    const quint32 colorCount = countByte ? countByte : 256;
    const uchar *colors = nullptr;
    const uchar *spans = nullptr;
    if (!reader.mpTake(quint64(colorCount) * 4, &colors) || !reader.mpRead16(spanCount) ||
        !reader.mpTake(quint64(spanCount) * 2, &spans))
        return false;
    quint64 covered = 0;
    for (quint32 i = 0; i < spanCount; ++i) {
        if (spans[i * 2] >= colorCount)
            return false;
        covered += spans[i * 2 + 1];
    }
    if (covered > quint64(width) * height)
        return false;

    RLE_Block *block = gfAcquireRLEBlock();
    block->mvX = x;
    block->mvY = y;
    block->mvWidth = width;
    block->mvHeight = height;
    while (block->mvColorCapacity < colorCount || block->mvSpanCapacity < spanCount)
        block->mpExpand();
    for (quint32 i = 0; i < colorCount; ++i) {
        const uchar *c = colors + i * 4;
        block->mvColors[i] = (quint32(c[0]) << 24) | (quint32(c[1]) << 16) | (quint32(c[2]) << 8) | c[3];
    }
    block->mvColorCount = colorCount;
    std::memcpy(block->mvSpans, spans, size_t(spanCount) * 2);
    block->mvSpanCount = spanCount;

    const QRect rect(x, y, width, height);
    if (clipRegion.intersects(rect) && QRect(QPoint(0, 0), mvFrameImage->size()).contains(rect)) {
        // Pixels the spans do not reach keep what the frame showed.
        QImage tile = mvFrameImage->copy(rect);
        auto *pixel = reinterpret_cast<quint32 *>(tile.bits());
        for (quint32 i = 0; i < block->mvSpanCount; ++i) {
            const quint32 color = block->mvColors[block->mvSpans[i * 2]];
            for (int n = block->mvSpans[i * 2 + 1]; n > 0; --n)
                *pixel++ = color;
        }
        gfCopyImageIntoRegion(tile, *mvFrameImage, rect.topLeft(), clipRegion);
    }
    gfReleaseRLEBlock(block);
    return true;
}
