#pragma once

#include <QString>

namespace platform {
class UserNameSource;
class VolumeLookup;
} // namespace platform

// Whether a dotted version ("1.2.0") is at least a minimum. Both need exactly three parts, or the
// answer is false; a part that is not a number counts as 0. Only the first two parts are compared.
bool gfIsVersionAtLeast(const QString &version, const QString &minimum);

// Looks for the Button. When its volume is found (by the storage vendor and product texts), or when
// fileTestWithoutVolume is set, answers whether fileName exists on that volume (relative to the
// current folder without one) and stores its full native path in *path. Otherwise answers whether
// the Button is plugged in by its USB ids, with an empty *path. *path is left alone on false.
// May block for a while.
bool gpDetectDevice(const QString &storageVendor, const QString &usbVendorId, const QString &storageProduct,
                    const QString &usbProductId, const QString &fileName, QString *path,
                    bool fileTestWithoutVolume);
// The same through a given lookup.
bool gpDetectDevice(const platform::VolumeLookup &lookup, const QString &storageVendor,
                    const QString &usbVendorId, const QString &storageProduct, const QString &usbProductId,
                    const QString &fileName, QString *path, bool fileTestWithoutVolume);

// The logged-on user's display name, else the logon name, else the "USERNAME" environment
// variable (possibly empty). Each step is logged at debug level.
QString gfGetUserName();
// The same from a given source of names.
QString gfGetUserName(const platform::UserNameSource &source);
