#pragma once

// Pieces every layer of the Button transport stack shares: the multiplexed packet header, the
// packet id arithmetic, the named mutex, the process-wide millisecond clock and the log functions.
// Plain C++ on purpose: the stack runs in the link's own threads and knows nothing of Qt.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#define QUOLTDATAPACKET_HEADERSIZE 8
#define QUOLTDATAPACKET_MAXSIZE 4096
#define QUOLTDATAPACKET_MAXPACKETID 0xFFFF

// Multiplexed packet header (big-endian): channel id, payload length, packet id, acknowledgement id,
// flags. Packet id 0 is a pure acknowledgement; channel id 0 ends a report's packet list.
struct PacketHeader
{
    uint8_t channel = 0;
    uint16_t length = 0;
    uint16_t packetId = 0;
    uint16_t ackId = 0;
    uint8_t flags = 0;

    void writeTo(char *out) const;
    static PacketHeader readFrom(const char *in);
};

inline void gfPutBigEndian16(char *out, uint16_t value)
{
    out[0] = static_cast<char>(value >> 8);
    out[1] = static_cast<char>(value);
}

inline void gfPutBigEndian32(char *out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(value >> (24 - 8 * i));
}

inline void gfPutBigEndian64(char *out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<char>(value >> (56 - 8 * i));
}

inline uint16_t gfGetBigEndian16(const char *in)
{
    const auto *b = reinterpret_cast<const unsigned char *>(in);
    return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

inline uint32_t gfGetBigEndian32(const char *in)
{
    const auto *b = reinterpret_cast<const unsigned char *>(in);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

inline uint64_t gfGetBigEndian64(const char *in)
{
    return (uint64_t(gfGetBigEndian32(in)) << 32) | gfGetBigEndian32(in + 4);
}

// Packet ids run 1 .. 0xFFFF and then 1 again; 0 never names a data packet.
inline uint16_t nextPacketId(uint16_t id)
{
    return id == QUOLTDATAPACKET_MAXPACKETID ? 1 : static_cast<uint16_t>(id + 1);
}

// Whether b lies at most 150 ids after a (a itself included).
inline bool isInWindow(uint16_t a, uint16_t b)
{
    return static_cast<uint16_t>(b - a) <= 150;
}

// Strict order of ids in sending order across the wrap, for sorting the packets in flight.
// isInWindow itself is not a strict weak order (it holds for equal ids).
inline bool isSentBefore(uint16_t a, uint16_t b)
{
    return a != b && isInWindow(a, b);
}

// Puts packet records (anything with an mvId) into sending order across the wrap.
template <class Container> void sortByWindow(Container &packets)
{
    std::stable_sort(packets.begin(), packets.end(),
                     [](const auto *a, const auto *b) { return isSentBefore(a->mvId, b->mvId); });
}

// A recursive mutex with a debug name; the holder may take it again.
class Mutex
{
public:
    explicit Mutex(const char *name) : mvName(name ? name : "") {}
    Mutex(const Mutex &) = delete;
    Mutex &operator=(const Mutex &) = delete;

    void lock() { mvMutex.lock(); }
    void unlock() { mvMutex.unlock(); }
    // Answers true when the mutex was busy; on false the caller now holds it.
    bool tryLock() { return !mvMutex.try_lock(); }
    const std::string &name() const { return mvName; }

private:
    std::recursive_mutex mvMutex;
    std::string mvName;
};

class MutexLocker
{
public:
    explicit MutexLocker(Mutex &mutex) : mvMutex(mutex) { mvMutex.lock(); }
    explicit MutexLocker(Mutex *mutex) : MutexLocker(*mutex) {}
    ~MutexLocker() { mvMutex.unlock(); }
    MutexLocker(const MutexLocker &) = delete;
    MutexLocker &operator=(const MutexLocker &) = delete;

private:
    Mutex &mvMutex;
};

// Milliseconds since the first call without the flag; with the flag set answers 0 and leaves the
// clock unstarted. Differences are taken as unsigned 32-bit values, so the wrap is harmless.
uint32_t gfGetElapsedMilliseconds(bool dontStart = false);

// Pauses the calling thread; under a test clock it advances that clock instead of sleeping.
void gfTransportSleep(uint32_t milliseconds);

// Replaces the clock for tests so timeouts can be tested without sleeping. The clock answers the
// current time and the sleeper is called instead of sleeping (it should advance that time).
// Passing null for both restores the real clock.
using TransportClockFunction = uint32_t (*)();
using TransportSleepFunction = void (*)(uint32_t milliseconds);
void gfSetTransportClock(TransportClockFunction clock, TransportSleepFunction sleeper);

// printf-style log lines of at most 1023 characters, logged as info, warning or error.
void gfTransportLogInfo(const char *format, ...) __attribute__((format(printf, 1, 2)));
void gfTransportLogWarning(const char *format, ...) __attribute__((format(printf, 1, 2)));
void gfTransportLogError(const char *format, ...) __attribute__((format(printf, 1, 2)));
