#include "platform/HidDevice.h"

#include "platform/hid/LumiHid.h"

namespace {

HidDeviceHandle *openDevice(uint16_t vendorId, uint16_t productId, const char *filter, int *errorCode)
{
    return lumihid_open(vendorId, productId, nullptr, errorCode, filter);
}

} // namespace

// Every call goes through the shared HID device library, so whichever build of it is loaded serves.
const HidDeviceFunctions &gfHidrawDeviceFunctions()
{
    static const HidDeviceFunctions functions{openDevice,
                                              lumihid_close,
                                              lumihid_read,
                                              lumihid_write,
                                              lumihid_set_nonblocking,
                                              lumihid_get_max_input_report_length,
                                              lumihid_get_max_output_report_length};
    return functions;
}
