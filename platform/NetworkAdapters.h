#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// One IPv4 address of a network adapter, both in host byte order.
struct Ipv4Address
{
    uint32_t address = 0;
    uint32_t mask = 0;
};

// What receiver discovery needs of the network: the adapters' IPv4 addresses and the limited
// broadcast address its query also goes to.
class NetworkAdapters
{
public:
    virtual ~NetworkAdapters() = default;

    virtual std::vector<Ipv4Address> ipv4Addresses() const = 0;
    // 255.255.255.255 on a real system, in host byte order.
    virtual uint32_t limitedBroadcast() const = 0;
};

// The adapters of the running system; lives until the process ends.
const NetworkAdapters &systemNetworkAdapters();

} // namespace platform
