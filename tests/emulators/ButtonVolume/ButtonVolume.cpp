#include "ButtonVolume.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

const QString ButtonVolume::kProgramFile = QStringLiteral("Lumicaster_for_Windows.exe");

namespace {

const QString kMountFolder = QStringLiteral("media/Button Volume");
const QString kButtonDisk = QStringLiteral("sys/block/sdb");
const QString kButtonUsb = QStringLiteral("sys/bus/usb/devices/2-3");
// The Button's HID function, as the connection's Button search reads it.
const QString kButtonHid = QStringLiteral("sys/class/hidraw/hidraw0");

} // namespace

ButtonVolume::ButtonVolume(const QString &root) : mvRoot(QDir(root).absolutePath())
{
}

QString ButtonVolume::mfPath(const QString &name) const
{
    return QDir(mvRoot).filePath(name);
}

QString ButtonVolume::mountPoint() const
{
    return mfPath(kMountFolder);
}

QString ButtonVolume::programPath() const
{
    return mountPoint() + '/' + kProgramFile;
}

bool ButtonVolume::mfWrite(const QString &name, const QByteArray &content) const
{
    const QString path = mfPath(name);
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}

// A system disk whose model alone looks like the Button's, a USB hub with the Button's product id,
// and a folder of the disk that is not a partition.
bool ButtonVolume::mfWriteSystem() const
{
    return mfWrite(QStringLiteral("sys/block/sda/device/vendor"), "ATA     \n") &&
           mfWrite(QStringLiteral("sys/block/sda/device/model"), "Lumicaster SSD  \n") &&
           mfWrite(QStringLiteral("sys/block/sda/dev"), "8:0\n") &&
           mfWrite(QStringLiteral("sys/bus/usb/devices/1-1/idVendor"), "1d6b\n") &&
           mfWrite(QStringLiteral("sys/bus/usb/devices/1-1/idProduct"), "0070\n");
}

bool ButtonVolume::mfWriteMounts(bool withButton) const
{
    QByteArray mounts = "21 1 8:0 / / rw,relatime - ext4 /dev/sda rw\n"
                        "30 21 8:99 / /elsewhere rw - tmpfs none rw\n";
    if (withButton)
        mounts +=
            "40 21 8:17 / " + mountPoint().toLocal8Bit().replace(" ", "\\040") + " rw - vfat /dev/sdb1 rw\n";
    return mfWrite(QStringLiteral("proc/self/mountinfo"), mounts);
}

bool ButtonVolume::insert(const Options &options)
{
    if (!mfWriteSystem() || !QDir().mkpath(mountPoint()))
        return false;
    if (options.program && !mfWrite(kMountFolder + '/' + kProgramFile, "program"))
        return false;
    if (!options.version.isEmpty() && !mfWrite(kMountFolder + QStringLiteral("/.version"), options.version))
        return false;
    const bool disk =
        mfWrite(kButtonDisk + QStringLiteral("/device/vendor"), options.padded ? "  KAVRO  \n" : "Kavro\n") &&
        mfWrite(kButtonDisk + QStringLiteral("/device/model"),
                options.padded ? " LUMICASTER DISK \n" : "Lumicaster\n") &&
        mfWrite(kButtonDisk + QStringLiteral("/dev"), "8:16\n") &&
        mfWrite(kButtonDisk + QStringLiteral("/sdb1/dev"), "8:17\n") &&
        mfWrite(kButtonDisk + QStringLiteral("/sdb1/partition"), "1\n") &&
        mfWrite(kButtonDisk + QStringLiteral("/queue/dev"), "8:99\n");
    if (!disk)
        return false;
    if (options.usbDevice &&
        !(mfWrite(kButtonUsb + QStringLiteral("/idVendor"), "0600\n") &&
          mfWrite(kButtonUsb + QStringLiteral("/idProduct"), options.productId.toLatin1() + '\n') &&
          mfWrite(kButtonHid + QStringLiteral("/device/uevent"),
                  "DRIVER=hid-generic\nHID_ID=0003:00000600:0000" + options.productId.toUpper().toLatin1() +
                      "\nHID_NAME=Kavro Lumicaster\n")))
        return false;
    return mfWriteMounts(options.mounted);
}

bool ButtonVolume::remove()
{
    if (!mfWriteSystem() || !mfWriteMounts(false))
        return false;
    bool removed = true;
    for (const QString &folder : {kButtonHid, kButtonDisk, kButtonUsb, kMountFolder}) {
        QDir dir(mfPath(folder));
        if (dir.exists())
            removed = dir.removeRecursively() && removed;
    }
    return removed;
}
