#pragma once

#include <cstddef>
#include <cstdint>

namespace unifiedprotocoldataplane {

// Message types of the data plane.
enum MessageType : uint16_t
{
    NonceMessage = 1,
    AliveMessage = 5,
    VideoMessage = 50,
    VideoAckMessageType = 51,
    DataMessage = 100,
};

// Prefix of a video message (type 50): 20 bytes on the wire. headerSize is not sent.
struct VideoMessageHeader
{
    static constexpr size_t WireSize = 20;
    uint16_t headerSize = WireSize;
    uint16_t kind = 0;
    uint16_t frameType = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t timestamp = 0;
    uint32_t frameNumber = 0;
    uint32_t payloadLength = 0;

    // False, nothing written or read, when the buffer holds fewer than WireSize bytes.
    bool write(unsigned char *buffer, size_t capacity) const;
    bool read(const unsigned char *data, size_t length);
};

// Whole payload of a video acknowledgement (type 51): five big-endian uint32, 20 bytes. Nothing here
// interprets them.
struct VideoAckMessage
{
    static constexpr size_t WireSize = 20;
    uint32_t headerSize = WireSize;
    uint32_t values[5] = {0, 0, 0, 0, 0};

    bool write(unsigned char *buffer, size_t capacity) const;
    bool read(const unsigned char *data, size_t length);
};

// Prefix of a data message (type 100): 22 bytes on the wire, named by their offsets. Nothing here
// fills or reads them.
struct DataMessageHeader
{
    static constexpr size_t WireSize = 22;
    uint16_t headerSize = WireSize;
    uint32_t field0 = 0;
    uint8_t field4 = 0;
    uint8_t field5 = 0;
    uint64_t field6 = 0;
    uint32_t field14 = 0;
    uint8_t field18 = 0;
    uint8_t field19 = 0;
    uint8_t field20 = 0;
    uint8_t field21 = 0;

    bool write(unsigned char *buffer, size_t capacity) const;
    bool read(const unsigned char *data, size_t length);
};

// Traffic counters since the previous report.
struct DataPacketStatistics
{
    uint32_t encryptedMessagesSent = 0;
    uint32_t encryptedMessagesReceived = 0;
    uint32_t bytesSent = 0;
    uint32_t bytesReceived = 0;
    uint32_t reserved1 = 0;
    uint32_t videoMessagesReceived = 0;
    uint32_t reserved2 = 0;
    uint32_t dataMessagesReceived = 0;
};

uint16_t readUInt16BE(const unsigned char *buffer);
uint64_t readUInt64BE(const unsigned char *buffer);
void writeUInt64BE(unsigned char *buffer, uint64_t value);

} // namespace unifiedprotocoldataplane
