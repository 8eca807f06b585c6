#include "HidReportDescriptor.h"

#include <algorithm>
#include <map>

namespace {

struct Globals
{
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint8_t reportId = 0;
};

constexpr size_t kMaxPushDepth = 32;

uint32_t itemValue(const uint8_t *data, size_t length)
{
    uint32_t value = 0;
    for (size_t i = 0; i < length; ++i)
        value |= uint32_t(data[i]) << (8 * i);
    return value;
}

} // namespace

HidReportLengths gfParseHidReportDescriptor(const uint8_t *data, size_t size)
{
    std::map<uint8_t, uint64_t> inputBits, outputBits;
    std::vector<Globals> stack;
    Globals globals;
    bool ids = false;
    size_t at = 0;
    while (at < size) {
        const uint8_t prefix = data[at];
        if (prefix == 0xFE) { // long item: size, tag, data
            if (at + 2 >= size)
                break;
            at += 3 + data[at + 1];
            continue;
        }
        static const size_t kLengths[4] = {0, 1, 2, 4};
        const size_t length = kLengths[prefix & 3];
        if (at + 1 + length > size)
            break;
        const uint32_t value = itemValue(data + at + 1, length);
        const uint8_t type = (prefix >> 2) & 3;
        const uint8_t tag = prefix >> 4;
        if (type == 1) { // global
            switch (tag) {
            case 7:
                globals.reportSize = value;
                break;
            case 8:
                globals.reportId = uint8_t(value);
                ids = true;
                break;
            case 9:
                globals.reportCount = value;
                break;
            case 10:
                if (stack.size() < kMaxPushDepth)
                    stack.push_back(globals);
                break;
            case 11:
                if (!stack.empty()) {
                    globals = stack.back();
                    stack.pop_back();
                }
                break;
            default:
                break;
            }
        } else if (type == 0 && (tag == 8 || tag == 9)) { // Input, Output
            auto &bits = tag == 8 ? inputBits : outputBits;
            bits[globals.reportId] += uint64_t(globals.reportSize) * globals.reportCount;
        }
        at += 1 + length;
    }
    auto longest = [ids](const std::map<uint8_t, uint64_t> &bits) {
        uint64_t most = 0;
        for (const auto &entry : bits)
            most = std::max(most, entry.second);
        if (most == 0)
            return uint32_t(0);
        const uint64_t bytes = (most + 7) / 8 + (ids ? 1 : 0);
        return uint32_t(std::min<uint64_t>(bytes, UINT32_MAX));
    };
    return {longest(inputBits), longest(outputBits), ids};
}

std::vector<std::string> gfHidFilterPaths(const std::string &filter)
{
    std::vector<std::string> paths;
    std::string current;
    for (char c : filter) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ';') {
            if (!current.empty())
                paths.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        paths.push_back(current);
    return paths;
}

int gfChooseHidDevice(const std::vector<std::string> &enumerated, const std::string *filter)
{
    if (!filter)
        return enumerated.empty() ? -1 : 0;
    const std::vector<std::string> wanted = gfHidFilterPaths(*filter);
    for (int i = int(enumerated.size()) - 1; i >= 0; --i)
        if (std::find(wanted.begin(), wanted.end(), enumerated[size_t(i)]) != wanted.end())
            return i;
    return -1;
}
