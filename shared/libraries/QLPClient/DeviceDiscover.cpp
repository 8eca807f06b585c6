// Receiver discovery: a UDP broadcast query on a range of ports, answered by announcements.
#include "CmdClient.h"

#include "QLPWire.h"
#include "platform/NetworkAdapters.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#define CC_LOG(level, ...) VX_LOG(this, level, __VA_ARGS__)

namespace {

struct BoundSocket
{
    int fd;
    uint16_t port;
};

// Closes every socket it holds when it goes.
struct SocketSet
{
    std::vector<BoundSocket> sockets;
    ~SocketSet()
    {
        for (const BoundSocket &socket : sockets)
            ::close(socket.fd);
    }
};

std::string addressText(uint32_t hostOrder)
{
    in_addr address;
    address.s_addr = htonl(hostOrder);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// Uses the steady clock, so a change of the system time can neither stretch nor cut short a
// search.
int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// Binds one socket per port in the range, then alternates between sending queries and collecting
// answers until the time is up, stop is set or, with stopAtFirst, one receiver is accepted.
// Returning 0 means the search ran, not that something was found: results may be empty.
int CmdClient::DeviceDiscover(std::list<DevAnnounce> &results, const std::atomic<bool> *stop,
                              bool stopAtFirst, uint16_t firstPort, uint16_t lastPort, int seconds)
{
    CC_LOG(VX_LOG_OPERATION, "DeviceDiscover %d %hu %hu %d", int(stopAtFirst), firstPort, lastPort, seconds);
    SocketSet set;
    // The counter is wider than a port on purpose: with lastPort 65535 a 16-bit counter would wrap
    // to 0 and the loop would not end.
    for (uint32_t port = firstPort; port <= lastPort; ++port) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            const int code = errno > 0 ? -errno : -EIO;
            VX_SET_ERROR(this, code, L"", L"");
            return code;
        }
        const int on = 1;
        // Linux refuses a sendto to a broadcast address unless this option is set on the socket.
        if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
            CC_LOG(VX_LOG_WARN, "DeviceDiscover setsockopt(SO_BROADCAST) failed %d", errno);
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in local = {};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        local.sin_port = htons(static_cast<uint16_t>(port));
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
            CC_LOG(VX_LOG_WARN, "DeviceDiscover bind port# %hu failed %d", static_cast<uint16_t>(port),
                   errno);
            ::close(fd);
            // A port that is already taken only drops out of the search; the call fails later only
            // if no port at all could be bound.
            continue;
        }
        set.sockets.push_back({fd, static_cast<uint16_t>(port)});
    }
    if (set.sockets.empty()) {
        const std::wstring range =
            L"[" + std::to_wstring(firstPort) + L", " + std::to_wstring(lastPort) + L"]";
        VX_SET_ERROR(this, -6528104, range, L"");
        return -6528104;
    }

    std::vector<uint32_t> targets{m_adapters->limitedBroadcast()};
    std::vector<platform::Ipv4Address> subnets;
    for (const platform::Ipv4Address &address : m_adapters->ipv4Addresses()) {
        // A zero mask would turn into the all-ones broadcast address and, in the subnet test
        // below, match every sender.
        if (address.mask == 0)
            continue;
        subnets.push_back(address);
        // Sets all host bits: with mask 0xFFFFFF00 the inverse is 0x000000FF, so the last byte
        // becomes 255. The search that follows keeps two adapters on one subnet from causing
        // double queries.
        const uint32_t broadcast = address.address | ~address.mask;
        if (std::find(targets.begin(), targets.end(), broadcast) == targets.end())
            targets.push_back(broadcast);
    }
    for (uint32_t target : targets)
        CC_LOG(VX_LOG_DETAIL, "DeviceDiscover candidate broadcast subnet: %s", addressText(target).c_str());
    // Cleared only once the sockets are ready, so the earlier error returns leave the caller's
    // list as it was.
    results.clear();

    std::vector<uint32_t> seen;
    std::vector<pollfd> polled;
    for (const BoundSocket &socket : set.sockets)
        polled.push_back({socket.fd, POLLIN, 0});
    const int64_t start = nowMs();
    // Dated 500 ms back so that the first pass of the loop sends a query at once.
    int64_t lastQuery = start - 500;
    size_t next = 0;
    // With seconds at 0 or below the body is never entered and the call succeeds with an empty
    // list.
    while (!(stop && *stop) && nowMs() - start < int64_t(seconds) * 1000) {
        if (nowMs() - lastQuery >= 500) {
            // One socket takes its turn every 500 ms and queries its own port number. With three
            // bound ports, each is queried about every 1500 ms.
            const BoundSocket &from = set.sockets[next++ % set.sockets.size()];
            for (uint32_t target : targets) {
                sockaddr_in to = {};
                to.sin_family = AF_INET;
                to.sin_addr.s_addr = htonl(target);
                to.sin_port = htons(from.port);
                const ssize_t sent = ::sendto(from.fd, qlp::kDiscoveryQuery, sizeof qlp::kDiscoveryQuery, 0,
                                              reinterpret_cast<const sockaddr *>(&to), sizeof to);
                if (sent != sizeof qlp::kDiscoveryQuery)
                    CC_LOG(VX_LOG_WARN, "DeviceDiscover sendto failed %d %hu %d", int(sent), from.port,
                           errno);
            }
            lastQuery = nowMs();
        }
        // Polls without waiting; the 30 ms sleep below sets the pace instead, which keeps the stop
        // flag and the query timer checked often. An interrupted poll counts as nothing readable.
        const int readable = ::poll(polled.data(), polled.size(), 0);
        if (readable < 0 && errno != EINTR) {
            const int code = -errno;
            VX_SET_ERROR(this, code, L"", L"");
            return code;
        }
        if (readable <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            continue;
        }
        for (size_t i = 0; i < polled.size(); ++i) {
            if (!(polled[i].revents & POLLIN))
                continue;
            uint8_t datagram[128];
            sockaddr_in sender = {};
            socklen_t senderLength = sizeof sender;
            const ssize_t got = ::recvfrom(polled[i].fd, datagram, sizeof datagram, 0,
                                           reinterpret_cast<sockaddr *>(&sender), &senderLength);
            const uint16_t port = set.sockets[i].port;
            if (got < 0) {
                CC_LOG(VX_LOG_WARN, "DeviceDiscover recvfrom failed %d %d %hu", int(got), errno, port);
                continue;
            }
            // Our own broadcast can come back, because the socket is bound to the very port it
            // sends to. It is dropped without a warning.
            if (got == 4 && std::memcmp(datagram, qlp::kDiscoveryQuery, 4) == 0)
                continue;
            if (got != sizeof datagram || std::memcmp(datagram, qlp::kAnnounceMagic, 4) != 0) {
                CC_LOG(VX_LOG_WARN, "DeviceDiscover header mismatch %d 0x%02x 0x%02x 0x%02x 0x%02x %hu",
                       int(got), got > 0 ? datagram[0] : 0, got > 1 ? datagram[1] : 0,
                       got > 2 ? datagram[2] : 0, got > 3 ? datagram[3] : 0, port);
                continue;
            }
            const uint32_t address = ntohl(sender.sin_addr.s_addr);
            const std::string text = addressText(address);
            // Repeated queries to several targets make a receiver answer more than once. The
            // sender's address alone identifies it, so answers on different ports also count as
            // duplicates.
            if (std::find(seen.begin(), seen.end(), address) != seen.end()) {
                CC_LOG(VX_LOG_DETAIL, "DeviceDiscover got duplicate IP %s %hu", text.c_str(), port);
                continue;
            }
            // When no adapter gave a usable mask there is nothing to compare with, and senders
            // from everywhere are accepted.
            bool inSubnet = subnets.empty();
            for (const platform::Ipv4Address &subnet : subnets)
                inSubnet = inSubnet || (address & subnet.mask) == (subnet.address & subnet.mask);
            if (!inSubnet) {
                CC_LOG(VX_LOG_WARN, "DeviceDiscover got out of subnet IP: %s", text.c_str());
                continue;
            }
            CC_LOG(VX_LOG_OPERATION, "DeviceDiscover got new IP %s %hu", text.c_str(), port);
            // Recorded only after the subnet test, so a rejected sender is tested and logged again
            // each time it answers.
            seen.push_back(address);
            DevAnnounce announce;
            std::memcpy(announce.bytes, datagram, sizeof datagram);
            announce.FixUp();
            results.push_back(announce);
            if (stopAtFirst) {
                VX_SET_ERROR(this, 0, L"", L"");
                return 0;
            }
        }
    }
    VX_SET_ERROR(this, 0, L"", L"");
    return 0;
}
