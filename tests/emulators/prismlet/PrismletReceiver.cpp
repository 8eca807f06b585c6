/*
 * Emulates a receiver's command connection and its UDP discovery for tests, each on a background
 * thread. On the command side the thread reads a prefix, a code and a body whose size depends on
 * the code, records the message, then sends the matching reply unless the receiver is silent.
 * Tests change the behaviour through atomics, even during a connection, and may send commands of
 * their own on the same socket, so writes share m_sendLock. Messages and the connected state are
 * guarded by m_lock, and m_changed wakes the waiting calls. The discovery side answers each query
 * datagram with a ready-made announcement.
 */
#include "PrismletReceiver.h"

#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The length is given because the two zero bytes would otherwise end the string early.
const std::string kPrefix("qlpcmd\0\0", 8);
const std::string kAlivePrefix("qlpalive");

int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void put16(std::string &s, size_t at, uint16_t v)
{
    s[at] = char(v >> 8);
    s[at + 1] = char(v & 0xFF);
}

uint32_t get32(const uint8_t *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (p[2] << 8) | p[3];
}

// Fixed body sizes of the client's messages the emulator understands; -1 for sizes read from the body.
int fixedBodySize(uint8_t code)
{
    // The size counts the bytes after the code. It has to match what the client sends: one byte
    // too few or too many and the next prefix is read from the wrong place, which ends the
    // connection.
    switch (code) {
    case 0x80:
    case 0x82:
    case 0x8A:
    case 0x90:
    case 0xAC:
    case 0xB2:
    case 0xBC:
        return 0;
    case 0x86:
    case 0x88:
    case 0x8C:
    case 0x94:
    case 0x9C:
    case 0xA8:
    case 0xB6:
    case 0x87:
    case 0x89:
    case 0x8D:
    case 0x95:
    case 0x97:
    case 0x9B:
    case 0xA3:
    case 0xC4:
        return 1;
    case 0x84:
        return 60;
    case 0x92:
        return 128;
    case 0x96:
        return 64;
    case 0x98:
        return 32;
    case 0x9E:
        return 3;
    case 0xA0:
        return 260;
    case 0xAE:
        return 292;
    case 0xB0:
        return 20;
    case 0xB8:
        return 16;
    case 0xBA:
        return 21;
    case 0xBE:
        return 32;
    case 0x8E:
        return 18;
    case 0x71:
        return 15;
    case 0xF2:
        return 4;
    case 0xF3:
        return 7;
    case 0xF6:
        return 8;
    default:
        return -1;
    }
}

} // namespace

// Before C++17 a static constexpr array whose address is taken, as answer() does, needs this
// definition outside the class.
constexpr uint8_t PrismletReceiver::kKey[4];

PrismletReceiver::PrismletReceiver() = default;

PrismletReceiver::~PrismletReceiver()
{
    // The flag comes first, then the shutdowns wake a thread waiting in poll or recv. The
    // listening descriptor is closed only after the join, so the thread never polls a number that
    // has been reused.
    m_stop = true;
    if (m_listenFd >= 0)
        ::shutdown(m_listenFd, SHUT_RDWR);
    const int client = m_clientFd.load();
    if (client >= 0)
        ::shutdown(client, SHUT_RDWR);
    if (m_thread.joinable())
        m_thread.join();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

bool PrismletReceiver::start()
{
    m_listenFd = listenOnLoopback(&m_port);
    if (m_listenFd < 0)
        return false;
    m_thread = std::thread(&PrismletReceiver::serve, this);
    return true;
}

std::string PrismletReceiver::announcement(uint16_t version, uint16_t dataPort, const std::string &name)
{
    std::string a(128, '\0');
    a.replace(0, 4, "VQLP");
    put16(a, 8, 0x0102);
    put16(a, 10, dataPort);
    put16(a, 12, 0x0304);
    put16(a, 14, 0x0506);
    // The values run from 0x90 at 16 to 0xB7 at 55, all UTF-8 continuation bytes with no lead byte
    // before them.
    for (size_t i = 16; i < 56; ++i)
        a[i] = char(0x80 | (i & 0x3F)); // not text: a reader of a name at 16 gets no name
    // Replaces as many bytes as it inserts, so the size stays 128 and the later offsets hold. A
    // name is cut to 21 bytes (56 to 76), which leaves byte 77 zero as its end.
    a.replace(56, std::min<size_t>(name.size(), 21), name.substr(0, 21));
    a[78] = char(0xC1);
    for (size_t i = 79; i < 88; ++i)
        a[i] = char(0x11);
    // High byte first: version 298 is stored as 01 2A.
    put16(a, 88, version);
    a[97] = 1;
    return a;
}

std::string PrismletReceiver::announcement() const
{
    return announcement(m_version, m_dataPort, "Room 4.12");
}

bool PrismletReceiver::sendTo(int fd, const std::string &bytes)
{
    // Held for the whole loop: the serving thread's answers and a test's own commands share the
    // socket, and a partial send must not let another message in between.
    std::lock_guard<std::mutex> guard(m_sendLock);
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool PrismletReceiver::sendCommand(uint8_t code, const std::string &body)
{
    return sendRaw(kPrefix + char(code) + body);
}

bool PrismletReceiver::sendRaw(const std::string &bytes)
{
    // No client gives false. setSilent does not matter here, as it holds back only replies.
    const int fd = m_clientFd;
    return fd >= 0 && sendTo(fd, bytes);
}

void PrismletReceiver::record(uint8_t code, const std::string &body)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_messages.push_back({code, body, nowMs()});
    }
    m_changed.notify_all();
}

