#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The receiver's 128-byte announcement (answer 0x91 and the discovery answer).
struct DevAnnounce
{
    uint8_t bytes[128] = {};

    // Fields after the fix-up: the four uint16 at 8, 10, 12 and 14 in host order.
    uint16_t Field(size_t offset) const;
    uint16_t DataPort() const { return Field(10); }
    // The receiver version at 88-89 (kept big-endian in the record).
    uint16_t Version() const;
    bool WantsBuiltInLoginCode() const { return bytes[97] != 0; }
    // The name at 56, up to a zero byte and never past byte 77 (the flags byte follows).
    std::string Name() const;

    // Turns the uint16 at 8-15 to host order; receivers 294 to 297 get bit 7 of byte 78 and bytes
    // 79-87 cleared.
    void FixUp();
};

// Reads exactly n bytes of a receiver's message; false when they cannot be had.
using QLPReadExactly = std::function<bool(void *buffer, size_t n)>;

// The receiver's device-capability record (answer 0x81).
struct DeviceCapParam
{
    uint8_t head[41] = {}; // bytes 0-40 as received, uint16 fields turned to host order
    uint16_t w = 0, h = 0;
    uint8_t bpp = 0;
    char colorFormat[3] = {};
    uint16_t iw = 0, ih = 0;
    uint8_t iabpp = 0, fbf = 0, abpp = 0, fbf2 = 0, fps = 0, fbf3 = 0;
    uint8_t maxVol = 0, curVol = 0;
    uint8_t codecCount = 0;
    uint8_t codecs[255] = {};
    uint8_t extra = 0;
    uint8_t entryCount = 0;
    uint8_t entries[255][20] = {};
    uint8_t tail[256] = {};

    bool HasCodec(uint8_t codec) const;
    bool Is565() const { return colorFormat[0] == '5' && colorFormat[1] == '6' && colorFormat[2] == '5'; }
    // Reads the record's wire form; false when the bytes run out. Returns the byte count read in count.
    bool Read(const QLPReadExactly &read, size_t *count);
};
