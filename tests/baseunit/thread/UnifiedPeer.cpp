/*
 * Keeps the site and the device identity in Parts and answers the getters from them.
 */
#include "UnifiedPeer.h"

#include "BaseUnitSite.h"
#include "ButtonDeviceIdentity.h"

struct UnifiedPeer::Parts
{
    BaseUnitSite site;
    ButtonDeviceIdentity identity{ButtonIdentity::load("device")};
};

UnifiedPeer::UnifiedPeer() : mvParts(std::make_unique<Parts>()) {}

// Defaulted here because unique_ptr can delete Parts only where the type is complete.
UnifiedPeer::~UnifiedPeer() = default;

quint16 UnifiedPeer::port() const
{
    return mvParts->site.server.serverPort();
}

int UnifiedPeer::connectRequests() const
{
    int requests = 0;
    for (const auto &unit : mvParts->site.units)
        requests += unit->connectRequests();
    return requests;
}

buttonemu::ButtonDeviceCrypto *UnifiedPeer::deviceCrypto()
{
    return &mvParts->identity;
}
