/*
 * Unpacks the bytes of an RLE block into plain fields: a fixed header, a colour table, then
 * index-and-length spans.
 */
#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QVector>

// Reads one RLE block (type byte included) the way the format lays it out, for checks in tests.
struct RleBlockFields
{
    quint8 type = 0xFF;
    quint16 x = 0, y = 0, width = 0, height = 0;
    quint8 countByte = 0;
    QVector<quint32> colors;
    QVector<QPair<quint8, quint8>> spans;
    bool complete = false;
};

inline RleBlockFields gfReadRleBlock(const QByteArray &bytes)
{
    RleBlockFields block;
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_4_0);
    stream >> block.type >> block.x >> block.y >> block.width >> block.height >> block.countByte;
    // A count byte of 0 stands for 256 colours, which a byte cannot hold; 5 means 5.
    const int colors = block.countByte == 0 ? 256 : block.countByte;
    for (int i = 0; i < colors; ++i) {
        quint32 color = 0;
        stream >> color;
        block.colors << color;
    }
    quint16 spanCount = 0;
    stream >> spanCount;
    for (int i = 0; i < spanCount; ++i) {
        quint8 index = 0, length = 0;
        stream >> index >> length;
        block.spans << qMakePair(index, length);
    }
    // True only when no read ran past the end and no byte is left over, so short and overlong
    // input both count as incomplete.
    block.complete = stream.status() == QDataStream::Ok && stream.atEnd();
    return block;
}
