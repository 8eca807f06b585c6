#include "CBlockBuffer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

CircularBufferLocked::CircularBufferLocked(uint32_t capacity, const char *name)
    : mvData(capacity, 0), mvCapacity(capacity), mvName(name ? name : "")
{
}

bool CircularBufferLocked::getWriteChunk(char **data, uint32_t *size)
{
    *data = nullptr;
    *size = 0;
    return false;
}

bool CircularBufferLocked::getReadChunk(char **data, uint32_t *length)
{
    *data = nullptr;
    *length = 0;
    return false;
}

void CircularBufferLocked::copyOut(uint32_t position, char *destination, uint32_t length) const
{
    uint32_t first = std::min(length, mvCapacity - position);
    memcpy(destination, mvData.data() + position, first);
    memcpy(destination + first, mvData.data(), length - first);
}

bool CircularBufferLocked::write(const char *data, uint32_t length)
{
    MutexLocker lock(mvMutex);
    if (mvCapacity - mvReadable < length)
        return false;
    if (length == 0)
        return true;
    uint32_t first = std::min(length, mvCapacity - mvWritePosition);
    memcpy(mvData.data() + mvWritePosition, data, first);
    memcpy(mvData.data(), data + first, length - first);
    mvWritePosition = (mvWritePosition + length) % mvCapacity;
    mvReadable += length;
    mvTotalWritten += length;
    return true;
}

bool CircularBufferLocked::read(char *destination, uint32_t length, bool consume)
{
    MutexLocker lock(mvMutex);
    if (mvReadable < length)
        return false;
    if (length == 0)
        return true;
    copyOut(mvReadPosition, destination, length);
    if (consume) {
        mvReadPosition = (mvReadPosition + length) % mvCapacity;
        mvReadable -= length;
    }
    return true;
}

bool CircularBufferLocked::peekAt(uint32_t position, char *destination, uint32_t length)
{
    MutexLocker lock(mvMutex);
    if (mvCapacity == 0)
        return false;
    position %= mvCapacity;
    uint32_t offset = (position + mvCapacity - mvReadPosition) % mvCapacity;
    if (offset >= mvReadable)
        return false;
    copyOut(position, destination, std::min(length, mvReadable - offset));
    return true;
}

uint32_t CircularBufferLocked::getReadPosition()
{
    MutexLocker lock(mvMutex);
    return mvReadPosition;
}

uint32_t CircularBufferLocked::getWritePosition()
{
    MutexLocker lock(mvMutex);
    return mvWritePosition;
}

void CircularBufferLocked::consume(uint32_t length)
{
    MutexLocker lock(mvMutex);
    assert(length <= mvReadable);
    length = std::min(length, mvReadable);
    if (mvCapacity)
        mvReadPosition = (mvReadPosition + length) % mvCapacity;
    mvReadable -= length;
}

uint32_t CircularBufferLocked::getNumBytesForWrite()
{
    MutexLocker lock(mvMutex);
    return mvCapacity - mvReadable;
}

uint32_t CircularBufferLocked::getNumBytesForRead()
{
    MutexLocker lock(mvMutex);
    return mvReadable;
}

void CircularBufferLocked::reset()
{
    MutexLocker lock(mvMutex);
    mvWritePosition = mvReadPosition = mvReadable = 0;
    mvTotalWritten = 0;
}

BufferList::BufferList(uint32_t totalSize, uint32_t chunkSize, const char *name)
    : mvChunkSize(std::max<uint32_t>(4, (chunkSize + 3) / 4 * 4)),
      mvChunkCount(std::max<uint32_t>(1, (totalSize + mvChunkSize - 1) / mvChunkSize)),
      mvName(name ? name : "")
{
    const uint32_t stride = mvChunkSize + 8;
    mvStorage.reset(new char[size_t(stride) * mvChunkCount]());
    mvAllSlots.reset(new void *[mvChunkCount + 1]);
    mvFreeSlots.reset(new void *[mvChunkCount + 1]);
    mvReadySlots.reset(new void *[mvChunkCount + 1]);
    ringInit(mvAll, mvAllSlots.get(), mvChunkCount + 1);
    ringInit(mvFree, mvFreeSlots.get(), mvChunkCount + 1);
    ringInit(mvReady, mvReadySlots.get(), mvChunkCount + 1);
    for (uint32_t i = 0; i < mvChunkCount; ++i) {
        char *data = mvStorage.get() + size_t(i) * stride + 8;
        ringPush(mvAll, data);
        ringPush(mvFree, data);
    }
}

BufferList::~BufferList() = default;

