#pragma once

#include <cstdint>
#include <string>

namespace unifiedprotocol {

class Platform;

// One packet: the text of a JSON-RPC message and an optional binary part. Both lengths zero is a
// keep-alive. A received packet's buffers belong to the packet channel and are freed as soon as
// packetReceived returns; a sender keeps ownership of what it passes to sendPacket.
struct Packet
{
    char *text = nullptr;
    uint32_t textLength = 0;
    char *binary = nullptr;
    uint32_t binaryLength = 0;
};

// Receives the events of a packet channel. The protocol engine implements it.
class PacketChannelEventListener
{
public:
    virtual void packetReceived(Packet *packet) = 0;
    virtual void connectedEvent() = 0;
    virtual void disconnectedEvent(const std::string &reason) = 0;
    virtual ~PacketChannelEventListener() = default;
};

// The packet layer seen by the protocol engine. The listener is borrowed and may be null.
class PacketChannel
{
public:
    explicit PacketChannel(Platform *platform) : mPlatform(platform) {}
    virtual ~PacketChannel() = default;
    virtual void open() = 0;
    virtual void disconnect() = 0;
    virtual bool isClient() = 0;
    // Frames and writes one packet: the byte channel's write result.
    virtual int64_t sendPacket(const Packet &packet) = 0;

    void setListener(PacketChannelEventListener *listener) { mListener = listener; }

protected:
    PacketChannelEventListener *mListener = nullptr;
    Platform *mPlatform;
};

} // namespace unifiedprotocol
