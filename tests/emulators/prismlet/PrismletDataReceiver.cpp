/*
 * Plays the receiving end of a frame stream for tests. A background thread accepts a connection,
 * gathers its bytes in a buffer, cuts SenderId packets and frame records out of it and queues an
 * acknowledgement for each record. Test threads see the results through copies, atomics and
 * waiting calls. The records, the connection count and the fault change under m_lock, while the
 * queue of pending acknowledgements belongs to the serving thread alone.
 */
#include "PrismletDataReceiver.h"

#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Bytes before the payload; with the 42 after it, a record with 100 payload bytes takes 46 + 100 +
// 42 = 188.
constexpr size_t kHeader = 46;
constexpr size_t kTrailer = 42;
constexpr uint32_t kMaxPayload = 64u << 20;

int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

uint16_t be16(const std::string &s, size_t at)
{
    // Plain char may be signed, hence the casts to uint8_t; the bytes 01 90 give 400.
    return uint16_t((uint8_t(s[at]) << 8) | uint8_t(s[at + 1]));
}

uint32_t be32(const std::string &s, size_t at)
{
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

} // namespace

PrismletDataReceiver::PrismletDataReceiver(std::string key) : m_key(std::move(key))
{
}

PrismletDataReceiver::~PrismletDataReceiver()
{
    // The thread checks m_stop between its short polls. The listening socket is closed only after
    // the join, since the thread polls it until then.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

bool PrismletDataReceiver::start()
{
    m_listenFd = listenOnLoopback(&m_port);
    if (m_listenFd < 0)
        return false;
    m_thread = std::thread(&PrismletDataReceiver::serve, this);
    return true;
}

void PrismletDataReceiver::dropConnection(bool acceptAgain)
{
    m_accept = acceptAgain;
    if (!acceptAgain)
        ::shutdown(m_listenFd, SHUT_RDWR); // later connects are refused
    // Only shut down, not closed: the serving thread owns the descriptor, sees recv return 0 and
    // closes it.
    const int fd = m_clientFd;
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

std::vector<PrismletDataReceiver::Record> PrismletDataReceiver::records() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_records;
}

bool PrismletDataReceiver::waitForRecords(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_records.size() >= count; });
}

bool PrismletDataReceiver::waitForConnections(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_connections >= count; });
}

std::string PrismletDataReceiver::fault() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fault;
}

void PrismletDataReceiver::setFault(const std::string &text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_fault.empty())
        m_fault = text;
}

