#include "platform/HidDevice.h"

#include "HidReportDescriptor.h"

#include <algorithm>
#include <fstream>
#include <hidapi.h>
#include <iterator>
#include <string>
#include <vector>

struct HidDeviceHandle
{
    hid_device *device = nullptr;
    HidReportLengths lengths;
};

namespace {

// hidraw exposes the descriptor at /sys/class/hidraw/<node>/device/report_descriptor.
HidReportLengths lengthsOf(const std::string &path)
{
    const std::string node = path.substr(path.find_last_of('/') + 1);
    std::ifstream in("/sys/class/hidraw/" + node + "/device/report_descriptor", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return gfParseHidReportDescriptor(bytes.data(), bytes.size());
}

HidDeviceHandle *openDevice(uint16_t vendorId, uint16_t productId, const char *filter, int *errorCode)
{
    hid_device_info *all = hid_enumerate(vendorId, productId);
    std::vector<std::string> paths;
    for (hid_device_info *d = all; d; d = d->next)
        if (d->vendor_id == vendorId && d->product_id == productId && d->path)
            paths.push_back(d->path);
    hid_free_enumeration(all);
    const std::string filterText = filter ? filter : "";
    const int chosen = gfChooseHidDevice(paths, filter ? &filterText : nullptr);
    if (chosen < 0)
        return nullptr;
    hid_device *device = hid_open_path(paths[size_t(chosen)].c_str());
    if (!device) {
        if (errorCode)
            *errorCode = 1;
        return nullptr;
    }
    return new HidDeviceHandle{device, lengthsOf(paths[size_t(chosen)])};
}

void closeDevice(HidDeviceHandle *device)
{
    if (!device)
        return;
    hid_close(device->device);
    delete device;
}

int readDevice(HidDeviceHandle *device, unsigned char *buffer, size_t length)
{
    return hid_read(device->device, buffer, length);
}

int writeDevice(HidDeviceHandle *device, const unsigned char *data, size_t length)
{
    std::vector<unsigned char> report(data, data + length);
    if (report.size() < device->lengths.output)
        report.resize(device->lengths.output, 0);
    return hid_write(device->device, report.data(), report.size());
}

int setNonblocking(HidDeviceHandle *device, int nonblocking)
{
    return hid_set_nonblocking(device->device, nonblocking);
}

int maxInput(HidDeviceHandle *device)
{
    const HidReportLengths &l = device->lengths;
    return int(l.input == 0 ? 0 : l.input - (l.reportIds ? 1 : 0));
}

int maxOutput(HidDeviceHandle *device)
{
    return int(device->lengths.output);
}

} // namespace

const HidDeviceFunctions &gfHidrawDeviceFunctions()
{
    static const HidDeviceFunctions functions{openDevice,     closeDevice, readDevice, writeDevice,
                                              setNonblocking, maxInput,    maxOutput};
    return functions;
}
