#include "platform/NetworkAdapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <memory>
#include <netinet/in.h>

namespace platform {
namespace {

// IPv4 addresses of the adapters that are up, from getifaddrs.
class GetifaddrsNetworkAdapters : public NetworkAdapters
{
public:
    std::vector<Ipv4Address> ipv4Addresses() const override
    {
        std::vector<Ipv4Address> result;
        ifaddrs *list = nullptr;
        if (getifaddrs(&list) != 0)
            return result;
        std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
        for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
            if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_netmask)
                continue;
            Ipv4Address address;
            address.address = ntohl(reinterpret_cast<const sockaddr_in *>(entry->ifa_addr)->sin_addr.s_addr);
            address.mask = ntohl(reinterpret_cast<const sockaddr_in *>(entry->ifa_netmask)->sin_addr.s_addr);
            result.push_back(address);
        }
        return result;
    }

    uint32_t limitedBroadcast() const override { return INADDR_BROADCAST; }
};

} // namespace

const NetworkAdapters &systemNetworkAdapters()
{
    static const GetifaddrsNetworkAdapters adapters;
    return adapters;
}

} // namespace platform
