// Datagrams from the network into receiver discovery, over real UDP sockets on loopback (nothing
// leaves the machine). The first byte picks the adapters discovery sees: bit 0 none with a mask (every
// sender counts as local), else 127.0.0.0/24 and 127.1.0.0/16. The rest is a list of datagrams, each
//   sender (1: its low 2 bits pick 127.0.0.1, 127.0.0.2, 127.1.2.3 or 127.2.0.1) | length (2,
//   big-endian) | bytes (a short one takes what is left)
// sent to the discovery port once discovery has bound it and before it reads, followed by a genuine
// announcement from 127.0.0.9. Discovery stops at the first receiver it accepts, so it must return
// long before its time is up.
#include "CmdClient.h"
#include "QLPWire.h"
#include "platform/NetworkAdapters.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <vector>

namespace {

constexpr size_t MaxDatagrams = 64; // well inside the socket's receive buffer
constexpr size_t MaxDatagramBytes = 512;

int boundSocket(uint32_t address)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(address);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0)
        std::abort();
    return fd;
}

uint16_t freePort()
{
    const int fd = boundSocket(INADDR_LOOPBACK);
    sockaddr_in bound = {};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &length);
    ::close(fd);
    return ntohs(bound.sin_port);
}

struct Datagram
{
    size_t sender;
    std::vector<uint8_t> bytes;
};

// Sends the input's datagrams when discovery asks for the adapters: its sockets are bound by then and
// it has not read yet.
class SendingAdapters : public platform::NetworkAdapters
{
public:
    SendingAdapters() : mPort(freePort())
    {
        for (uint32_t address : {0x7F000001u, 0x7F000002u, 0x7F010203u, 0x7F020001u, 0x7F000009u})
            mSenders.push_back(boundSocket(address));
    }
    uint16_t port() const { return mPort; }
    void prepare(bool masked, std::vector<Datagram> datagrams)
    {
        mMasked = masked;
        mDatagrams = std::move(datagrams);
    }

    std::vector<platform::Ipv4Address> ipv4Addresses() const override
    {
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(mPort);
        for (const Datagram &datagram : mDatagrams)
            ::sendto(mSenders[datagram.sender], datagram.bytes.data(), datagram.bytes.size(), 0,
                     reinterpret_cast<const sockaddr *>(&to), sizeof to);
        std::array<uint8_t, 128> announcement{};
        std::memcpy(announcement.data(), qlp::kAnnounceMagic, sizeof qlp::kAnnounceMagic);
        std::memcpy(announcement.data() + 56, "sentinel", 8);
        ::sendto(mSenders.back(), announcement.data(), announcement.size(), 0,
                 reinterpret_cast<const sockaddr *>(&to), sizeof to);
        if (!mMasked)
            return {{0x7F000001u, 0}};
        return {{0x7F000001u, 0xFFFFFF00u}, {0x7F010001u, 0xFFFF0000u}};
    }
    // The query goes back to discovery's own port, which skips it.
    uint32_t limitedBroadcast() const override { return INADDR_LOOPBACK; }

private:
    uint16_t mPort;
    std::vector<int> mSenders;
    bool mMasked = false;
    std::vector<Datagram> mDatagrams;
};

std::vector<Datagram> datagramsOf(const uint8_t *data, size_t size)
{
    std::vector<Datagram> datagrams;
    size_t at = 0;
    while (size - at >= 3 && datagrams.size() < MaxDatagrams) {
        const size_t sender = data[at] & 3;
        const size_t length =
            std::min<size_t>({size_t(data[at + 1]) << 8 | data[at + 2], size - at - 3, MaxDatagramBytes});
        at += 3;
        datagrams.push_back({sender, std::vector<uint8_t>(data + at, data + at + length)});
        at += length;
    }
    return datagrams;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static SendingAdapters adapters;
    if (size == 0)
        return 0;
    adapters.prepare(data[0] & 1, datagramsOf(data + 1, size - 1));
    CmdClient client;
    client.SetNetworkAdapters(&adapters);
    std::list<DevAnnounce> found;
    if (client.DeviceDiscover(found, nullptr, true, adapters.port(), adapters.port(), 30) != 0)
        return 0; // the port was taken meanwhile: nothing was sent
    if (found.size() != 1)
        __builtin_trap();
    found.front().Name();
    found.front().Version();
    return 0;
}
