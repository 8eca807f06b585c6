#pragma once

#include "platform/NetworkAdapters.h"

#include <utility>

namespace platform {

// The adapters and limited broadcast a test offers; by default only the loopback adapter
// (127.0.0.1/8), whose broadcast 127.255.255.255 also stands in for the limited broadcast, so
// nothing leaves the machine.
class FakeNetworkAdapters : public NetworkAdapters
{
public:
    FakeNetworkAdapters() : mvAddresses{{0x7F000001u, 0xFF000000u}}, mvLimitedBroadcast(0x7FFFFFFFu) {}
    FakeNetworkAdapters(std::vector<Ipv4Address> addresses, uint32_t limitedBroadcast)
        : mvAddresses(std::move(addresses)), mvLimitedBroadcast(limitedBroadcast)
    {
    }

    std::vector<Ipv4Address> ipv4Addresses() const override { return mvAddresses; }
    uint32_t limitedBroadcast() const override { return mvLimitedBroadcast; }

private:
    std::vector<Ipv4Address> mvAddresses;
    uint32_t mvLimitedBroadcast;
};

} // namespace platform
