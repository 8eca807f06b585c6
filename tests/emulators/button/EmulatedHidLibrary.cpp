// The HID device library's emulated build: same soname and calls, but its one device is an
// EmulatedButton behind an in-memory report pipe, so the unchanged program reaches the emulated
// Button by loading this build first (LD_LIBRARY_PATH). Set up by the environment:
//   LUMI_EMULATED_BUTTON_PRODUCT        product id the Button shows (default 0x009F)
//   LUMI_EMULATED_BUTTON_INPUT_LENGTH   input report bytes without the report id (default 1024)
//   LUMI_EMULATED_BUTTON_OUTPUT_LENGTH  output report bytes with the report id (default 4096)
//   LUMI_EMULATED_BUTTON_BASE_UNIT      host the Button's network connections go to (default 127.0.0.1)
//   LUMI_EMULATED_BUTTON_PORT           port of request 8's peer (default 0)
//   LUMI_EMULATED_BUTTON_CONFIG         the configuration list, "key=value;key=value"
//   LUMI_EMULATED_BUTTON_INFO           "serial=...;mac=...;version=..." (firmware), empty by default
//   LUMI_EMULATED_BUTTON_PORTS          ports the Button's connections reach instead of the requested
//                                       ones, "requested=actual;..." (e.g. "9876=40123")
//   LUMI_EMULATED_BUTTON_CONTROL        a FIFO (made when missing) taking one command a line: "press"
//                                       and "release" (at the Button's clock), "unplug" (the Button is
//                                       gone: it no longer enumerates and its open handles fail)

#include "EmulatedButton.h"
#include "ReportPipe.h"
#include "platform/hid/LumiHid.h"
#include "platform/linux/HidDeviceList.h"
#include "platform/linux/HidReportDescriptor.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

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

// A node name as the hidraw build gives it, the one a device-table fixture names for the Button
// (sys/class/hidraw/hidraw0), so that a Button search through sysfs finds and opens this device.
std::string devicePath()
{
    return "/dev/hidraw0";
}

// "a=b;c=d" as pairs; entries without "=" or with an empty name are skipped.
std::vector<std::pair<std::string, std::string>> pairs(const char *name)
{
    std::vector<std::pair<std::string, std::string>> result;
    const char *text = getenv(name);
    if (!text)
        return result;
    const std::string all = text;
    size_t start = 0;
    while (start <= all.size()) {
        const size_t end = std::min(all.find(';', start), all.size());
        const std::string entry = all.substr(start, end - start);
        const size_t equals = entry.find('=');
        if (equals != std::string::npos && equals > 0)
            result.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
        start = end + 1;
    }
    return result;
}

std::map<uint16_t, uint16_t> portMap()
{
    std::map<uint16_t, uint16_t> map;
    for (const auto &[from, to] : pairs("LUMI_EMULATED_BUTTON_PORTS")) {
        char *fromEnd = nullptr;
        char *toEnd = nullptr;
        const unsigned long requested = strtoul(from.c_str(), &fromEnd, 10);
        const unsigned long actual = strtoul(to.c_str(), &toEnd, 10);
        if (*fromEnd || *toEnd || requested == 0 || requested > 0xFFFF || actual == 0 || actual > 0xFFFF) {
            fprintf(stderr, "emulated Button: port entry \"%s=%s\" skipped\n", from.c_str(), to.c_str());
            continue;
        }
        map[uint16_t(requested)] = uint16_t(actual);
    }
    return map;
}

// The open devices and the control FIFO's reader. Created on first use and never destroyed, so the
// reader may still run while the process ends.
class Control
{
public:
    static Control &instance()
    {
        static Control *control = new Control;
        return *control;
    }

