/*
 * Wraps one blocking TCP socket as a channel that can be opened again after a drop. Open makes a
 * fresh socket, connects and runs the optional handshake, and only then marks the channel open.
 * Recv and Peek note when the peer has ended the stream, which lets the next Open reconnect
 * instead of returning early. One lock guards opening, closing and the handshake strings, and a
 * second keeps sends whole; reads and polling run without either.
 */
#include "QlpTcpChannel.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

QlpTcpChannel::QlpTcpChannel(std::string host, uint16_t port) : m_host(std::move(host)), m_port(port)
{
}

QlpTcpChannel::~QlpTcpChannel()
{
    // Close only shuts the connection down, so the descriptor itself is released here.
    Close();
    if (m_fd >= 0)
        ::close(m_fd);
}

void QlpTcpChannel::SetHandshake(const char *send, const char *expect)
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    // Exactly 12 bytes are copied whatever they hold, so both pointers must reach at least that
    // many. The strings are used by the next Open that makes a connection.
    m_handshakeSend.assign(send, 12);
    m_handshakeExpect.assign(expect, 12);
}

bool QlpTcpChannel::runHandshake(int fd)
{
    if (::send(fd, m_handshakeSend.data(), 12, MSG_NOSIGNAL) != 12)
        return false;
    std::string answer;
    while (answer.size() < 12) {
        pollfd polled{fd, POLLIN, 0};
        // The two seconds apply to each wait for more bytes, and each arrival starts them anew.
        if (::poll(&polled, 1, 2000) <= 0)
            return false;
        char buffer[12];
        // Asking only for the missing bytes leaves whatever follows the answer in the socket:
        // after 5 bytes have come, at most 7 more are taken.
        const ssize_t got = ::recv(fd, buffer, 12 - answer.size(), 0);
        if (got <= 0)
            return false;
        answer.append(buffer, static_cast<size_t>(got));
    }
    return answer == m_handshakeExpect;
}

int QlpTcpChannel::Open()
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    // An open channel whose peer has gone connects again (a reconnect after a drop).
    if (m_open && !m_peerGone)
        return 0;
    // Both flags are cleared before the attempt, so a failed connect or handshake leaves the
    // channel closed and the next Open tries again.
    m_open = false;
    m_peerGone = false;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return -1;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    ::inet_pton(AF_INET, m_host.c_str(), &address.sin_addr);
    if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return -1;
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (!m_handshakeSend.empty() && !runHandshake(m_fd)) {
        ::shutdown(m_fd, SHUT_RDWR);
        return -1;
    }
    m_open = true;
    return 0;
}

void QlpTcpChannel::Close()
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    // The descriptor stays allocated until the next Open or the destructor, so a thread still
    // polling it never meets a reused number.
    if (m_open && m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
    m_open = false;
}

bool QlpTcpChannel::IsConnected()
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_open;
}

int QlpTcpChannel::WaitForData()
{
    int fd;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        if (!m_open)
            return -1;
        // The descriptor is copied so that the poll runs without the lock; otherwise Close would
        // have to wait for up to 30 ms.
        fd = m_fd;
    }
    pollfd polled{fd, POLLIN, 0};
    const int ready = ::poll(&polled, 1, 30);
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    // A hang-up is reported as readable: the read that follows sees the end.
    return ready > 0 ? 1 : 0;
}

int QlpTcpChannel::Send(const void *data, int length)
{
    // The lock is held over the whole loop, because send may take only part of the data and
    // another thread's bytes must not land in between.
    std::lock_guard<std::mutex> sending(m_sendLock);
    const auto *bytes = static_cast<const char *>(data);
    int sent = 0;
    while (sent < length) {
        const ssize_t n = ::send(m_fd, bytes + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        sent += static_cast<int>(n);
    }
    return sent;
}

int QlpTcpChannel::Recv(void *buffer, int n)
{
    const ssize_t got = ::recv(m_fd, buffer, static_cast<size_t>(n), 0);
    // Only Open looks at this flag; IsConnected goes on answering true until Close or a new Open.
    if (got == 0)
        m_peerGone = true;
    return static_cast<int>(got);
}

int QlpTcpChannel::Peek(void *buffer, int n)
{
    const ssize_t got = ::recv(m_fd, buffer, static_cast<size_t>(n), MSG_PEEK);
    if (got == 0)
        m_peerGone = true;
    return static_cast<int>(got);
}

void QlpTcpChannel::Flush()
{
    // Taking the lock waits for a Send under way to finish; there is no buffer here to empty.
    std::lock_guard<std::mutex> sending(m_sendLock);
}
