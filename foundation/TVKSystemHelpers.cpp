#include "TVKSystemHelpers.h"

#include "ICLoggerModel.h"
#include "platform/UserNameSource.h"
#include "platform/VolumeLookup.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

// Missing or malformed parts count as 0.
int mfVersionPart(const QString &part)
{
    return part.toInt();
}

} // namespace

bool gfIsVersionAtLeast(const QString &version, const QString &minimum)
{
    const QStringList versionParts = version.split('.');
    const QStringList minimumParts = minimum.split('.');
    if (versionParts.size() != 3 || minimumParts.size() != 3)
        return false;
    const int major = mfVersionPart(versionParts[0]);
    const int minimumMajor = mfVersionPart(minimumParts[0]);
    if (major != minimumMajor)
        return major > minimumMajor;
    return mfVersionPart(versionParts[1]) >= mfVersionPart(minimumParts[1]);
}

bool gpDetectDevice(const QString &storageVendor, const QString &usbVendorId, const QString &storageProduct,
                    const QString &usbProductId, const QString &fileName, QString *path,
                    bool fileTestWithoutVolume)
{
    return gpDetectDevice(platform::systemVolumeLookup(), storageVendor, usbVendorId, storageProduct,
                          usbProductId, fileName, path, fileTestWithoutVolume);
}

bool gpDetectDevice(const platform::VolumeLookup &lookup, const QString &storageVendor,
                    const QString &usbVendorId, const QString &storageProduct, const QString &usbProductId,
                    const QString &fileName, QString *path, bool fileTestWithoutVolume)
{
    const QString volume = lookup.findVolume(storageVendor, storageProduct);
    if (!volume.isEmpty() || fileTestWithoutVolume) {
        const QString file = QDir::toNativeSeparators(volume + fileName);
        if (!QFileInfo::exists(file))
            return false;
        if (path)
            *path = file;
        return true;
    }
    if (!lookup.isUsbDevicePresent(usbVendorId, usbProductId))
        return false;
    if (path)
        path->clear();
    return true;
}

QString gfGetUserName()
{
    return gfGetUserName(platform::systemUserNameSource());
}

QString gfGetUserName(const platform::UserNameSource &source)
{
    QString name = source.displayName();
    gfLog(gLogDebug, QStringLiteral("Username returned by GetUserNameEx: <<%1>>").arg(name));
    if (name.isEmpty()) {
        name = source.logonName();
        gfLog(gLogDebug, QStringLiteral("Username returned by GetUserName: <<%1>>").arg(name));
    }
    if (name.isEmpty()) {
        name = QString::fromLocal8Bit(qgetenv("USERNAME"));
        gfLog(gLogDebug, QStringLiteral("Username in USERNAME environment variable: <<%1>>").arg(name));
    }
    return name;
}
