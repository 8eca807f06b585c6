#pragma once

#include <QByteArray>
#include <QString>

// The Button's storage volume as the system's device tables show it, below a root folder: the
// tables a SysfsVolumeLookup reads (sys/block, sys/bus/usb/devices, proc/self/mountinfo), a system
// disk with look-alike decoys that must not match, and the Button's disk ("Kavro" "Lumicaster",
// USB 0600 with product 0070 or 009f) mounted on a folder that holds the client program. The
// Button appears and disappears on request; each step leaves the tables consistent for a reader in
// another thread (the mount table is replaced in one rename).
class ButtonVolume
{
public:
    struct Options
    {
        // The USB product id, "0070" or "009f".
        QString productId = QStringLiteral("0070");
        bool mounted = true;
        // The client program "Lumicaster_for_Windows.exe" on the volume.
        bool program = true;
        // The Button's USB device in the device table, with its HID node (hidraw0).
        bool usbDevice = true;
        // Vendor and model texts padded with blanks and in another case, as some disks report them.
        bool padded = false;
        // The content of the volume's ".version" file; none when empty.
        QByteArray version;
    };

    static const QString kProgramFile;

    // The root is not owned; the tables are written on the first insert or remove.
    explicit ButtonVolume(const QString &root);

    // Lays out the system disk and the Button; false when a file cannot be written.
    bool insert(const Options &options);
    bool insert() { return insert(Options()); }
    // Takes the Button away: unmounted first, then its disk, its USB device and its folder.
    bool remove();

    QString root() const { return mvRoot; }
    // The folder the Button's volume is mounted on (it holds a blank).
    QString mountPoint() const;
    // The client program's path on the volume.
    QString programPath() const;

private:
    bool mfWrite(const QString &name, const QByteArray &content) const;
    bool mfWriteSystem() const;
    bool mfWriteMounts(bool withButton) const;
    QString mfPath(const QString &name) const;

    QString mvRoot;
};