    void add(HidDeviceHandle *device)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mDevices.insert(device);
    }
    void remove(HidDeviceHandle *device)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mDevices.erase(device);
    }
    bool unplugged() const { return mUnplugged; }

    // Starts the reader when LUMI_EMULATED_BUTTON_CONTROL names a FIFO; once per process.
    void start()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mReader.joinable())
            return;
        const char *path = getenv("LUMI_EMULATED_BUTTON_CONTROL");
        if (!path || !*path)
            return;
        if (mkfifo(path, 0600) != 0 && errno != EEXIST) {
            fprintf(stderr, "emulated Button: cannot make the control FIFO %s: %s\n", path, strerror(errno));
            return;
        }
        // Opened for writing too, so that a writer closing its end never reads as the end of input.
        const int fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
        struct stat info;
        if (fd < 0 || fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) {
            fprintf(stderr, "emulated Button: %s is no FIFO\n", path);
            if (fd >= 0)
                close(fd);
            return;
        }
        mStop = false;
        mReader = std::thread([this, fd] { read(fd); });
    }

    void stop()
    {
        std::thread reader;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStop = true;
            reader = std::move(mReader);
        }
        if (reader.joinable())
            reader.join();
    }

private:
    void read(int fd)
    {
        std::string pending;
        char buffer[256];
        while (!mStop) {
            pollfd wait{fd, POLLIN, 0};
            if (poll(&wait, 1, 100) <= 0)
                continue;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            pending.append(buffer, size_t(n));
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                line.erase(line.find_last_not_of(" \t\r") + 1);
                command(line);
            }
        }
        close(fd);
    }

    void command(const std::string &line)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (line == "unplug") {
            mUnplugged = true;
            return;
        }
        if (line != "press" && line != "release") {
            if (!line.empty())
                fprintf(stderr, "emulated Button: unknown command \"%s\"\n", line.c_str());
            return;
        }
        for (HidDeviceHandle *device : mDevices) {
            buttonemu::EmulatedButton &button = *device->button;
            if (line == "press")
                button.press(button.buttonTimeMs());
            else
                button.release(button.buttonTimeMs());
        }
    }

    std::mutex mMutex;
    std::set<HidDeviceHandle *> mDevices;
    std::atomic<bool> mUnplugged{false};
    std::atomic<bool> mStop{false};
    std::thread mReader;
};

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
    Control::instance().start();
    return 0;
}

int lumihid_exit(void)
{
    Control::instance().stop();
    return 0;
}

lumihid_device_info *lumihid_enumerate(unsigned short vendorId, unsigned short productIdWanted)
{
    if (Control::instance().unplugged() || (vendorId && vendorId != kVendorId) ||
        (productIdWanted && productIdWanted != productId()))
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
    if (!path || devicePath() != path || Control::instance().unplugged()) {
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
    options.portMap = portMap();
    device->button = std::make_unique<buttonemu::EmulatedButton>(device->pipe, options);
    for (const auto &[key, value] : pairs("LUMI_EMULATED_BUTTON_CONFIG"))
        device->button->setConfig(key, value);
    // Answers to requests 26 (serial number), 28 (MAC address) and 29 (firmware version).
    const std::pair<const char *, uint8_t> infos[] = {{"serial", 26}, {"mac", 28}, {"version", 29}};
    for (const auto &[key, value] : pairs("LUMI_EMULATED_BUTTON_INFO"))
        for (const auto &[name, type] : infos)
            if (key == name)
                device->button->setManufacturerInfo(type, value);
    Control::instance().add(device);
    return device;
}

void lumihid_close(lumihid_device *device)
{
    if (!device)
        return;
    Control::instance().remove(device);
    device->pipe.close();
    device->button.reset();
    delete device;
}

int lumihid_read_timeout(lumihid_device *device, unsigned char *data, size_t length, int milliseconds)
{
    if (!device || !data || Control::instance().unplugged())
        return -1;
    buttonemu::Report report;
    if (milliseconds < 0) {
        while (!device->pipe.toClient.pop(report, std::chrono::milliseconds(1000))) {
            if (Control::instance().unplugged())
                return -1;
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
    if (!device || !data || length > device->outputLength || Control::instance().unplugged())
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
