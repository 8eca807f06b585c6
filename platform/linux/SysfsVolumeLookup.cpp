/*
 * Relates disks to mount points through device numbers: disks whose vendor and model match
 * contribute their numbers and those of their partitions, which are then compared with the
 * mountinfo lines. The search for a USB device is a separate scan by id. Both read the files anew
 * on each call, and an attribute that cannot be read counts as empty text.
 */
#include "platform/linux/SysfsVolumeLookup.h"

#include "platform/SystemRoot.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace platform {

namespace {

// Device attribute files are small; anything beyond this is not one.
constexpr qint64 kAttributeLimit = 4096;

QString readAttribute(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.read(kAttributeLimit)).trimmed();
}

// Links to folders are included, which matters because sysfs lists block and USB devices as links.
// A missing folder gives an empty list.
QStringList subfolders(const QString &path)
{
    return QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Undoes the octal escapes (\040 for a space and the like) of a mountinfo field.
QString unescapeMountField(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int value = digits.toInt(&ok, 8);
            // For "\040" the digits are read in base 8 as 32, a space; i += 3 and the loop's own
            // step then skip all four characters. "\777" would be 511, too large for a byte, and
            // is kept as written.
            if (ok && value < 256) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromLocal8Bit(out);
}

} // namespace

SysfsVolumeLookup::SysfsVolumeLookup(const QString &root) : mvRoot(root)
{
    // "/" becomes empty and "/tmp/x/" becomes "/tmp/x", so the appended paths, which start with a
    // slash, never get a double one.
    while (mvRoot.endsWith('/'))
        mvRoot.chop(1);
}

QString SysfsVolumeLookup::findVolume(const QString &vendor, const QString &product) const
{
    const QString blocks = mvRoot + QStringLiteral("/sys/block/");
    QSet<QString> devices;
    for (const QString &disk : subfolders(blocks)) {
        const QString folder = blocks + disk;
        const QString diskVendor = readAttribute(folder + QStringLiteral("/device/vendor")).toLower();
        const QString diskModel = readAttribute(folder + QStringLiteral("/device/model")).toLower();
        // Both names are compared as prefixes without regard to case, so an empty search text
        // matches any disk.
        if (!diskVendor.startsWith(vendor.toLower()) || !diskModel.startsWith(product.toLower()))
            continue;
        // The whole disk counts too, since a file system can lie on it without partitions. The
        // text has the form "8:0", as in mountinfo.
        devices.insert(readAttribute(folder + QStringLiteral("/dev")));
        for (const QString &partition : subfolders(folder)) {
            // Only partitions have a "partition" file; other subfolders of a disk, such as
            // "queue", are passed over.
            if (QFile::exists(folder + '/' + partition + QStringLiteral("/partition")))
                devices.insert(readAttribute(folder + '/' + partition + QStringLiteral("/dev")));
        }
    }
    // Unreadable numbers were inserted as empty text; without them, an empty set means there is
    // nothing to look for.
    devices.remove(QString());
    if (devices.isEmpty())
        return QString();

    QFile mounts(mvRoot + QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return QString();
    while (!mounts.atEnd()) {
        // id, parent id, major:minor, root, mount point, ...
        const QList<QByteArray> fields = mounts.readLine().split(' ');
        if (fields.size() < 5 || !devices.contains(QString::fromLatin1(fields[2])))
            continue;
        QString mountPoint = unescapeMountField(fields[4]);
        // The result ends in exactly one added slash where none was: "/media/KEY" becomes
        // "/media/KEY/", while "/" stays as it is.
        if (!mountPoint.endsWith('/'))
            mountPoint += '/';
        return mountPoint;
    }
    return QString();
}

bool SysfsVolumeLookup::isUsbDevicePresent(const QString &vendorId, const QString &productId) const
{
    const QString devicesFolder = mvRoot + QStringLiteral("/sys/bus/usb/devices/");
    const QString wantedVendor = vendorId.toLower();
    const QString wantedProduct = productId.toLower();
    for (const QString &device : subfolders(devicesFolder)) {
        const QString folder = devicesFolder + device;
        // Sysfs writes these ids in lower-case hexadecimal, so only the wanted ids are converted.
        if (readAttribute(folder + QStringLiteral("/idVendor")) == wantedVendor &&
            readAttribute(folder + QStringLiteral("/idProduct")) == wantedProduct)
            return true;
    }
    return false;
}

const VolumeLookup &systemVolumeLookup()
{
    static const SysfsVolumeLookup lookup(systemRoot());
    return lookup;
}

} // namespace platform
