#pragma once

#include "Channel.h"
#include "PacketChannel.h"
#include "Platform.h"

#include <cstdint>
#include <memory>

namespace unifiedprotocol {

// Frames packets with a 16-byte header (version 1, text length, binary length, six reserved bytes,
// big-endian) and reassembles received packets from whatever pieces the byte channel delivers.
// Owns its byte channel. Runs on the thread that owns the channel and the platform.
class DefaultPacketChannel : public PacketChannel, public ChannelEventListener, public PlatformEventListener
{
public:
    static constexpr uint16_t HeaderVersion = 1;
    static constexpr int HeaderSize = 16;
    // Largest accepted body (text plus binary) of a received packet.
    static constexpr uint64_t MaxBodySize = 0x200000;

    DefaultPacketChannel(Platform *platform, Channel *channel);
    ~DefaultPacketChannel() override;

    void open() override;
    void disconnect() override;
    bool isClient() override;
    int64_t sendPacket(const Packet &packet) override;

    // One call delivers at most one packet; further waiting packets follow one per 1 ms timer.
    void readyReadEvent() override;
    void connectedEvent() override;
    void disconnectedEvent(const std::string &reason) override;
    void timerEvent(int timerId, void *context) override;

private:
    bool readHeader(int64_t &avail);
    void deliverKeepAlive();
    void deliverBody();
    void abandonStream(const char *why);

    Channel *mChannel;
    bool mReadingBody = false;
    // A header was consumed whose body cannot be read: the stream is out of step for good.
    bool mBroken = false;
    std::unique_ptr<char[]> mBody;
    uint64_t mBodyLength = 0;
    uint64_t mBodyRead = 0;
    uint32_t mTextLength = 0;
    uint32_t mBinaryLength = 0;
    int mReadTimer = 0;
};

} // namespace unifiedprotocol
