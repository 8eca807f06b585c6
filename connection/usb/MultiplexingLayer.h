#pragma once

#include "CBlockBuffer.h"
#include "ChannelBase.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

// Cuts the traffic of one pair of report streams into channels. Outgoing report payloads are
// filled with packets taken from the channels in turn; incoming payloads are split into packets and
// handed to their channels. Channel 1 is the Button's control connection.
//
// processPackets runs in the link's input thread, composeReportPayload in its report thread; adding,
// removing and resetting take mvMutexIn, then mvMutexOut, and so exclude both.
class MultiplexingLayer
{
public:
    static constexpr uint16_t kAckReserve = 64;
    // The smallest payload worth composing: the acknowledgement reserve and one 9-byte packet.
    static constexpr uint16_t kMinimumPayload = kAckReserve + QUOLTDATAPACKET_HEADERSIZE + 1;

    MultiplexingLayer();
    ~MultiplexingLayer();

    // Reliable channel over two byte rings. Refuses id 0; an existing id is reset as connected and
    // refused (its buffers stay). The buffers are not owned.
    bool addChannel(uint8_t id, CBlockCircularBuffer *input, CBlockCircularBuffer *output, uint8_t quota);
    // Datagram channel over two chunk lists; same rules.
    bool addChannelUDP(uint8_t id, CBlockBufferList *input, CBlockBufferList *output, uint8_t quota);
    bool removeChannel(uint8_t id);
    // The control channel is always reset as connected. Answers whether the channel exists.
    bool resetChannel(uint8_t id, bool connected);
    // Channel 1 connected, every other channel not connected.
    void resetAllChannels();

    // Delivers the packets of one received report payload; true when every packet found its channel.
    bool processPackets(const char *payload, uint16_t size);
    // Fills one outgoing report payload (zero-filled to size), waiting up to timeout ms for channel
    // data. Answers whether anything (a packet or an acknowledgement) was placed.
    bool composeReportPayload(char *buffer, uint16_t size, uint16_t timeout, uint32_t &newBytes,
                              uint32_t &resentBytes);

    // The client's entry points take the channel id minus one; index 0 is the control channel.
    bool addChannelForIndex(uint8_t index, CBlockCircularBuffer *input, CBlockCircularBuffer *output,
                            uint8_t quota);
    bool addChannelUDPForIndex(uint8_t index, CBlockBufferList *input, CBlockBufferList *output,
                               uint8_t quota);
    bool removeChannelForIndex(uint8_t index);
    bool resetChannelForIndex(uint8_t index, bool connected);

    size_t channelCount();
    ChannelBase *channel(uint8_t id);

    struct Statistics
    {
        uint32_t bytesReceived = 0;
        uint32_t bytesPlaced = 0;
        uint32_t zeroFill = 0;
        uint32_t newBytes = 0;
        uint32_t resentBytes = 0;
    };
    Statistics statistics();

private:
    // The body of addChannel and addChannelUDP: refuses id 0 (naming the caller) and an id in use
    // (which resets that channel), otherwise adds the channel make builds, under both locks.
    bool addChannelMade(uint8_t id, const char *caller, uint8_t quota,
                        const std::function<std::unique_ptr<ChannelBase>()> &make);
    void restartRoundRobin();
    bool roundRobin(char *buffer, uint16_t &size, uint32_t now, uint32_t &newBytes, uint32_t &resentBytes);
    void advanceTurn();
    uint16_t composeAcks(char *buffer, uint16_t room, bool dataPlaced);

    std::map<uint8_t, std::unique_ptr<ChannelBase>> mvChannels;
    size_t mvChannelCount = 0;
    uint8_t mvTurn = 0;
    uint32_t mvTakenInTurn = 0;
    uint32_t mvLastComposition = 0;
    Statistics mvStatistics;
    Mutex mvMutexIn{"MultiplexingLayer::mvMutexIn"};
    Mutex mvMutexOut{"MultiplexingLayer::mvMutexOut"};
};
