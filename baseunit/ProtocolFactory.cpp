/*
 * Keeps one process-wide table of makers behind a mutex; registration changes it, creation looks a
 * maker up and calls it.
 */
#include "ProtocolFactory.h"

#include <QHash>
#include <mutex>

namespace {

std::mutex &makersMutex()
{
    static std::mutex mutex;
    return mutex;
}

QHash<int, ProtocolFactory::Maker> &makers()
{
    static QHash<int, ProtocolFactory::Maker> table;
    return table;
}

} // namespace

void ProtocolFactory::mpRegister(BaseUnitConnection::ProtocolType type, Maker maker)
{
    std::lock_guard<std::mutex> lock(makersMutex());
    if (maker)
        makers().insert(int(type), std::move(maker));
    else
        makers().remove(int(type));
}

Protocol *ProtocolFactory::mpCreate(BaseUnitConnection::ProtocolType type, const ProtocolSetup &setup)
{
    // Copied under the lock but called outside it, so a maker may itself use the factory without
    // deadlock.
    Maker maker;
    {
        std::lock_guard<std::mutex> lock(makersMutex());
        maker = makers().value(int(type));
    }
    return maker ? maker(setup) : nullptr;
}
