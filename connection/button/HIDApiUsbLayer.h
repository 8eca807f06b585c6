#pragma once

#include "IUsbLayer.h"
#include "platform/HidDevice.h"

#include <QMutex>

// The Button through the HID device functions: tries the older product id, then the newer one.
// Every device access is serialised; reads never block, so the reading thread never holds the
// lock while waiting for the Button.
class HIDApiUsbLayer : public IUsbLayer
{
public:
    static constexpr uint16_t kVendorId = 0x0600;
    static constexpr uint16_t kOlderProductId = 0x0070;
    static constexpr uint16_t kNewerProductId = 0x009F;

    // The two bytes only appear in log lines. filter: device paths to choose from, or null.
    HIDApiUsbLayer(uint8_t deviceBus, uint8_t deviceAddress, const QString *filter = nullptr,
                   const HidDeviceFunctions &functions = gfHidrawDeviceFunctions());
    ~HIDApiUsbLayer() override;

    bool mpIsOpen() override;
    int mpGetErrorState() override;
    bool mpClose() override;
    uint8_t mfReceiveReport(char *buffer, uint16_t &length) override;
    void mfSendReport(const char *data, uint16_t length) override;
    uint16_t mpGetInputReportLength() override;
    uint16_t mpGetOutputReportLength() override;
    QString mpGetProductId() override;
    QString mpGetVendorId() override;
    bool mpGetLastSendResult(bool &success) override;

private:
    bool mfOpenDevice();
    bool mfTryOpen(uint16_t productId, int &errorCode);
    void mfCloseLocked();

    const HidDeviceFunctions &mvFunctions;
    bool mvOpen = false;
    int mvErrorState = 0;
    bool mvLastSendResult = false;
    HidDeviceHandle *mvDevice = nullptr;
    QMutex mvMutex;
    uint8_t mvDeviceBus;
    uint8_t mvDeviceAddress;
    QByteArray mvFilter;
    bool mvHasFilter;
    QString mvProductId = QStringLiteral("0");
    QString mvVendorId = QStringLiteral("0");
};
