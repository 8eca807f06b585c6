// The HID device library's emulated build: same soname and calls, but its one device is an
// EmulatedButton behind an in-memory report pipe, so the unchanged program reaches the emulated
// Button by loading this build first (LD_LIBRARY_PATH). Set up by the environment:
//   LUMI_EMULATED_BUTTON_PRODUCT        product id the Button shows (default 0x009F)
//   LUMI_EMULATED_BUTTON_INPUT_LENGTH   input report bytes without the report id (default 1024)
//   LUMI_EMULATED_BUTTON_OUTPUT_LENGTH  output report bytes with the report id (default 4096)
//   LUMI_EMULATED_BUTTON_BASE_UNIT      host the Button's network connections go to (default 127.0.0.1)
//   LUMI_EMULATED_BUTTON_PORT           port of request 8's peer (default 0)

#include "EmulatedButton.h"
#include "ReportPipe.h"
#include "platform/hid/LumiHid.h"
#include "platform/linux/HidDeviceList.h"
#include "platform/linux/HidReportDescriptor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>

struct HidDeviceHandle
{
    buttonemu::ReportPipe pipe;
    std::unique_ptr<buttonemu::EmulatedButton> button;
    size_t inputLength = 0;
    size_t outputLength = 0;
    bool nonblocking = false;
};

namespace {

constexpr unsigned short kVendorId = 0x0600;
const wchar_t kManufacturer[] = L"Emulated";
const wchar_t kProduct[] = L"Emulated Button";
const wchar_t kError[] = L"not supported by the emulated Button";

unsigned long setting(const char *name, unsigned long fallback, unsigned long low, unsigned long high)
{
    const char *text = getenv(name);
    if (!text || !*text)
        return fallback;
    char *end = nullptr;
    const unsigned long value = strtoul(text, &end, 0);
    return (*end || value < low || value > high) ? fallback : value;
}

unsigned short productId()
{
    return (unsigned short)setting("LUMI_EMULATED_BUTTON_PRODUCT", 0x009F, 1, 0xFFFF);
}

std::string devicePath()
{
    char path[64];
    snprintf(path, sizeof path, "emulated-button/%04x:%04x", kVendorId, productId());
    return path;
}

int copyText(const wchar_t *source, wchar_t *text, size_t length)
{
    if (!text || length == 0)
        return -1;
    wcsncpy(text, source, length - 1);
    text[length - 1] = L'\0';
    return 0;
}

} // namespace

extern "C" {

int lumihid_init(void)
{
    return 0;
}

int lumihid_exit(void)
{
    return 0;
}

lumihid_device_info *lumihid_enumerate(unsigned short vendorId, unsigned short productIdWanted)
{
    if ((vendorId && vendorId != kVendorId) || (productIdWanted && productIdWanted != productId()))
        return nullptr;
    auto *info = static_cast<lumihid_device_info *>(calloc(1, sizeof(lumihid_device_info)));
    if (!info)
        return nullptr;
    info->path = strdup(devicePath().c_str());
    info->vendor_id = kVendorId;
    info->product_id = productId();
    info->manufacturer_string = wcsdup(kManufacturer);
    info->product_string = wcsdup(kProduct);
    info->interface_number = -1;
    return info;
}

void lumihid_free_enumeration(lumihid_device_info *devices)
{
    gfFreeHidDeviceList(devices);
}

lumihid_device *lumihid_open(unsigned short vendorId, unsigned short productIdWanted,
                             const wchar_t *serialNumber, int *errorCode, const char *filter)
{
    if (serialNumber || (vendorId && vendorId != kVendorId) ||
        (productIdWanted && productIdWanted != productId()))
        return nullptr;
    const std::string filterText = filter ? filter : "";
    if (gfChooseHidDevice({devicePath()}, filter ? &filterText : nullptr) < 0)
        return nullptr;
    return lumihid_open_path(devicePath().c_str(), errorCode);
}

lumihid_device *lumihid_open_path(const char *path, int *errorCode)
{
    if (!path || devicePath() != path) {
        if (errorCode)
            *errorCode = 1;
        return nullptr;
    }
    auto *device = new HidDeviceHandle;
    device->inputLength = setting("LUMI_EMULATED_BUTTON_INPUT_LENGTH", 1024, 1, 65535);
    device->outputLength = setting("LUMI_EMULATED_BUTTON_OUTPUT_LENGTH", 4096, 1, 65535);
    buttonemu::EmulatedButton::Options options;
    options.fromClientLength = device->outputLength;
    options.toClientLength = device->inputLength;
    if (const char *host = getenv("LUMI_EMULATED_BUTTON_BASE_UNIT"); host && *host)
        options.baseUnitHost = host;
    options.defaultPort = (uint16_t)setting("LUMI_EMULATED_BUTTON_PORT", 0, 0, 65535);
    device->button = std::make_unique<buttonemu::EmulatedButton>(device->pipe, options);
    return device;
}

void lumihid_close(lumihid_device *device)
{
    if (!device)
        return;
    device->pipe.close();
    device->button.reset();
    delete device;
}

int lumihid_read_timeout(lumihid_device *device, unsigned char *data, size_t length, int milliseconds)
{
    if (!device || !data)
        return -1;
    buttonemu::Report report;
    if (milliseconds < 0) {
        while (!device->pipe.toClient.pop(report, std::chrono::milliseconds(1000))) {
        }
    } else if (!device->pipe.toClient.pop(report, std::chrono::milliseconds(milliseconds))) {
        return 0;
    }
    const size_t n = std::min(length, report.size());
    memcpy(data, report.data(), n);
    return int(n);
}

int lumihid_read(lumihid_device *device, unsigned char *data, size_t length)
{
    return lumihid_read_timeout(device, data, length, device && device->nonblocking ? 0 : -1);
}

int lumihid_write(lumihid_device *device, const unsigned char *data, size_t length)
{
    if (!device || !data || length > device->outputLength)
        return -1;
    buttonemu::Report report(data, data + length);
    report.resize(device->outputLength, 0);
    device->pipe.toButton.push(std::move(report));
    return int(device->outputLength);
}

int lumihid_set_nonblocking(lumihid_device *device, int nonblocking)
{
    if (!device)
        return -1;
    device->nonblocking = nonblocking != 0;
    return 0;
}

int lumihid_get_max_input_report_length(lumihid_device *device)
{
    return device ? int(device->inputLength) : 0;
}

int lumihid_get_max_output_report_length(lumihid_device *device)
{
    return device ? int(device->outputLength) : 0;
}

int lumihid_send_feature_report(lumihid_device *, const unsigned char *, size_t)
{
    return -1;
}

int lumihid_get_feature_report(lumihid_device *, unsigned char *, size_t)
{
    return -1;
}

int lumihid_get_manufacturer_string(lumihid_device *device, wchar_t *text, size_t length)
{
    return device ? copyText(kManufacturer, text, length) : -1;
}

int lumihid_get_product_string(lumihid_device *device, wchar_t *text, size_t length)
{
    return device ? copyText(kProduct, text, length) : -1;
}

int lumihid_get_serial_number_string(lumihid_device *device, wchar_t *text, size_t length)
{
    return device ? copyText(L"", text, length) : -1;
}

int lumihid_get_indexed_string(lumihid_device *, int, wchar_t *, size_t)
{
    return -1;
}

const wchar_t *lumihid_error(lumihid_device *)
{
    return kError;
}

} // extern "C"
