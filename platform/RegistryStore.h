#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

namespace platform {

// A small store of numbered values under named keys: what the capture engine keeps of the
// machine's settings it changed, and the settings themselves where this system only records them.
// Writing creates a missing key.
class RegistryStore
{
public:
    virtual ~RegistryStore() = default;

    // Whether the key exists (for keys that are only opened, never created).
    virtual bool hasKey(const QString &key) = 0;
    // False when the value is missing.
    virtual bool read(const QString &key, const QString &name, quint32 *value) = 0;
    virtual bool write(const QString &key, const QString &name, quint32 value) = 0;
};

// The per-user INI file of these values.
std::unique_ptr<RegistryStore> createRegistryStore();

} // namespace platform
