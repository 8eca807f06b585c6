#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

// A loopback TCP port that refuses every connection for as long as this object lives: a socket bound
// to it that never listens. A port taken from a server that was closed again can be handed straight
// to the next listener (of this test or of another one running beside it), and a connection meant to
// fail would then succeed; a bound port is given to no one else.
class RefusingPort
{
public:
    RefusingPort()
    {
        mvSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (mvSocket >= 0 && ::bind(mvSocket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
            ::getsockname(mvSocket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            mvPort = ntohs(address.sin_port);
    }
    ~RefusingPort()
    {
        if (mvSocket >= 0)
            ::close(mvSocket);
    }
    RefusingPort(const RefusingPort &) = delete;
    RefusingPort &operator=(const RefusingPort &) = delete;

    // The port, 0 when no socket could be bound.
    uint16_t port() const { return mvPort; }

private:
    int mvSocket = -1;
    uint16_t mvPort = 0;
};
