/*
 * Moves 16-bit and 32-bit integers through shifts on single bytes, so the host's byte order and
 * the buffer's alignment don't matter.
 */
#pragma once

#include <cstdint>

// Big-endian integer access shared by every unified-protocol wire format.
namespace unifiedprotocol {

inline void writeUInt16BE(unsigned char *buffer, uint16_t value)
{
    buffer[0] = static_cast<unsigned char>(value >> 8);
    buffer[1] = static_cast<unsigned char>(value);
}

inline void writeUInt32BE(unsigned char *buffer, uint32_t value)
{
    buffer[0] = static_cast<unsigned char>(value >> 24);
    buffer[1] = static_cast<unsigned char>(value >> 16);
    buffer[2] = static_cast<unsigned char>(value >> 8);
    buffer[3] = static_cast<unsigned char>(value);
}

inline uint32_t readUInt32BE(const unsigned char *buffer)
{
    // Widening before the shift keeps a first byte of 0x80 or more out of int's sign bit; 00 00 01
    // 02 reads as 258.
    return (uint32_t(buffer[0]) << 24) | (uint32_t(buffer[1]) << 16) | (uint32_t(buffer[2]) << 8) |
           uint32_t(buffer[3]);
}

} // namespace unifiedprotocol
