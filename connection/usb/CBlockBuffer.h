#pragma once

// The buffers between a multiplexed channel and the connection that uses it: a mutex-protected
// byte ring for stream channels and a queue of fixed-size chunks (one datagram each) for datagram
// channels, behind one interface.

#include "LockFreeRing.h"
#include "TransportBase.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBlockBuffer
{
public:
    virtual ~CBlockBuffer() = default;

    // Chunk view: hands out whole chunks for writing and reading without copying.
    virtual bool getWriteChunk(char **data, uint32_t *size) = 0;
    virtual void commitWriteChunk(char *data, uint32_t length) = 0;
    virtual bool getReadChunk(char **data, uint32_t *length) = 0;
    virtual void releaseReadChunk(char *data) = 0;

    // Byte view. write is all or nothing.
    virtual bool write(const char *data, uint32_t length) = 0;
    virtual bool read(char *destination, uint32_t length, bool consume) = 0;
    virtual bool peekAt(uint32_t position, char *destination, uint32_t length) = 0;
    virtual uint32_t getReadPosition() = 0;
    virtual uint32_t getWritePosition() = 0;
    virtual void consume(uint32_t length) = 0;

    virtual uint32_t getNumBytesForWrite() = 0;
    virtual uint32_t getNumBytesForRead() = 0;
    virtual void reset() = 0;
};

// A byte ring; every call takes the buffer's mutex, so any thread may call at any time.
// Chunk calls are not supported (answer false / do nothing).
class CircularBufferLocked : public CBlockBuffer
{
public:
    CircularBufferLocked(uint32_t capacity, const char *name);

    bool getWriteChunk(char **data, uint32_t *size) override;
    void commitWriteChunk(char *, uint32_t) override {}
    bool getReadChunk(char **data, uint32_t *length) override;
    void releaseReadChunk(char *) override {}

    bool write(const char *data, uint32_t length) override;
    bool read(char *destination, uint32_t length, bool consume) override;
    // Copies up to length readable bytes from an absolute position (taken modulo the capacity);
    // false when that position holds no readable byte.
    bool peekAt(uint32_t position, char *destination, uint32_t length) override;
    uint32_t getReadPosition() override;
    uint32_t getWritePosition() override;
    // The caller guarantees length <= readable bytes.
    void consume(uint32_t length) override;

    uint32_t getNumBytesForWrite() override;
    uint32_t getNumBytesForRead() override;
    void reset() override;

    uint32_t capacity() const { return mvCapacity; }
    const std::string &name() const { return mvName; }

private:
    void copyOut(uint32_t position, char *destination, uint32_t length) const;

    std::vector<char> mvData;
    uint32_t mvCapacity;
    uint32_t mvWritePosition = 0;
    uint32_t mvReadPosition = 0;
    uint32_t mvReadable = 0;
    uint64_t mvTotalWritten = 0;
    Mutex mvMutex{"CircularBufferLocked::mvMutex"};
    std::string mvName;
};

// A queue of fixed-size chunks over lock-free rings. The consumer side (getReadChunk,
// releaseReadChunk and the byte view's read, peekAt, consume) belongs to one thread. The producer
// side (getWriteChunk, commitWriteChunk, write) and reset share a lock, so a channel may empty the
// list while its connection keeps writing.
class BufferList : public CBlockBuffer
{
public:
    BufferList(uint32_t totalSize, uint32_t chunkSize, const char *name);
    ~BufferList() override;

    bool getWriteChunk(char **data, uint32_t *size) override;
    void commitWriteChunk(char *data, uint32_t length) override;
    bool getReadChunk(char **data, uint32_t *length) override;
    void releaseReadChunk(char *data) override;

    bool write(const char *data, uint32_t length) override;
    bool read(char *destination, uint32_t length, bool consume) override;
    bool peekAt(uint32_t skip, char *destination, uint32_t length) override;
    uint32_t getReadPosition() override;
    uint32_t getWritePosition() override;
    void consume(uint32_t length) override;

    uint32_t getNumBytesForWrite() override;
    uint32_t getNumBytesForRead() override;
    void reset() override;

    uint32_t chunkSize() const { return mvChunkSize; }
    uint32_t chunkCount() const { return mvChunkCount; }
    uint32_t capacity() const { return mvChunkCount * mvChunkSize; }
    uint32_t freeChunks() const { return ringSize(mvFree); }
    uint32_t readyChunks() const { return ringSize(mvReady); }
    const std::string &name() const { return mvName; }

private:
    struct ChunkHeader
    {
        uint32_t length;
        uint32_t readOffset;
    };
    static ChunkHeader *headerOf(char *data) { return reinterpret_cast<ChunkHeader *>(data - 8); }
    bool streamCopy(uint32_t skip, char *destination, uint32_t length, bool consume);

    uint32_t mvChunkSize;
    uint32_t mvChunkCount;
    std::unique_ptr<char[]> mvStorage;
    std::unique_ptr<void *[]> mvAllSlots, mvFreeSlots, mvReadySlots;
    LockFreeRing mvAll, mvFree, mvReady;
    std::atomic<uint64_t> mvCommitted{0};
    std::atomic<uint64_t> mvConsumed{0};
    Mutex mvProducerMutex{"BufferList::mvProducerMutex"};
    std::string mvName;
};

class CBlockCircularBuffer : public CircularBufferLocked
{
public:
    // The chunk size is not used by the byte ring.
    CBlockCircularBuffer(uint32_t totalSize, const char *name, uint32_t chunkSize = 0)
        : CircularBufferLocked(totalSize, name)
    {
        (void)chunkSize;
    }
};

class CBlockBufferList : public BufferList
{
public:
    CBlockBufferList(uint32_t totalSize, const char *name, uint32_t chunkSize)
        : BufferList(totalSize, chunkSize, name)
    {
    }
};
