/*
 * Converts the data plane's message headers to and from big-endian bytes at fixed offsets. Each
 * write and read first compares the buffer size with WireSize and returns false with nothing
 * changed when it is too small. The integer helpers below do no such check, so their callers must
 * supply enough bytes.
 */
#include "DataPlaneMessages.h"

#include "ByteOrder.h"

using unifiedprotocol::readUInt32BE;
using unifiedprotocol::writeUInt16BE;
using unifiedprotocol::writeUInt32BE;

namespace unifiedprotocoldataplane {

uint16_t readUInt16BE(const unsigned char *buffer)
{
    // The bytes 0x01 0x02 give (1 << 8) | 2 = 258.
    return uint16_t((buffer[0] << 8) | buffer[1]);
}

uint64_t readUInt64BE(const unsigned char *buffer)
{
    // The high word is widened before the shift; shifting a 32-bit value by 32 is undefined in
    // C++.
    return (uint64_t(readUInt32BE(buffer)) << 32) | readUInt32BE(buffer + 4);
}

void writeUInt64BE(unsigned char *buffer, uint64_t value)
{
    writeUInt32BE(buffer, uint32_t(value >> 32));
    // The cast drops the high half, which the line above has written: 0x0000000100000002 goes out
    // as the words 1 and 2.
    writeUInt32BE(buffer + 4, uint32_t(value));
}

bool VideoMessageHeader::write(unsigned char *buffer, size_t capacity) const
{
    if (capacity < WireSize)
        return false;
    writeUInt16BE(buffer, kind);
    writeUInt16BE(buffer + 2, frameType);
    writeUInt16BE(buffer + 4, width);
    writeUInt16BE(buffer + 6, height);
    writeUInt32BE(buffer + 8, timestamp);
    writeUInt32BE(buffer + 12, frameNumber);
    // The last field fills bytes 16 to 19, which completes WireSize. A new field needs a larger
    // WireSize and the same offset in read.
    writeUInt32BE(buffer + 16, payloadLength);
    return true;
}

bool VideoMessageHeader::read(const unsigned char *data, size_t length)
{
    if (length < WireSize)
        return false;
    kind = readUInt16BE(data);
    frameType = readUInt16BE(data + 2);
    width = readUInt16BE(data + 4);
    height = readUInt16BE(data + 6);
    timestamp = readUInt32BE(data + 8);
    frameNumber = readUInt32BE(data + 12);
    payloadLength = readUInt32BE(data + 16);
    return true;
}

bool VideoAckMessage::write(unsigned char *buffer, size_t capacity) const
{
    if (capacity < WireSize)
        return false;
    // The five values land at offsets 0, 4, 8, 12 and 16; headerSize is not sent.
    for (int i = 0; i < 5; ++i)
        writeUInt32BE(buffer + 4 * i, values[i]);
    return true;
}

bool VideoAckMessage::read(const unsigned char *data, size_t length)
{
    if (length < WireSize)
        return false;
    for (int i = 0; i < 5; ++i)
        values[i] = readUInt32BE(data + 4 * i);
    return true;
}

bool DataMessageHeader::write(unsigned char *buffer, size_t capacity) const
{
    if (capacity < WireSize)
        return false;
    writeUInt32BE(buffer, field0);
    buffer[4] = field4;
    buffer[5] = field5;
    // The eight bytes cover offsets 6 to 13, so the next field starts at 14.
    writeUInt64BE(buffer + 6, field6);
    writeUInt32BE(buffer + 14, field14);
    buffer[18] = field18;
    buffer[19] = field19;
    buffer[20] = field20;
    buffer[21] = field21;
    return true;
}

bool DataMessageHeader::read(const unsigned char *data, size_t length)
{
    if (length < WireSize)
        return false;
    field0 = readUInt32BE(data);
    field4 = data[4];
    field5 = data[5];
    field6 = readUInt64BE(data + 6);
    field14 = readUInt32BE(data + 14);
    field18 = data[18];
    field19 = data[19];
    field20 = data[20];
    field21 = data[21];
    return true;
}

} // namespace unifiedprotocoldataplane
