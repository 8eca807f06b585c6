#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class VirtualDisplayDriver;
}

// The control device of the virtual display driver.
extern const wchar_t *const gDNSControlDevicePath;

// Trace of the driver control: one debug line in the program log per call, whatever the category.
void gfDNSTrace(int aCategory, const wchar_t *aFormat, ...);

// An open handle to a control device.
class DNSDeviceBase
{
public:
    explicit DNSDeviceBase(std::unique_ptr<platform::VirtualDisplayDriver> apDriver);
    virtual ~DNSDeviceBase();
    DNSDeviceBase(const DNSDeviceBase &) = delete;
    DNSDeviceBase &operator=(const DNSDeviceBase &) = delete;

    // Opens the device; false when it already is open (nothing changes) or cannot be opened (the
    // status text then says why). The caller keeps the path string.
    bool Create(const wchar_t *aDevicePath);
    bool IsOpen() const;
    // "Open", the reason the last open failed, or empty before any.
    const wchar_t *GetStatusText() const;

protected:
    std::unique_ptr<platform::VirtualDisplayDriver> mvDriver;
    const wchar_t *mvDevicePath = nullptr;
    std::wstring mvStatusText;
};

// What the driver is told about a monitor to plug: nine 32-bit values, sent little-endian.
struct DNSMonitorDescription
{
    std::int32_t adapterIndex = 0;
    std::int32_t m_MonitorIndex = 0;
    std::int32_t fixed0 = 0;
    std::int32_t fixed1 = 0;
    std::int32_t fixed2 = 1;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t fixed3 = 21;
    std::int32_t fixed4 = 60;
};

// The driver's two requests. One instance serves the process (mpInstance); its users hold the
// desktop-configuration lock, so the class has none of its own.
class DNSDeviceControl : public DNSDeviceBase
{
public:
    static constexpr unsigned long kIoctlMonitorPlug = 0x224082;
    static constexpr unsigned long kIoctlDesktopDuplicationAdapterIsActive = 0x224202;
    static constexpr int kMonitorDescriptionSize = 36;

    explicit DNSDeviceControl(std::unique_ptr<platform::VirtualDisplayDriver> apDriver);

    // The process-wide instance, on the device file at first.
    static DNSDeviceControl &mpInstance();
    // Closes the device and talks to the given driver from now on (tests).
    void mpUseDriver(std::unique_ptr<platform::VirtualDisplayDriver> apDriver);

    // Plugs a virtual monitor; a monitor that is already there counts as success and sets the flag.
    // aSize is the description's size on the wire, kMonitorDescriptionSize.
    bool IoctlMonitorPlug(const DNSMonitorDescription *apDescription, int aSize, bool *apAlreadyPlugged);
    bool IoctlDesktopDuplicationAdapterIsActive(int aAdapterIndex, int *apIsActive);
};
