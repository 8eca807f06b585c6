#pragma once

#include "IOChannel.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// An IOChannel over a loopback TCP connection, for tests against the emulated receiver. Open
// connects (again, after a Close or once the peer has closed) and, when a handshake is set, sends its 12
// bytes and expects the 12-byte answer within two seconds.
class QlpTcpChannel : public IOChannel
{
public:
    QlpTcpChannel(std::string host, uint16_t port);
    ~QlpTcpChannel() override;

    int Open() override;
    void Close() override;
    void SetHandshake(const char *send, const char *expect) override;
    bool IsConnected() override;
    int WaitForData() override;
    int Send(const void *data, int length) override;
    int Recv(void *buffer, int n) override;
    int Peek(void *buffer, int n) override;
    void Flush() override;

private:
    bool runHandshake(int fd);

    const std::string m_host;
    const uint16_t m_port;
    std::mutex m_sendLock;
    std::mutex m_stateLock;
    std::atomic<int> m_fd{-1};
    std::atomic<bool> m_peerGone{false};
    bool m_open = false;
    std::string m_handshakeSend;
    std::string m_handshakeExpect;
};
