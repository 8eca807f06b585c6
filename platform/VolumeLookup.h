#pragma once

#include <QString>

namespace platform {

// Finds the Button's storage volume by the texts its storage function reports, and notices the
// Button itself by its USB ids. Calls read the system's device tables and may block briefly.
class VolumeLookup
{
public:
    virtual ~VolumeLookup() = default;

    // The root of the first mounted volume (ending in "/") on a disk whose vendor and product texts
    // begin with the given ones, ignoring case and surrounding blanks; empty when there is none.
    virtual QString findVolume(const QString &vendor, const QString &product) const = 0;
    // Whether a USB device with these ids (four hexadecimal digits each, any case) is present.
    virtual bool isUsbDevicePresent(const QString &vendorId, const QString &productId) const = 0;
};

// The lookup of the running system; lives until the process ends.
const VolumeLookup &systemVolumeLookup();

} // namespace platform
