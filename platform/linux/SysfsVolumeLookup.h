#pragma once

#include "platform/VolumeLookup.h"

namespace platform {

// Reads sys/block, sys/bus/usb/devices and proc/self/mountinfo below a root ("/" for the running
// system, a prepared folder in tests). Mount points are taken as mountinfo gives them.
class SysfsVolumeLookup : public VolumeLookup
{
public:
    explicit SysfsVolumeLookup(const QString &root);

    QString findVolume(const QString &vendor, const QString &product) const override;
    bool isUsbDevicePresent(const QString &vendorId, const QString &productId) const override;

private:
    QString mvRoot;
};

} // namespace platform
