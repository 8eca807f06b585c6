#pragma once

#include "platform/RegistryStore.h"

#include <QSettings>

namespace platform {

// Keys are groups of one INI file, values its entries.
class IniRegistryStore : public RegistryStore
{
public:
    explicit IniRegistryStore(const QString &path);

    bool hasKey(const QString &key) override;
    bool read(const QString &key, const QString &name, quint32 *value) override;
    bool write(const QString &key, const QString &name, quint32 value) override;

private:
    QSettings mvSettings;
};

} // namespace platform
