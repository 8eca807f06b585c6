/*
 * Decodes two big-endian receiver records, the fixed-size announcement and the variable-length
 * capability record. FixUp must run exactly once on a freshly copied announcement before Field
 * gives host-order values, while Version and Name work before or after it. Read takes the
 * capability record in wire order through the caller's reader.
 */
#include "DevAnnounce.h"

#include "QLPWire.h"

#include <cstring>

uint16_t DevAnnounce::Field(size_t offset) const
{
    uint16_t value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

uint16_t DevAnnounce::Version() const
{
    return qlp::getU16BE(bytes + 88);
}

std::string DevAnnounce::Name() const
{
    constexpr size_t begin = 56, end = 78;
    size_t length = 0;
    while (begin + length < end && bytes[begin + length] != 0)
        ++length;
    return std::string(reinterpret_cast<const char *>(bytes + begin), length);
}

void DevAnnounce::FixUp()
{
    // The swap is done in place, so on a little-endian host a second call would undo it. Bytes 01
    // 02 become the number 258.
    for (size_t offset = 8; offset <= 14; offset += 2) {
        const uint16_t value = qlp::getU16BE(bytes + offset);
        std::memcpy(bytes + offset, &value, sizeof value);
    }
    const uint16_t version = Version();
    if (version >= 294 && version <= 297) {
        bytes[78] &= 0x7F;
        std::memset(bytes + 79, 0, 9);
    }
}

bool DeviceCapParam::HasCodec(uint8_t codec) const
{
    return std::memchr(codecs, codec, codecCount) != nullptr;
}

bool DeviceCapParam::Read(const QLPReadExactly &read, size_t *count)
{
    uint8_t raw[42];
    if (!read(raw, sizeof raw))
        return false;
    std::memcpy(head, raw, sizeof head);
    w = qlp::getU16BE(raw + 0);
    h = qlp::getU16BE(raw + 2);
    bpp = raw[4];
    std::memcpy(colorFormat, raw + 5, 3);
    iw = qlp::getU16BE(raw + 8);
    ih = qlp::getU16BE(raw + 10);
    iabpp = raw[12];
    fbf = raw[13];
    abpp = raw[14];
    fbf2 = raw[16];
    fps = raw[17];
    fbf3 = raw[18];
    maxVol = raw[37];
    curVol = raw[38];
    // Overwrites the copied wire bytes, so head agrees with the decoded members.
    for (size_t offset : {0, 2, 8, 10})
        std::memcpy(head + offset, offset == 0 ? &w : offset == 2 ? &h : offset == 8 ? &iw : &ih, 2);
    // Both counts are single bytes and the arrays hold 255 entries, so no count can overrun them.
    codecCount = raw[41];
    uint8_t pair[2];
    if (!read(codecs, codecCount) || !read(pair, 2))
        return false;
    extra = pair[0];
    entryCount = pair[1];
    if (!read(entries, size_t(entryCount) * 20) || !read(tail, sizeof tail))
        return false;
    // With 3 codecs and 2 entries this gives 42 + 3 + 2 + 40 + 256 = 343.
    if (count)
        *count = sizeof raw + codecCount + 2 + size_t(entryCount) * 20 + sizeof tail;
    return true;
}
