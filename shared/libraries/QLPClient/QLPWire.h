#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The fixed texts of the QLP wire.
namespace qlp {

// Prefix of command messages on the command connection ("qlpcmd" and two zero bytes).
constexpr char kCommandPrefix[8] = {'q', 'l', 'p', 'c', 'm', 'd', 0, 0};
// Prefix of the receiver's alive answers, followed by kAliveAnswer.
constexpr char kAlivePrefix[8] = {'q', 'l', 'p', 'a', 'l', 'i', 'v', 'e'};
constexpr char kAliveAnswer[4] = {'R', 'O', 'L', 'L'};
// The client's alive message (12 bytes, no code) and the greeting a channel's handshake sends.
constexpr char kAliveRequest[12] = {'q', 'l', 'p', 'a', 'l', 'i', 'v', 'e', 'R', 'O', 'C', 'K'};
// The answer a channel's handshake expects.
constexpr char kHandshakeAnswer[12] = {'q', 'l', 'p', 'a', 'l', 'i', 'v', 'e', 'R', 'O', 'L', 'L'};
// Prefix of the data connection ("qlpib" and two zero bytes).
constexpr char kDataPrefix[7] = {'q', 'l', 'p', 'i', 'b', 0, 0};
// Discovery query and the magic of an announcement.
constexpr char kDiscoveryQuery[4] = {'Q', 'L', 'P', 'S'};
constexpr char kAnnounceMagic[4] = {'V', 'Q', 'L', 'P'};

// Largest body a receiver may make us allocate for one message (forwarded messages and their replies).
constexpr uint32_t kMaxMessageSize = 1024 * 1024;

// QLP integers are big-endian; the fields the receiver reads in its own order are little-endian.
inline void putU16BE(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void putU32BE(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
inline void putU16LE(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void putU32LE(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t getU16BE(const uint8_t *p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t getU32BE(const uint8_t *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint16_t getU16LE(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Bytes as hexadecimal text, two digits per byte.
std::string hexText(const uint8_t *bytes, size_t length);

} // namespace qlp
