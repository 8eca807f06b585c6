#include "Version.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace unifiedprotocol {

namespace {

bool readNumber(const std::string &part, uint16_t &value)
{
    const char *start = part.c_str();
    char *end = nullptr;
    errno = 0;
    const long number = std::strtol(start, &end, 10);
    if (end == start || errno == ERANGE || number < INT_MIN || number > INT_MAX)
        return false;
    value = static_cast<uint16_t>(number);
    return true;
}

} // namespace

bool Version::fromString(const std::string &text, Version &out)
{
    const size_t firstDot = text.find('.');
    if (firstDot == std::string::npos)
        return false;
    const size_t secondDot = text.find('.', firstDot + 1);
    const std::string majorText = text.substr(0, firstDot);
    const std::string minorText = text.substr(
        firstDot + 1, secondDot == std::string::npos ? std::string::npos : secondDot - firstDot - 1);
    Version read;
    if (!readNumber(majorText, read.major) || !readNumber(minorText, read.minor))
        return false;
    out = read;
    return true;
}

std::string Version::toString() const
{
    return std::to_string(major) + "." + std::to_string(minor);
}

} // namespace unifiedprotocol
