#pragma once

#include "IOChannel.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

// An IOChannel in memory for tests and the fuzz target: the test feeds the receiver's bytes (short
// reads on request) and reads back what was sent.
class QlpMemoryChannel : public IOChannel
{
public:
    QlpMemoryChannel() = default;

    // Appends bytes the client will read.
    void feed(const std::string &bytes);
    // No more bytes will come: once the fed bytes are read, reads report the end.
    void endInput();
    // At most this many bytes per Recv (0: no limit); Peek sees everything fed, as a socket's does.
    void setMaxChunk(size_t bytes);
    // What Open returns (0 by default).
    void setOpenResult(int result);
    // Makes every Send fail with the errno given (0: sends succeed).
    void setSendError(int error);

    std::string sent() const;
    // What was sent but the alive requests, which the client's own thread sends whenever its time comes.
    std::string commands() const;
    // Waits up to timeoutMs until at least `bytes` were sent.
    bool waitForSent(size_t bytes, int timeoutMs) const;
    // The same, counting only what commands() holds.
    bool waitForCommands(size_t bytes, int timeoutMs) const;
    size_t unread() const;
    int openCount() const;
    int closeCount() const;

    int Open() override;
    void Close() override;
    void SetHandshake(const char *send, const char *expect) override;
    bool IsConnected() override;
    int WaitForData() override;
    int Send(const void *data, int length) override;
    int Recv(void *buffer, int n) override;
    int Peek(void *buffer, int n) override;
    void Flush() override {}

private:
    int take(void *buffer, int n, bool consume);

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    // Reads move m_readAt instead of the bytes behind it, so that a long input read a byte at a time
    // stays linear; the next feed drops what was read.
    std::string m_input;
    size_t m_readAt = 0;
    std::string m_sent;
    std::string m_commands;
    bool m_inputEnded = false;
    bool m_open = false;
    size_t m_maxChunk = 0;
    int m_openResult = 0;
    int m_sendError = 0;
    int m_opens = 0;
    int m_closes = 0;
};
