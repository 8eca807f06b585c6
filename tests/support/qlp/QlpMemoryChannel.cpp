/*
 * Plays the far side of a connection from strings: feed extends the input that Recv and Peek read
 * through take, and Send appends to the records that sent and commands return. One mutex guards
 * the state, because the test and the client's own thread both reach it. WaitForData, waitForSent
 * and waitForCommands share one condition variable, which is notified after the lock is released.
 * Open and Close change only the flag and the counts, so unread input and the records carry over a
 * reopen.
 */
#include "QlpMemoryChannel.h"

#include "QLPWire.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

void QlpMemoryChannel::feed(const std::string &bytes)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Dropping the read prefix moves the remaining bytes to the front, so m_readAt must return
        // to 0 under the same lock.
        m_input.erase(0, m_readAt);
        m_readAt = 0;
        m_input += bytes;
    }
    m_changed.notify_all();
}

void QlpMemoryChannel::endInput()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_inputEnded = true;
    }
    m_changed.notify_all();
}

void QlpMemoryChannel::setMaxChunk(size_t bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_maxChunk = bytes;
}

void QlpMemoryChannel::setOpenResult(int result)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_openResult = result;
}

void QlpMemoryChannel::setSendError(int error)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_sendError = error;
}

std::string QlpMemoryChannel::sent() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_sent;
}

bool QlpMemoryChannel::waitForSent(size_t bytes, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_lock);
    // The size counts from the channel's creation, as the record is never cleared; a test waiting
    // for further bytes must add what was there before.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_sent.size() >= bytes; });
}

std::string QlpMemoryChannel::commands() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_commands;
}

bool QlpMemoryChannel::waitForCommands(size_t bytes, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_commands.size() >= bytes; });
}

size_t QlpMemoryChannel::unread() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_input.size() - m_readAt;
}

int QlpMemoryChannel::openCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_opens;
}

int QlpMemoryChannel::closeCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_closes;
}

int QlpMemoryChannel::Open()
{
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_opens;
    // A negative scripted result leaves the channel closed, though the attempt is still counted.
    m_open = m_openResult >= 0;
    return m_openResult;
}

void QlpMemoryChannel::Close()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_closes;
        m_open = false;
    }
    m_changed.notify_all();
}

void QlpMemoryChannel::SetHandshake(const char *, const char *)
{
}

bool QlpMemoryChannel::IsConnected()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_open;
}

int QlpMemoryChannel::WaitForData()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait_for(lock, std::chrono::milliseconds(30),
                       [&] { return m_readAt < m_input.size() || m_inputEnded; });
    // Unread bytes win over the end mark, so a client gets everything fed before it sees -1. A
    // result of 0 means that 30 ms passed with nothing new.
    if (m_readAt < m_input.size())
        return 1;
    return m_inputEnded ? -1 : 0;
}

int QlpMemoryChannel::Send(const void *data, int length)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A scripted failure returns before either record is touched, so failed sends leave no
        // trace in them.
        if (m_sendError != 0) {
            errno = m_sendError;
            return -1;
        }
        m_sent.append(static_cast<const char *>(data), static_cast<size_t>(length));
        // Only a Send that consists of exactly one alive request is left out of m_commands; one
        // joined to other bytes in the same call is kept.
        if (size_t(length) != sizeof qlp::kAliveRequest ||
            std::memcmp(data, qlp::kAliveRequest, sizeof qlp::kAliveRequest) != 0)
            m_commands.append(static_cast<const char *>(data), static_cast<size_t>(length));
    }
    m_changed.notify_all();
    return length;
}

int QlpMemoryChannel::take(void *buffer, int n, bool consume)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const size_t left = m_input.size() - m_readAt;
    // With nothing left, 0 reports the end of the stream, as recv does, and -1 says that no bytes
    // are there yet.
    if (left == 0)
        return m_inputEnded ? 0 : -1;
    size_t count = std::min(static_cast<size_t>(n), left);
    // The chunk limit applies to consuming reads only. With 10 bytes left, a limit of 4 and n of
    // 8, Recv gives 4 where Peek gives 8.
    if (m_maxChunk > 0 && consume)
        count = std::min(count, m_maxChunk);
    std::memcpy(buffer, m_input.data() + m_readAt, count);
    if (consume)
        m_readAt += count;
    return static_cast<int>(count);
}

int QlpMemoryChannel::Recv(void *buffer, int n)
{
    return take(buffer, n, true);
}

int QlpMemoryChannel::Peek(void *buffer, int n)
{
    return take(buffer, n, false);
}
