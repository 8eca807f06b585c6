// The HID device library over libhidapi-hidraw; report lengths come from the hidraw node's report
// descriptor, which the library does not offer.

#include "platform/hid/LumiHid.h"

#include "HidDeviceList.h"
#include "HidReportDescriptor.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <hidapi.h>
#include <iterator>
#include <string>
#include <vector>

// What a lumihid_device pointer refers to: created by lumihid_open_path(), destroyed by
// lumihid_close(), and owner of the hidapi handle. The lengths are read once at opening and later
// serve to pad writes and to answer the length queries.
struct HidDeviceHandle
{
    hid_device *device = nullptr;
    HidReportLengths lengths;
};

namespace {

// Derives the sysfs file from the node's name: "/dev/hidraw3" leads to
// /sys/class/hidraw/hidraw3/device/report_descriptor. When that file cannot be opened, the parser
// is given zero bytes.
HidReportLengths lengthsOf(const std::string &path)
{
    // Without a slash find_last_of() gives npos, and npos + 1 wraps to 0, so the whole path is
    // taken as the name.
    const std::string node = path.substr(path.find_last_of('/') + 1);
    std::ifstream in("/sys/class/hidraw/" + node + "/device/report_descriptor", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return gfParseHidReportDescriptor(bytes.data(), bytes.size());
}

// Null stays null, and running out of memory gives null as well. The copy comes from malloc, as
// the calloc and strdup memory of the same list does.
wchar_t *copyText(const wchar_t *text)
{
    if (!text)
        return nullptr;
    const size_t n = wcslen(text) + 1;
    auto *copy = static_cast<wchar_t *>(malloc(n * sizeof(wchar_t)));
    if (copy)
        wmemcpy(copy, text, n);
    return copy;
}

} // namespace

extern "C" {

int lumihid_init(void)
{
    return hid_init();
}

int lumihid_exit(void)
{
    return hid_exit();
}

// Copies hidapi's list, in its order, into entries that the caller releases with
// lumihid_free_enumeration(). An id of 0 matches any device: vendor 0x1234 with product 0 keeps
// all products of that vendor.
lumihid_device_info *lumihid_enumerate(unsigned short vendorId, unsigned short productId)
{
    hid_device_info *all = hid_enumerate(vendorId, productId);
    lumihid_device_info *head = nullptr;
    // Points at the link to fill next: first head itself, then the next field of the last entry,
    // so an empty list needs no special case. calloc leaves the last link null.
    lumihid_device_info **tail = &head;
    for (hid_device_info *d = all; d; d = d->next) {
        if ((vendorId && d->vendor_id != vendorId) || (productId && d->product_id != productId))
            continue;
        auto *info = static_cast<lumihid_device_info *>(calloc(1, sizeof(lumihid_device_info)));
        // Out of memory ends the copying; the entries made so far are still returned.
        if (!info)
            break;
        info->path = d->path ? strdup(d->path) : nullptr;
        info->vendor_id = d->vendor_id;
        info->product_id = d->product_id;
        info->serial_number = copyText(d->serial_number);
        info->release_number = d->release_number;
        info->manufacturer_string = copyText(d->manufacturer_string);
        info->product_string = copyText(d->product_string);
        info->usage_page = d->usage_page;
        info->usage = d->usage;
        info->interface_number = d->interface_number;
        *tail = info;
        tail = &info->next;
    }
    // Possible only now, because the loop reads hidapi's entries; the copies share no memory with
    // them.
    hid_free_enumeration(all);
    return head;
}

void lumihid_free_enumeration(lumihid_device_info *devices)
{
    gfFreeHidDeviceList(devices);
}

// Picks a path from the matching devices and opens it. A serial number decides alone: the first
// exact match is taken, and without one the filter is not tried. When nothing is chosen the result
// is null and errorCode stays untouched; only a failed opening sets it to 1.
lumihid_device *lumihid_open(unsigned short vendorId, unsigned short productId, const wchar_t *serialNumber,
                             int *errorCode, const char *filter)
{
    lumihid_device_info *all = lumihid_enumerate(vendorId, productId);
    std::vector<std::string> paths;
    std::string bySerial;
    for (lumihid_device_info *d = all; d; d = d->next) {
        if (!d->path)
            continue;
        paths.push_back(d->path);
        if (serialNumber && bySerial.empty() && d->serial_number &&
            wcscmp(d->serial_number, serialNumber) == 0)
            bySerial = d->path;
    }
    lumihid_free_enumeration(all);
    std::string chosen;
    if (serialNumber) {
        chosen = bySerial;
    } else {
        const std::string filterText = filter ? filter : "";
        // A missing filter is passed as null, which keeps it distinct from an empty one. A
        // negative index means that no path was chosen.
        const int index = gfChooseHidDevice(paths, filter ? &filterText : nullptr);
        if (index >= 0)
            chosen = paths[size_t(index)];
    }
    if (chosen.empty())
        return nullptr;
    return lumihid_open_path(chosen.c_str(), errorCode);
}

lumihid_device *lumihid_open_path(const char *path, int *errorCode)
{
    if (!path)
        return nullptr;
    hid_device *device = hid_open_path(path);
    if (!device) {
        if (errorCode)
            *errorCode = 1;
        return nullptr;
    }
    return new HidDeviceHandle{device, lengthsOf(path)};
}

void lumihid_close(lumihid_device *device)
{
    if (!device)
        return;
    hid_close(device->device);
    delete device;
}

int lumihid_read_timeout(lumihid_device *device, unsigned char *data, size_t length, int milliseconds)
{
    // -1 is also what hidapi returns on failure, so callers need one check for a null device and a
    // failed read.
    return device ? hid_read_timeout(device->device, data, length, milliseconds) : -1;
}

int lumihid_read(lumihid_device *device, unsigned char *data, size_t length)
{
    return device ? hid_read(device->device, data, length) : -1;
}

// Fills short reports with zeros up to the device's output length: with a length of 65, 9 bytes
// given are followed by 56 zeros. Longer data is passed on uncut. The caller's buffer is const,
// hence the copy.
int lumihid_write(lumihid_device *device, const unsigned char *data, size_t length)
{
    if (!device || !data)
        return -1;
    std::vector<unsigned char> report(data, data + length);
    if (report.size() < device->lengths.output)
        report.resize(device->lengths.output, 0);
    // The result counts the padded report, so it can be larger than the length the caller gave.
    return hid_write(device->device, report.data(), report.size());
}

int lumihid_set_nonblocking(lumihid_device *device, int nonblocking)
{
    return device ? hid_set_nonblocking(device->device, nonblocking) : -1;
}

// Gives the length without the report id byte: a stored 65 becomes 64 when the descriptor uses
// report ids and stays 65 when it does not. Zero is handled apart, so it cannot drop below zero.
// The output length, in contrast, is returned as stored.
int lumihid_get_max_input_report_length(lumihid_device *device)
{
    if (!device)
        return 0;
    const HidReportLengths &l = device->lengths;
    return int(l.input == 0 ? 0 : l.input - (l.reportIds ? 1 : 0));
}

int lumihid_get_max_output_report_length(lumihid_device *device)
{
    return device ? int(device->lengths.output) : 0;
}

int lumihid_send_feature_report(lumihid_device *device, const unsigned char *data, size_t length)
{
    return device ? hid_send_feature_report(device->device, data, length) : -1;
}

int lumihid_get_feature_report(lumihid_device *device, unsigned char *data, size_t length)
{
    return device ? hid_get_feature_report(device->device, data, length) : -1;
}

int lumihid_get_manufacturer_string(lumihid_device *device, wchar_t *text, size_t length)
{
    return device ? hid_get_manufacturer_string(device->device, text, length) : -1;
}

int lumihid_get_product_string(lumihid_device *device, wchar_t *text, size_t length)
{
    return device ? hid_get_product_string(device->device, text, length) : -1;
}

int lumihid_get_serial_number_string(lumihid_device *device, wchar_t *text, size_t length)
{
    return device ? hid_get_serial_number_string(device->device, text, length) : -1;
}

int lumihid_get_indexed_string(lumihid_device *device, int index, wchar_t *text, size_t length)
{
    return device ? hid_get_indexed_string(device->device, index, text, length) : -1;
}

// Null is passed on instead of being refused, since hidapi takes it as the question for errors
// that belong to no open device, such as a failed opening.
const wchar_t *lumihid_error(lumihid_device *device)
{
    return hid_error(device ? device->device : nullptr);
}

} // extern "C"