std::vector<PrismletReceiver::Message> PrismletReceiver::messages() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_messages;
}

std::vector<PrismletReceiver::Message> PrismletReceiver::messages(uint8_t code) const
{
    std::vector<Message> found;
    // messages() takes m_lock itself, so this method must not hold it: the mutex is not recursive.
    for (const Message &message : messages())
        if (message.code == code)
            found.push_back(message);
    return found;
}

bool PrismletReceiver::waitForMessage(uint8_t code, int timeoutMs, size_t count) const
{
    std::unique_lock<std::mutex> lock(m_lock);
    // Counts the messages of every connection since the start, so one that came before the call
    // counts too.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        size_t seen = 0;
        for (const Message &message : m_messages)
            seen += message.code == code ? 1 : 0;
        return seen >= count;
    });
}

bool PrismletReceiver::waitForClientGone(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_lock);
    // Also true at once when no client has connected yet, so a test should first wait for
    // something the client sends.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !m_clientConnected; });
}

// Loops because TCP may deliver a message in pieces. It has no time limit of its own, but looks at
// m_stop at least every 100 ms. After false the bytes read so far are lost, so callers give up the
// connection.
bool PrismletReceiver::readExactly(int fd, void *buffer, size_t n)
{
    auto *out = static_cast<uint8_t *>(buffer);
    size_t got = 0;
    while (got < n) {
        pollfd polled{fd, POLLIN, 0};
        const int ready = ::poll(&polled, 1, 100);
        if (m_stop)
            return false;
        if (ready <= 0)
            continue;
        const ssize_t r = ::recv(fd, out + got, n - got, 0);
        if (r <= 0)
            return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

void PrismletReceiver::serve()
{
    while (!m_stop) {
        pollfd polled{m_listenFd, POLLIN, 0};
        if (::poll(&polled, 1, 100) <= 0)
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // Known before the connected state is set, so a test that sees clientConnected() can send
        // at once.
        m_clientFd = fd;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_clientConnected = true;
        }
        serveClient(fd);
        m_clientFd = -1;
        ::close(fd);
        {
            // Cleared after the close, so when waitForClientGone returns the socket is gone and
            // sendCommand gives false.
            std::lock_guard<std::mutex> guard(m_lock);
            m_clientConnected = false;
        }
        m_changed.notify_all();
    }
}

bool PrismletReceiver::readBody(int fd, uint8_t code, std::string &body)
{
    const int fixed = fixedBodySize(code);
    if (fixed >= 0) {
        body.assign(static_cast<size_t>(fixed), '\0');
        return fixed == 0 || readExactly(fd, &body[0], body.size());
    }
    uint8_t head[32];
    size_t headSize = 0, length = 0;
    switch (code) {
    case 0xC0: // header with the size at 4-7, then the data
        headSize = 32;
        if (!readExactly(fd, head, headSize))
            return false;
        length = get32(head + 4);
        break;
    case 0xC1: // header with the reply length at 0-3, then the reply
        headSize = 16;
        if (!readExactly(fd, head, headSize))
            return false;
        length = get32(head);
        break;
    default:
        return false; // unknown to the emulator: the client spoke out of turn
    }
    // Checked before the resize, so a length from the wire cannot ask for more than 1 MiB.
    if (length > (1u << 20))
        return false;
    body.assign(reinterpret_cast<const char *>(head), headSize);
    // The header stays in front of the data: a 0xC0 message with 100 data bytes gives a body of
    // 132.
    body.resize(headSize + length);
    return length == 0 || readExactly(fd, &body[headSize], length);
}

void PrismletReceiver::serveClient(int fd)
{
    // The greeting is answered whatever setAnswerAlive and setSilent say, and it is not recorded;
    // any other first 12 bytes end the connection.
    if (m_expectGreeting) {
        char greeting[12];
        if (!readExactly(fd, greeting, sizeof greeting) || std::string(greeting, 12) != "qlpaliveROCK")
            return;
        m_greeted = true;
        sendTo(fd, "qlpaliveROLL");
    }
    while (!m_stop) {
        char prefix[8];
        if (!readExactly(fd, prefix, sizeof prefix))
            return;
        if (std::string(prefix, 8) == kAlivePrefix) {
            char word[4];
            if (!readExactly(fd, word, sizeof word))
                return;
            // An alive message has a four-byte word in place of code and body, so it is kept under
            // code 0.
            record(0, std::string(word, 4));
            if (m_answerAlive && !m_silent)
                sendTo(fd, kAlivePrefix + "ROLL");
            continue;
        }
        if (std::string(prefix, 8) != kPrefix)
            return;
        uint8_t code;
        std::string body;
        if (!readExactly(fd, &code, 1) || !readBody(fd, code, body))
            return;
        // Recorded before the answer goes out, so a client that has its reply can rely on the
        // request being in messages().
        record(code, body);
        if (!m_silent)
            answer(fd, code, body);
    }
}

void PrismletReceiver::answer(int fd, uint8_t code, const std::string &body)
{
    std::string reply;
    switch (code) {
    case 0x90:
        reply = announcement();
        break;
    case 0x84:
    case 0x92:
    case 0x88:
    case 0x8E:
        reply = std::string(1, '\1');
        break;
    case 0x86:
    case 0x8C:
        reply = std::string(1, char(m_startAnswer.load()));
        break;
    case 0x80: {
        // The reply grows to 42 + 2 + 2 + 20 + 256 = 322 bytes; those not set below stay zero.
        std::string cap(42, '\0');
        put16(cap, 0, 1920);
        put16(cap, 2, 1080);
        cap[4] = 16;
        cap.replace(5, 3, "565");
        put16(cap, 8, 1280);
        put16(cap, 10, 800);
        cap[12] = 16;
        cap[13] = 0x08; // frame-buffer set-up
        cap[14] = 24;
        cap[17] = 30;
        cap[37] = 100;
        cap[38] = 40;
        cap[41] = 2;
        cap += std::string("\x04\x07", 2);
        cap += std::string("\x09\x01", 2);
        cap += std::string(20, '\x33');
        cap += std::string(256, '\x44');
        reply = cap;
        break;
    }
    case 0xB2:
        reply = std::string(reinterpret_cast<const char *>(kKey), 4);
        break;
    case 0xBA:
        reply = body;
        // Index 6 exists because readBody always takes 21 bytes for this code.
        reply[6] = 0;
        break;
    case 0xC0:
        if (body[8] != 0)
            return;
        // A 16-byte header with the length 2 in bytes 0 to 3, then the two bytes "ok": the same
        // layout readBody expects of a 0xC1 message.
        reply = std::string(16, '\0');
        reply[3] = 2;
        reply += "ok";
        break;
    default:
        return;
    }
    // A reply carries the request's code plus one, so 0x90 is answered with 0x91.
    sendTo(fd, kPrefix + char(code + 1) + reply);
}

PrismletDiscoveryResponder::PrismletDiscoveryResponder(uint16_t port, std::string announcement,
                                                       const std::string &answerFrom)
    : m_port(port), m_announcement(std::move(announcement)), m_answerFrom(answerFrom)
{
}

PrismletDiscoveryResponder::~PrismletDiscoveryResponder()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    if (m_answerFd >= 0)
        ::close(m_answerFd);
}

