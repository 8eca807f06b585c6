#pragma once

// A single-producer single-consumer ring of pointers. Holds at most count - 1 entries. Every
// operation reads the other side's index and publishes its own with sequentially consistent
// atomics, which gives the full barriers the hand-over needs.

#include <atomic>
#include <cstdint>

struct LockFreeRing
{
    std::atomic<uint32_t> readIndex{0};
    std::atomic<uint32_t> writeIndex{0};
    void **cells = nullptr;
    uint32_t count = 0;
};

inline void ringInit(LockFreeRing &ring, void **cells, uint32_t count)
{
    ring.cells = cells;
    ring.count = count;
    ring.readIndex = 0;
    ring.writeIndex = 0;
}

inline uint32_t ringSize(const LockFreeRing &ring)
{
    uint32_t r = ring.readIndex.load();
    uint32_t w = ring.writeIndex.load();
    return (w + ring.count - r) % ring.count;
}

// Producer side.
inline bool ringPush(LockFreeRing &ring, void *entry)
{
    uint32_t w = ring.writeIndex.load();
    uint32_t next = (w + 1) % ring.count;
    if (next == ring.readIndex.load())
        return false;
    ring.cells[w] = entry;
    ring.writeIndex.store(next);
    return true;
}

// Consumer side.
inline bool ringPop(LockFreeRing &ring, void **entry)
{
    uint32_t r = ring.readIndex.load();
    if (r == ring.writeIndex.load())
        return false;
    *entry = ring.cells[r];
    ring.readIndex.store((r + 1) % ring.count);
    return true;
}

// Consumer side: the entry i places after the read index.
inline bool ringPeek(const LockFreeRing &ring, uint32_t i, void **entry)
{
    if (i >= ringSize(ring))
        return false;
    *entry = ring.cells[(ring.readIndex.load() + i) % ring.count];
    return true;
}

inline void ringDrop(LockFreeRing &ring)
{
    uint32_t r = ring.readIndex.load();
    if (r != ring.writeIndex.load())
        ring.readIndex.store((r + 1) % ring.count);
}

// Only while neither side uses the ring.
inline void ringClear(LockFreeRing &ring)
{
    ring.readIndex = 0;
    ring.writeIndex = 0;
}
