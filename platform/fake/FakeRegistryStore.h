#pragma once

#include "platform/RegistryStore.h"

#include <QMap>
#include <QSet>

namespace platform {

// Values in memory; writes under the keys in failingKeys fail.
class FakeRegistryStore : public RegistryStore
{
public:
    bool hasKey(const QString &key) override
    {
        for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
            if (it.key().startsWith(key + '|'))
                return true;
        }
        return false;
    }
    bool read(const QString &key, const QString &name, quint32 *value) override
    {
        auto it = values.constFind(key + '|' + name);
        if (it == values.constEnd())
            return false;
        *value = it.value();
        return true;
    }
    bool write(const QString &key, const QString &name, quint32 value) override
    {
        if (failingKeys.contains(key))
            return false;
        values[key + '|' + name] = value;
        return true;
    }

    QMap<QString, quint32> values;
    QSet<QString> failingKeys;
};

} // namespace platform
