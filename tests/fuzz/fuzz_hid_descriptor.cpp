// Feeds bytes to the HID report descriptor reader as a hidraw node would present them.
#include "platform/linux/HidReportDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact-size copy, so a read past the descriptor is caught.
    std::vector<uint8_t> bytes(data, data + size);
    gfParseHidReportDescriptor(bytes.data(), bytes.size());
    return 0;
}
