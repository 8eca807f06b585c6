#pragma once

#include "TempDir.h"

#include <QDir>
#include <QFile>

// Power supplies as sysfs lists them (<root>/sys/class/power_supply/<supply>/<attribute>), below a
// test folder, for a SysfsPowerStatus on that root.
class PowerSupplyTree
{
public:
    QString root() const { return mvDir.path(); }

    // Writes one attribute of a supply, creating the supply.
    void set(const QString &supply, const QString &attribute, const QByteArray &value) const
    {
        QDir().mkpath(folder() + '/' + supply);
        QFile file(folder() + '/' + supply + '/' + attribute);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(value + '\n');
    }
    void removeSupply(const QString &supply) const { QDir(folder() + '/' + supply).removeRecursively(); }
    void removeAll() const { QDir(folder()).removeRecursively(); }
    // A plain file where the folder of supplies should be: nothing can be listed.
    void breakFolder() const
    {
        removeAll();
        QDir().mkpath(QDir(root()).filePath(QStringLiteral("sys/class")));
        QFile file(folder());
        if (file.open(QIODevice::WriteOnly))
            file.write("not a folder");
    }
    void repairFolder() const
    {
        QFile::remove(folder());
        QDir().mkpath(folder());
    }

    // A mains adapter and one battery with energy values: 50 Wh full, draining at 10 W.
    void setLaptop(bool pluggedIn, int percent) const
    {
        set(QStringLiteral("AC"), QStringLiteral("type"), "Mains");
        set(QStringLiteral("AC"), QStringLiteral("online"), pluggedIn ? "1" : "0");
        set(QStringLiteral("BAT0"), QStringLiteral("type"), "Battery");
        set(QStringLiteral("BAT0"), QStringLiteral("status"), pluggedIn ? "Charging" : "Discharging");
        set(QStringLiteral("BAT0"), QStringLiteral("energy_full"), "50000000");
        set(QStringLiteral("BAT0"), QStringLiteral("energy_now"), QByteArray::number(percent * 500000));
        set(QStringLiteral("BAT0"), QStringLiteral("power_now"), "10000000");
        set(QStringLiteral("BAT0"), QStringLiteral("capacity"), QByteArray::number(percent));
    }

private:
    QString folder() const { return QDir(root()).filePath(QStringLiteral("sys/class/power_supply")); }

    TempDir mvDir;
};
