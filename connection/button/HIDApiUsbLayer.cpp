#include "HIDApiUsbLayer.h"

#include "ICLoggerModel.h"

#include "TVKVisibleMutexLocker.h"
#include <atomic>
#include <cstdio>

namespace {

std::atomic<int> sgInstances{0};

// Lengths the Button's reports fit: a data report needs its header and the acknowledgement
// reserve and one packet; nothing may exceed the 4097-byte report slots.
bool lengthsUsable(int input, int output)
{
    return input >= 6 && input <= 4097 && output >= 79 && output <= 4097;
}

} // namespace

HIDApiUsbLayer::HIDApiUsbLayer(uint8_t deviceBus, uint8_t deviceAddress, const QString *filter,
                               const HidDeviceFunctions &functions)
    : mvFunctions(functions), mvDeviceBus(deviceBus), mvDeviceAddress(deviceAddress),
      mvFilter(filter ? filter->toUtf8() : QByteArray()), mvHasFilter(filter != nullptr)
{
    if (++sgInstances > 1)
        fputs("ERROR\n", stdout);
    if (mfOpenDevice()) {
        mvOpen = true;
        mvLastSendResult = false;
    } else {
        gfLog(gLogInfo,
              QString::asprintf("HIDApiUsbLayer - impossible to open connection for device %d - %d\n",
                                deviceBus, deviceAddress));
    }
}

HIDApiUsbLayer::~HIDApiUsbLayer()
{
    if (mvDevice)
        mpClose();
    --sgInstances;
}

bool HIDApiUsbLayer::mfTryOpen(uint16_t productId, int &errorCode)
{
    mvDevice =
        mvFunctions.open(kVendorId, productId, mvHasFilter ? mvFilter.constData() : nullptr, &errorCode);
    if (!mvDevice) {
        mvErrorState = errorCode == 1 ? 2 : 1;
        gfLog(gLogInfo,
              QString::asprintf(
                  "%s - impossible to open connection for device PID %d - %d - %d - errorCode: %d\n",
                  "bool __thiscall HIDApiUsbLayer::mfOpenDevice(void)", productId, mvDeviceBus,
                  mvDeviceAddress, errorCode));
        return false;
    }
    const int input = mvFunctions.maxInputReportLength(mvDevice);
    const int output = mvFunctions.maxOutputReportLength(mvDevice);
    const int usableInput = input == 0 ? 1024 : input;
    const int usableOutput = output == 0 ? 4096 : output;
    if (!lengthsUsable(usableInput, usableOutput)) {
        gfLog(gLogError,
              QStringLiteral(
                  "[HIDApiUsbLayer::mfOpenDevice] report lengths %1/%2 of device PID %3 cannot carry "
                  "the Button's reports")
                  .arg(usableInput)
                  .arg(usableOutput)
                  .arg(productId));
        mvFunctions.close(mvDevice);
        mvDevice = nullptr;
        mvErrorState = 1;
        return false;
    }
    mvErrorState = 0;
    mvProductId = productId == kOlderProductId ? QStringLiteral("0x0070") : QStringLiteral("0x009F");
    mvVendorId = QStringLiteral("0x0600");
    mvFunctions.setNonblocking(mvDevice, 1);
    return true;
}

bool HIDApiUsbLayer::mfOpenDevice()
{
    TVKVisibleMutexLocker lock(&mvMutex);
    if (mvDevice) {
        gfLog(gLogInfo, QString::asprintf("%s - handle already in use\n",
                                          "bool __thiscall HIDApiUsbLayer::mfOpenDevice(void)"));
        mfCloseLocked();
    }
    // One code for both attempts: the library writes it only for a device it found and could not
    // open, so an older Button held by another program still reads as "in use" when no newer one is
    // found after it.
    int errorCode = 0;
    return mfTryOpen(kOlderProductId, errorCode) || mfTryOpen(kNewerProductId, errorCode);
}

void HIDApiUsbLayer::mfCloseLocked()
{
    mvFunctions.close(mvDevice);
    mvDevice = nullptr;
}

bool HIDApiUsbLayer::mpClose()
{
    TVKVisibleMutexLocker lock(&mvMutex);
    if (!mvDevice)
        return false;
    gfLog(gLogInfo,
          QString::asprintf("%s - closing connection for %d - %d\n",
                            "bool __thiscall HIDApiUsbLayer::mpClose(void)", mvDeviceBus, mvDeviceAddress));
    mfCloseLocked();
    mvOpen = false;
    return true;
}

bool HIDApiUsbLayer::mpIsOpen()
{
    TVKVisibleMutexLocker lock(&mvMutex);
    return mvOpen;
}

int HIDApiUsbLayer::mpGetErrorState()
{
    TVKVisibleMutexLocker lock(&mvMutex);
    return mvErrorState;
}

uint8_t HIDApiUsbLayer::mfReceiveReport(char *buffer, uint16_t &length)
{
    TVKVisibleMutexLocker lock(&mvMutex);
    if (!mvDevice) {
        gfLog(gLogError,
              QString::asprintf(
                  "%s - error - handle to usb device is null\n",
                  "unsigned char __thiscall HIDApiUsbLayer::mfReceiveReport(char *,unsigned short &)"));
        return 2;
    }
    const int result = mvFunctions.read(mvDevice, reinterpret_cast<unsigned char *>(buffer), length);
    if (result < 0) {
        gfLog(gLogError,
              QString::asprintf(
                  "%s - error - hid_read returned error flag: %d\n",
                  "unsigned char __thiscall HIDApiUsbLayer::mfReceiveReport(char *,unsigned short &)",
                  result));
        length = 0;
        return 2;
    }
    length = uint16_t(result);
    return result > 0 ? 0 : 1;
}

void HIDApiUsbLayer::mfSendReport(const char *data, uint16_t length)
{
    TVKVisibleMutexLocker lock(&mvMutex);
    mvLastSendResult =
        mvDevice && mvFunctions.write(mvDevice, reinterpret_cast<const unsigned char *>(data), length) >= 0;
}

uint16_t HIDApiUsbLayer::mpGetInputReportLength()
{
    TVKVisibleMutexLocker lock(&mvMutex);
    if (!mvDevice)
        return 0;
    const int input = mvFunctions.maxInputReportLength(mvDevice);
    return uint16_t(input == 0 ? 1024 : input);
}

uint16_t HIDApiUsbLayer::mpGetOutputReportLength()
{
    TVKVisibleMutexLocker lock(&mvMutex);
    if (!mvDevice)
        return 0;
    const int output = mvFunctions.maxOutputReportLength(mvDevice);
    return uint16_t(output == 0 ? 4096 : output);
}

QString HIDApiUsbLayer::mpGetProductId()
{
    TVKVisibleMutexLocker lock(&mvMutex);
    return mvProductId;
}

QString HIDApiUsbLayer::mpGetVendorId()
{
    TVKVisibleMutexLocker lock(&mvMutex);
    return mvVendorId;
}

bool HIDApiUsbLayer::mpGetLastSendResult(bool &success)
{
    TVKVisibleMutexLocker lock(&mvMutex);
    success = mvLastSendResult;
    return true;
}