bool BufferList::getWriteChunk(char **data, uint32_t *size)
{
    MutexLocker lock(mvProducerMutex);
    void *entry = nullptr;
    if (!ringPop(mvFree, &entry)) {
        *data = nullptr;
        *size = 0;
        return false;
    }
    *data = static_cast<char *>(entry);
    *headerOf(*data) = {0, 0};
    *size = mvChunkSize;
    return true;
}

void BufferList::commitWriteChunk(char *data, uint32_t length)
{
    MutexLocker lock(mvProducerMutex);
    length = std::min(length, mvChunkSize);
    *headerOf(data) = {length, 0};
    // Counted before the hand-over: once pushed, the chunk belongs to the consumer.
    mvCommitted += length;
    ringPush(mvReady, data);
}

bool BufferList::getReadChunk(char **data, uint32_t *length)
{
    void *entry = nullptr;
    if (!ringPop(mvReady, &entry)) {
        *data = nullptr;
        *length = 0;
        return false;
    }
    *data = static_cast<char *>(entry);
    *length = headerOf(*data)->length;
    return true;
}

void BufferList::releaseReadChunk(char *data)
{
    ChunkHeader *header = headerOf(data);
    mvConsumed += header->length - header->readOffset;
    *header = {0, 0};
    ringPush(mvFree, data);
}

bool BufferList::write(const char *data, uint32_t length)
{
    MutexLocker lock(mvProducerMutex);
    if (uint64_t(ringSize(mvFree)) * mvChunkSize < length)
        return false;
    while (length > 0) {
        char *chunk = nullptr;
        uint32_t size = 0;
        getWriteChunk(&chunk, &size);
        uint32_t piece = std::min(length, size);
        memcpy(chunk, data, piece);
        commitWriteChunk(chunk, piece);
        data += piece;
        length -= piece;
    }
    return true;
}

bool BufferList::streamCopy(uint32_t skip, char *destination, uint32_t length, bool consume)
{
    if (length == 0)
        return false;
    // Counted from the chunks themselves: the committed counter may run ahead of the ready ring.
    uint64_t available = 0;
    void *entry = nullptr;
    for (uint32_t i = 0; available < uint64_t(skip) + length && ringPeek(mvReady, i, &entry); ++i) {
        ChunkHeader *header = headerOf(static_cast<char *>(entry));
        available += header->length - header->readOffset;
    }
    if (available < uint64_t(skip) + length)
        return false;
    uint32_t index = 0;
    while (length > 0 && ringPeek(mvReady, index, &entry)) {
        char *chunk = static_cast<char *>(entry);
        ChunkHeader *header = headerOf(chunk);
        uint32_t available = header->length - header->readOffset;
        if (skip >= available) {
            skip -= available;
            ++index;
            continue;
        }
        uint32_t piece = std::min(length, available - skip);
        if (destination) {
            memcpy(destination, chunk + header->readOffset + skip, piece);
            destination += piece;
        }
        length -= piece;
        if (consume) {
            header->readOffset += skip + piece;
            mvConsumed += skip + piece;
            if (header->readOffset == header->length) {
                ringDrop(mvReady);
                *header = {0, 0};
                ringPush(mvFree, chunk);
            } else {
                ++index;
            }
        } else {
            ++index;
        }
        skip = 0;
    }
    return length == 0;
}

bool BufferList::read(char *destination, uint32_t length, bool consume)
{
    return streamCopy(0, destination, length, consume);
}

bool BufferList::peekAt(uint32_t skip, char *destination, uint32_t length)
{
    return streamCopy(skip, destination, length, false);
}

uint32_t BufferList::getReadPosition()
{
    return mvReady.readIndex.load() % mvChunkCount;
}

uint32_t BufferList::getWritePosition()
{
    return mvReady.writeIndex.load() % mvChunkCount;
}

void BufferList::consume(uint32_t length)
{
    assert(length <= getNumBytesForRead());
    streamCopy(0, nullptr, std::min(length, getNumBytesForRead()), true);
}

uint32_t BufferList::getNumBytesForWrite()
{
    return ringSize(mvFree) * mvChunkSize;
}

uint32_t BufferList::getNumBytesForRead()
{
    return static_cast<uint32_t>(mvCommitted.load() - mvConsumed.load());
}

void BufferList::reset()
{
    MutexLocker lock(mvProducerMutex);
    ringClear(mvFree);
    ringClear(mvReady);
    void *entry = nullptr;
    for (uint32_t i = 0; ringPeek(mvAll, i, &entry); ++i) {
        *headerOf(static_cast<char *>(entry)) = {0, 0};
        ringPush(mvFree, entry);
    }
    mvCommitted = 0;
    mvConsumed = 0;
}