void PrismletDataReceiver::serve()
{
    while (!m_stop) {
        pollfd polled{m_listenFd, POLLIN, 0};
        if (::poll(&polled, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        if (!m_accept) {
            ::close(fd); // refused: the client sees the connection end at once
            continue;
        }
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // Set before the count goes up, so a test woken by waitForConnections can already use
        // sendAck or dropConnection.
        m_clientFd = fd;
        {
            // The counter is atomic, yet it changes under the lock so that a waiter cannot miss it
            // between its check and its sleep.
            std::lock_guard<std::mutex> guard(m_lock);
            ++m_connections;
        }
        m_changed.notify_all();
        if (m_greetOnAccept)
            sendAckTo(fd, 0);
        serveClient(fd);
        m_clientFd = -1;
        ::close(fd);
    }
}

void PrismletDataReceiver::serveClient(int fd)
{
    std::string buffer;
    bool greeted = false;
    // Acknowledgements still owed to an earlier connection must not go out on this one.
    m_pendingAcks.clear();
    while (!m_stop) {
        sendDueAcks(fd, false);
        pollfd polled{fd, POLLIN, 0};
        if (::poll(&polled, 1, 5) <= 0)
            continue;
        char chunk[65536];
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            return;
        buffer.append(chunk, size_t(got));
        while (parse(buffer, greeted)) {
        }
        if (!fault().empty())
            return;
        if (m_ackDelayMs == 0)
            sendDueAcks(fd, true);
    }
}

// Takes one item off the front of the buffer. True means call again; false means that more bytes
// are needed or the header was bad. A partial item stays for the next recv.
bool PrismletDataReceiver::parse(std::string &buffer, bool &greeted)
{
    if (!greeted) {
        if (buffer.size() < 32)
            return false;
        ++m_senderIds;
        // The 32 bytes are the 8-byte word, the 4-byte key and 20 zeros. npos, given when only
        // zeros follow, also passes >= 32; a hit at 32 or later belongs to the next item.
        if (buffer.compare(0, 8, "SenderId") != 0)
            setFault("data connection did not start with SenderId");
        else if (buffer.compare(8, 4, m_key) == 0 && buffer.find_first_not_of('\0', 12) >= 32)
            ++m_goodSenderIds;
        else
            setFault("SenderId with a wrong key");
        buffer.erase(0, 32);
        greeted = true;
        return true;
    }
    // A later SenderId (a client that reconnected on the same connection) is counted as well.
    if (buffer.size() >= 8 && buffer.compare(0, 8, "SenderId") == 0) {
        greeted = false;
        return true;
    }
    if (buffer.size() < kHeader)
        return false;
    const uint32_t payloadSize = be32(buffer, 34);
    // Checked before waiting for the payload, so that an oversized record is not buffered first.
    if (buffer.compare(0, 7, "VANTUIB") != 0 || payloadSize > kMaxPayload) {
        setFault("bad frame record header");
        return false;
    }
    if (buffer.size() < kHeader + payloadSize + kTrailer)
        return false;
    Record r;
    r.header = buffer.substr(0, kHeader);
    r.bpp = uint8_t(buffer[7]);
    r.codec = uint8_t(buffer[8]);
    r.timestamp = be32(buffer, 10);
    r.x1 = be16(buffer, 14);
    r.y1 = be16(buffer, 16);
    r.x2 = be16(buffer, 18);
    r.y2 = be16(buffer, 20);
    r.rawSize = be32(buffer, 22);
    r.checksum = be32(buffer, 26);
    r.rawSize2 = be32(buffer, 30);
    r.payload = buffer.substr(kHeader, payloadSize);
    const size_t t = kHeader + payloadSize;
    r.serial = be32(buffer, t);
    r.layout = uint8_t(buffer[t + 4]);
    r.one1 = be16(buffer, t + 5);
    r.one2 = be16(buffer, t + 7);
    const std::string padding = buffer.substr(t + 9, 27);
    // For example, rawSize 1000 with the corners 0, 0, 640, 480 needs checksum 2120. A record that
    // fails is still stored and acknowledged, with no fault set.
    r.valid = buffer[9] == 0 && buffer.compare(38, 4, "VSMK") == 0 && be32(buffer, 42) == 20070810 &&
              r.checksum == r.rawSize + r.x1 + r.y1 + r.x2 + r.y2 && r.rawSize == r.rawSize2 &&
              padding == std::string(27, '\0') && buffer.compare(t + 36, 6, "IBTAIL") == 0;
    buffer.erase(0, t + kTrailer);
    // Reads r.serial before r is moved away below. With a negative delay the entry stays queued
    // and counts as unacknowledged; it goes out once the delay is 0 or more.
    m_pendingAcks.emplace_back(r.serial, nowMs() + std::max(0, m_ackDelayMs.load()));
    const int unacked = int(m_pendingAcks.size());
    if (unacked > m_maxUnacked)
        m_maxUnacked = unacked;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_records.push_back(std::move(r));
    }
    m_changed.notify_all();
    return true;
}

void PrismletDataReceiver::sendDueAcks(int fd, bool all)
{
    if (m_ackDelayMs < 0)
        return;
    const int64_t now = nowMs();
    // Stops at the first entry not yet due, so acknowledgements keep the order of the records.
    while (!m_pendingAcks.empty() && (all || m_pendingAcks.front().second <= now)) {
        sendAckTo(fd, m_pendingAcks.front().first);
        m_pendingAcks.pop_front();
    }
}

bool PrismletDataReceiver::sendAckTo(int fd, uint32_t serial)
{
    // The explicit length keeps the zero bytes. Serial 0x01020304 then adds 01 02 03 04, 12 bytes
    // in all.
    std::string ack("qlpib\0\0\x10", 8);
    for (int shift = 24; shift >= 0; shift -= 8)
        ack += char((serial >> shift) & 0xFF);
    return ::send(fd, ack.data(), ack.size(), MSG_NOSIGNAL) == ssize_t(ack.size());
}

bool PrismletDataReceiver::sendAck(uint32_t serial)
{
    const int fd = m_clientFd;
    return fd >= 0 && sendAckTo(fd, serial);
}
