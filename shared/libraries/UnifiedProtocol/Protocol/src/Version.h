#pragma once

#include <cstdint>
#include <string>

namespace unifiedprotocol {

// Protocol and module version "major.minor"; 0.0 means not set.
struct Version
{
    uint16_t major = 0;
    uint16_t minor = 0;

    Version() = default;
    Version(uint16_t majorNumber, uint16_t minorNumber) : major{majorNumber}, minor{minorNumber} {}

    // Reads "major.minor": each part a decimal integer (leading blanks and a sign allowed, trailing
    // text ignored, kept in 16 bits); anything behind a second "." is ignored. False when a part is
    // missing, does not start with a number or leaves the 32-bit signed range; then out is unchanged.
    static bool fromString(const std::string &text, Version &out);
    std::string toString() const;

    bool operator==(const Version &other) const { return major == other.major && minor == other.minor; }
    bool operator!=(const Version &other) const { return !(*this == other); }
    bool operator<(const Version &other) const
    {
        return major != other.major ? major < other.major : minor < other.minor;
    }
};

} // namespace unifiedprotocol
