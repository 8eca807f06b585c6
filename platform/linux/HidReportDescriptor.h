#pragma once

// What the HID device library needs to know of a Button's hidraw node without the Windows HID
// class driver: the report lengths, read from the report descriptor, and which node a caller's
// filter names.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct HidReportLengths
{
    // Bytes of the longest input and output report, the report id byte included when the device
    // numbers its reports; 0 when the descriptor declares none.
    uint32_t input = 0;
    uint32_t output = 0;
    bool reportIds = false;
};

// Sums report size x report count of every Input and Output item per report id (globals follow
// Push and Pop) and answers the longest report of each direction. Malformed or truncated
// descriptors are read as far as they go.
HidReportLengths gfParseHidReportDescriptor(const uint8_t *data, size_t size);

// The device paths in a filter text: separated by white space, commas or semicolons.
std::vector<std::string> gfHidFilterPaths(const std::string &filter);
// Which of the enumerated paths to open: without a filter the first, otherwise the last one
// that equals a path of the filter; -1 when none does.
int gfChooseHidDevice(const std::vector<std::string> &enumerated, const std::string *filter);
