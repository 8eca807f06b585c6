/*
 * Parses a byte array into a HybridFrame: an 8-byte header with number, width and height, then
 * blocks until the data ends or a read fails. Numbers are big-endian, the QDataStream default.
 * Type 0 has its own layout; every other type is read as an embedded image file.
 */
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QImageReader>
#include <QList>
#include <QRect>

// Splits a hybrid frame into its blocks, the way the format lays them out, for checks in tests.
struct HybridBlock
{
    int type = -1;
    QRect rect;
    QByteArray bytes;     // the whole block, type byte included
    QByteArray imageData; // JPEG or PNG file of image blocks
};

struct HybridFrame
{
    quint32 number = 0;
    quint16 width = 0, height = 0;
    QList<HybridBlock> blocks;
    bool complete = false;

    QList<int> types() const
    {
        QList<int> list;
        for (const HybridBlock &block : blocks)
            list << block.type;
        return list;
    }
};

inline HybridFrame gfReadHybridFrame(const QByteArray &bytes)
{
    HybridFrame frame;
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_4_0);
    stream >> frame.number >> frame.width >> frame.height;
    while (!stream.atEnd() && stream.status() == QDataStream::Ok) {
        const qint64 start = stream.device()->pos();
        HybridBlock block;
        quint8 type = 0;
        stream >> type;
        block.type = type;
        if (type == 0) {
            quint16 x, y, w, h, spans;
            quint8 count;
            stream >> x >> y >> w >> h >> count;
            // A count of 0 means 256 four-byte entries. With count 3 and 10 spans the whole block
            // takes 1 + 8 + 1 + 12 + 2 + 20 = 44 bytes.
            stream.skipRawData((count ? count : 256) * 4);
            stream >> spans;
            stream.skipRawData(spans * 2);
            block.rect = QRect(x, y, w, h);
        } else {
            quint32 length;
            quint16 x, y;
            stream >> length >> x >> y;
            block.imageData = bytes.mid(int(stream.device()->pos()), int(length));
            stream.skipRawData(int(length));
            QBuffer buffer(&block.imageData);
            buffer.open(QIODevice::ReadOnly);
            // The block stores only a position, so the size comes from the image file; data the
            // reader cannot identify gives an invalid size.
            block.rect = QRect(QPoint(x, y), QImageReader(&buffer).size());
        }
        block.bytes = bytes.mid(int(start), int(stream.device()->pos() - start));
        frame.blocks << block;
    }
    // A block cut short is still in the list, since the status is checked only before each block;
    // this flag reveals it.
    frame.complete = stream.status() == QDataStream::Ok && stream.atEnd();
    return frame;
}
