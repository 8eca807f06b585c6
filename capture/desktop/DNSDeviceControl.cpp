/*
 * Talks to a virtual display driver through an owned platform driver object: it opens the control
 * device and packs two requests into little-endian buffers. The base class keeps the driver, the
 * path and the status text; the derived class adds the requests and a process-wide instance. A
 * missing driver counts as closed and yields ENODEV on opening and EBADF on a request. The
 * requests do not check for an open device themselves, so callers use Create first.
 */
#include "DNSDeviceControl.h"

#include "ICLoggerModel.h"
#include "TVKDesktop.h"
#include "platform/ThreadId.h"
#include "platform/VirtualDisplayDriver.h"

#include <QString>
#include <QtEndian>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cwchar>
#include <unistd.h>

const wchar_t *const gDNSControlDevicePath = L"\\\\.\\v3DDKHookCtrlVantu";

void gfDNSTrace(int aCategory, const wchar_t *aFormat, ...)
{
    (void)aCategory;
    // Zero-filled, so the text is terminated wherever formatting stops.
    std::array<wchar_t, 4096> line{};
    int used = std::swprintf(line.data(), line.size(), L"DNS [%04d:%04d]:", int(::getpid()),
                             int(platform::currentThreadId()));
    // A failed prefix must not become a negative offset for the message that is written behind it.
    if (used < 0)
        used = 0;
    va_list arguments;
    va_start(arguments, aFormat);
    // A line that does not fit is cut; vswprintf then reports failure but has written what fits.
    std::vswprintf(line.data() + used, line.size() - std::size_t(used), aFormat, arguments);
    va_end(arguments);
    line.back() = L'\0';
    ICLoggerModel::mpGetInstance()->mpLog(
        0,
        QStringLiteral("TVKDesktop - Ext Desktop Driver: Log message from driver; %1")
            .arg(QString::fromWCharArray(line.data())),
        0);
}

DNSDeviceBase::DNSDeviceBase(std::unique_ptr<platform::VirtualDisplayDriver> apDriver)
    : mvDriver(std::move(apDriver))
{
}

DNSDeviceBase::~DNSDeviceBase() = default;

bool DNSDeviceBase::Create(const wchar_t *aDevicePath)
{
    if (IsOpen())
        return false;
    const int error = mvDriver ? mvDriver->open(QString::fromWCharArray(aDevicePath)) : ENODEV;
    if (error == 0) {
        mvDevicePath = aDevicePath;
        mvStatusText = L"Open";
        return true;
    }
    gfDNSTrace(0x10000, L"DNSDeviceBase::Create CreateFile failed! %ls GetLastErrorReturned: %d\n",
               aDevicePath, error);
    // The text is empty for an error number the system does not know, and then the fixed wording
    // is used.
    const QString text = gfGetWindowsErrorMessage(error);
    mvStatusText = text.isEmpty() ? std::wstring(L"Open error!") : text.toStdWString();
    return false;
}

bool DNSDeviceBase::IsOpen() const
{
    return mvDriver && mvDriver->isOpen();
}

const wchar_t *DNSDeviceBase::GetStatusText() const
{
    return mvStatusText.c_str();
}

DNSDeviceControl::DNSDeviceControl(std::unique_ptr<platform::VirtualDisplayDriver> apDriver)
    : DNSDeviceBase(std::move(apDriver))
{
}

DNSDeviceControl &DNSDeviceControl::mpInstance()
{
    static DNSDeviceControl instance(platform::createVirtualDisplayDriver());
    return instance;
}

// Replacing the pointer destroys the previous driver object. The status text starts empty again,
// while IsOpen asks the new driver itself.
void DNSDeviceControl::mpUseDriver(std::unique_ptr<platform::VirtualDisplayDriver> apDriver)
{
    mvDriver = std::move(apDriver);
    mvDevicePath = nullptr;
    mvStatusText.clear();
}

bool DNSDeviceControl::IoctlMonitorPlug(const DNSMonitorDescription *apDescription, int aSize,
                                        bool *apAlreadyPlugged)
{
    *apAlreadyPlugged = false;
    gfDNSTrace(0x4000000, L"DNSDeviceControl::IoctlMonitorPlug m_MonitorIndex %d\n",
               apDescription->m_MonitorIndex);
    // The array order is the wire order: value i lands at byte 4 * i, so the width is at offset 20
    // and the height at 24. Nine values fill exactly the 36 bytes.
    const std::int32_t values[] = {
        apDescription->adapterIndex, apDescription->m_MonitorIndex, apDescription->fixed0,
        apDescription->fixed1,       apDescription->fixed2,         apDescription->width,
        apDescription->height,       apDescription->fixed3,         apDescription->fixed4};
    std::array<unsigned char, kMonitorDescriptionSize> wire{};
    for (std::size_t i = 0; i < sizeof values / sizeof values[0]; ++i)
        qToLittleEndian(values[i], wire.data() + 4 * i);
    // Clamped so that the driver is not given a length beyond the buffer: 100 becomes 36 and -1
    // becomes 0.
    const std::size_t size = std::size_t(qBound(0, aSize, kMonitorDescriptionSize));
    // The description goes into the second buffer of the control call, the one the adapter request
    // below uses for its answer; the first stays empty.
    const int error = mvDriver ? mvDriver->control(kIoctlMonitorPlug, nullptr, 0, wire.data(), size) : EBADF;
    if (error == 0)
        return true;
    if (error == EEXIST) {
        *apAlreadyPlugged = true;
        return true;
    }
    gfDNSTrace(0x10000,
               L"DNSDeviceControl::IoctlMonitorPlug DeviceIoControl failed! GetLastErrorReturned: %d\n",
               error);
    return false;
}

bool DNSDeviceControl::IoctlDesktopDuplicationAdapterIsActive(int aAdapterIndex, int *apIsActive)
{
    gfDNSTrace(0x4000000, L"DNSDeviceControl::IoctlDesktopDuplicationAdapterIsActive AdapterIndex:%d\n",
               aAdapterIndex);
    std::array<unsigned char, 4> input{};
    std::array<unsigned char, 4> output{};
    qToLittleEndian(std::int32_t(aAdapterIndex), input.data());
    const int error = mvDriver ? mvDriver->control(kIoctlDesktopDuplicationAdapterIsActive, input.data(),
                                                   input.size(), output.data(), output.size())
                               : EBADF;
    // On failure *apIsActive keeps the caller's value, so it means something only after an answer
    // of true.
    if (error != 0) {
        gfDNSTrace(0x10000,
                   L"DNSDeviceControl::IoctlDesktopDuplicationAdapterIsActive DeviceIoControl failed! "
                   L"GetLastErrorReturned: %d\n",
                   error);
        return false;
    }
    *apIsActive = qFromLittleEndian<std::int32_t>(output.data());
    return true;
}
