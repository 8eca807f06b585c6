#pragma once

#include "CBlockBuffer.h"
#include "ChannelBase.h"

#include <deque>
#include <memory>

// The datagram channel: each datagram is one chunk of the output list, cut into fragments that
// travel as consecutive packets (flag 0x02: more follow). The receiver takes only the id it
// expects and reports a gap (flag 0x01); the sender keeps every packet until it is acknowledged
// and goes back to the oldest on a peer's report or after a timeout. A datagram's chunk returns to
// the output list when its last fragment is acknowledged.
class ChannelUDP : public ChannelBase
{
public:
    static constexpr uint32_t kMaxUnacknowledged = 150;
    static constexpr uint32_t kResendTimeoutMs = 3000;

    ChannelUDP(uint8_t id, CBlockBufferList *input, CBlockBufferList *output);
    ~ChannelUDP() override;

    void clearSentMarks() override;
    bool getNextPacket(char *buffer, uint16_t &size, uint32_t now, uint32_t &newBytes, uint32_t &resentBytes,
                       bool &noSpace) override;
    bool composeAck(char *buffer, uint16_t &size) override;
    void processPacket(const char *packet, uint16_t size) override;
    void resetChannelSpecific() override;
    bool composeNewPacket(char *buffer, uint16_t &size, bool &noSpace) override;

    uint32_t packetsUnacknowledged();
    bool isResending();

private:
    PacketInfo *packetToResend(uint16_t size, uint32_t now, bool &noSpace);
    void processAck(uint16_t ack);
    bool ackInRange(uint16_t ack) const;
    void storeFragment(const PacketHeader &header, const char *payload);

    CBlockBufferList *mpListIn;
    CBlockBufferList *mpListOut;

    uint16_t mvLastIdReceived = 0;
    uint16_t mvNextIdExpected = 1;
    bool mvGapSeen = false;
    char *mvReassemblyChunk = nullptr;
    uint32_t mvReassemblyLength = 0;
    // Set when a datagram outgrew the chunk: its remaining fragments are dropped up to the last one.
    bool mvDiscardingDatagram = false;
    uint16_t mvLastAcknowledged = 0;
    uint16_t mvNextAckExpected = 1;
    bool mvResending = false;
    std::deque<std::unique_ptr<PacketInfo>> mvSent;
    char *mvCurrentChunk = nullptr;
    uint32_t mvCurrentLeft = 0;
    uint32_t mvCurrentOffset = 0;
    uint16_t mvLastIdSent = 0;
};
