#pragma once

// The HID device operations the Button link uses, as a table so tests can put their own in.

#include <cstddef>
#include <cstdint>

struct HidDeviceHandle;

struct HidDeviceFunctions
{
    // Opens the vendor/product device the filter names (null filter: the first one found). A
    // device that exists but cannot be opened sets errorCode to 1; nothing found leaves it alone.
    HidDeviceHandle *(*open)(uint16_t vendorId, uint16_t productId, const char *filter, int *errorCode);
    void (*close)(HidDeviceHandle *device);
    // Non-blocking once setNonblocking(1) ran: bytes read, 0 for nothing yet, -1 on failure.
    int (*read)(HidDeviceHandle *device, unsigned char *buffer, size_t length);
    // Pads shorter data with zeros to the output report length; bytes written or -1.
    int (*write)(HidDeviceHandle *device, const unsigned char *data, size_t length);
    int (*setNonblocking)(HidDeviceHandle *device, int nonblocking);
    // Input report bytes without the report id; output report bytes with it; 0 when unknown.
    int (*maxInputReportLength)(HidDeviceHandle *device);
    int (*maxOutputReportLength)(HidDeviceHandle *device);
};

// The real table: hidraw through libhidapi, report lengths from the report descriptor.
const HidDeviceFunctions &gfHidrawDeviceFunctions();
