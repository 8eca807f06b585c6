#include "IniRegistryStore.h"

#include <QStandardPaths>

namespace platform {

namespace {

QString group(const QString &key)
{
    QString g = key;
    return g.replace('\\', '/');
}

} // namespace

IniRegistryStore::IniRegistryStore(const QString &path) : mvSettings(path, QSettings::IniFormat)
{
}

bool IniRegistryStore::hasKey(const QString &key)
{
    mvSettings.beginGroup(group(key));
    const bool present = !mvSettings.childKeys().isEmpty() || !mvSettings.childGroups().isEmpty();
    mvSettings.endGroup();
    return present;
}

bool IniRegistryStore::read(const QString &key, const QString &name, quint32 *value)
{
    const QVariant v = mvSettings.value(group(key) + '/' + name);
    bool ok = false;
    const quint32 number = v.toUInt(&ok);
    if (!v.isValid() || !ok)
        return false;
    *value = number;
    return true;
}

bool IniRegistryStore::write(const QString &key, const QString &name, quint32 value)
{
    mvSettings.setValue(group(key) + '/' + name, value);
    mvSettings.sync();
    return mvSettings.status() == QSettings::NoError;
}

std::unique_ptr<RegistryStore> createRegistryStore()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::unique_ptr<RegistryStore>(new IniRegistryStore(folder + "/Lumicaster/registry.ini"));
}

} // namespace platform