bool PrismletDiscoveryResponder::start()
{
    // Two sockets, because one bound to the broadcast address receives the queries while the
    // answers must come from m_answerFrom. If a later step fails, the destructor closes whichever
    // were opened.
    m_listenFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    m_answerFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0 || m_answerFd < 0)
        return false;
    const int on = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    ::inet_pton(AF_INET, "127.255.255.255", &address.sin_addr);
    if (::bind(m_listenFd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return false;
    sockaddr_in from = {};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, m_answerFrom.c_str(), &from.sin_addr);
    if (::bind(m_answerFd, reinterpret_cast<const sockaddr *>(&from), sizeof from) != 0)
        return false;
    m_thread = std::thread(&PrismletDiscoveryResponder::serve, this);
    return true;
}

void PrismletDiscoveryResponder::serve()
{
    while (!m_stop) {
        pollfd polled{m_listenFd, POLLIN, 0};
        if (::poll(&polled, 1, 50) <= 0)
            continue;
        // Larger than a query on purpose: with four bytes a longer datagram would be cut to four
        // and could pass the check below.
        char datagram[64];
        sockaddr_in sender = {};
        socklen_t length = sizeof sender;
        const ssize_t got = ::recvfrom(m_listenFd, datagram, sizeof datagram, 0,
                                       reinterpret_cast<sockaddr *>(&sender), &length);
        if (got != 4 || std::memcmp(datagram, "QLPS", 4) != 0)
            continue;
        // Counted before the answer is sent, so a client that has the answer finds its query in
        // queries().
        ++m_queries;
        ::sendto(m_answerFd, m_announcement.data(), m_announcement.size(), 0,
                 reinterpret_cast<const sockaddr *>(&sender), length);
    }
}

uint16_t freeUdpPort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    // Binding port 0 on every address lets the system pick a port unused on all of them. The
    // socket is closed before returning, so the port is not reserved and should be bound soon.
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}
