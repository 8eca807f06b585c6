#pragma once

// The channel interface the multiplexing layer drives, and the record of one sent packet.

#include "TransportBase.h"

#include <atomic>
#include <cstdint>

class PacketInfo
{
public:
    void init(uint16_t id, uint16_t size, uint32_t position, char *chunk = nullptr, bool lastFragment = false)
    {
        *this = PacketInfo();
        mvId = id;
        mvSize = size;
        mvPosition = position;
        mvChunk = chunk;
        mvLastFragment = lastFragment;
    }
    void markSent(uint32_t now)
    {
        if (mvSendCount == 0)
            mvFirstSendTime = now;
        mvLastSendTime = now;
        ++mvSendCount;
        mvSentMark = true;
    }

    uint16_t mvId = 0;
    uint16_t mvSize = 0;
    uint32_t mvPosition = 0;
    char *mvChunk = nullptr;
    bool mvLastFragment = false;
    uint32_t mvLastSendTime = 0;
    uint32_t mvFirstSendTime = 0;
    bool mvSentMark = false;
    uint16_t mvSendCount = 0;
};

// One multiplexed channel. Every operation runs under mpBufferMutex, the innermost lock of the
// stack: received packets come from the link's input thread, composition from its report thread.
// A channel that is not connected refuses received packets and offers none.
class ChannelBase
{
public:
    explicit ChannelBase(uint8_t id) : mvID(id) {}
    virtual ~ChannelBase() = default;
    ChannelBase(const ChannelBase &) = delete;
    ChannelBase &operator=(const ChannelBase &) = delete;

    // Forgets which packets went into the report being composed; a packet goes out at most once per report.
    virtual void clearSentMarks() = 0;
    // Writes the next packet (a resend or new data) into buffer; size is the room offered on entry
    // and the packet's size on success. noSpace: the next packet does not fit into that room.
    virtual bool getNextPacket(char *buffer, uint16_t &size, uint32_t now, uint32_t &newBytes,
                               uint32_t &resentBytes, bool &noSpace) = 0;
    // Writes a pure acknowledgement when one is due.
    virtual bool composeAck(char *buffer, uint16_t &size) = 0;
    // Takes one received packet, header included.
    virtual void processPacket(const char *packet, uint16_t size) = 0;
    virtual void resetChannelSpecific() = 0;
    virtual bool composeNewPacket(char *buffer, uint16_t &size, bool &noSpace) = 0;

    void reset(bool connected)
    {
        MutexLocker lock(mpBufferMutex);
        resetChannelSpecific();
        mvConnected = connected;
    }
    uint8_t getQuota() const { return mvQuota; }
    void setQuota(uint8_t quota) { mvQuota = quota; }
    uint8_t id() const { return mvID; }
    bool isConnected() const { return mvConnected; }

protected:
    uint8_t mvID;
    std::atomic<uint8_t> mvQuota{1};
    Mutex mpBufferMutex{"ChannelBase::mpBufferMutex"};
    std::atomic<bool> mvConnected{false};
};
