#pragma once

#include "CBlockBuffer.h"
#include "ChannelBase.h"

#include <memory>
#include <vector>

// The reliable channel: numbers the bytes its connection writes into the output buffer as packets,
// keeps each until the peer acknowledges it, goes back and resends on a peer's request or after a
// timeout, and writes in-order payloads into the input buffer. At most 150 packets are in flight.
// The buffers belong to the connection.
class ChannelTCP : public ChannelBase
{
public:
    static constexpr uint32_t kMaxInFlight = 150;
    static constexpr uint32_t kResendTimeoutMs = 3000;
    static constexpr uint32_t kResendRequestLifetimeMs = 3250;
    static constexpr uint32_t kAckIntervalMs = 100;

    ChannelTCP(uint8_t id, CBlockCircularBuffer *input, CBlockCircularBuffer *output);
    ~ChannelTCP() override;

    void clearSentMarks() override;
    bool getNextPacket(char *buffer, uint16_t &size, uint32_t now, uint32_t &newBytes, uint32_t &resentBytes,
                       bool &noSpace) override;
    bool composeAck(char *buffer, uint16_t &size) override;
    void processPacket(const char *packet, uint16_t size) override;
    void resetChannelSpecific() override;
    bool composeNewPacket(char *buffer, uint16_t &size, bool &noSpace) override;

    // For tests and statistics.
    uint32_t packetsInFlight();
    uint32_t bytesInFlight();
    bool isResending();
    uint16_t lastPacketId();

private:
    PacketInfo *getPacketToReSend(uint16_t size, uint32_t now, bool &noSpace);
    bool composePacketToResend(PacketInfo *packet, char *buffer, uint16_t &size);
    void enterResendMode();
    void checkAck(const PacketHeader &header, bool fromPureAck);
    void processAckV2(uint16_t ack, bool fromPureAck);
    void writeHeader(char *buffer, uint16_t length, uint16_t packetId, uint8_t flags) const;

    CBlockCircularBuffer *mpCircularBufferIn;
    CBlockCircularBuffer *mpCircularBufferOut;

    uint16_t mvMostRecentPacketReceived = 0;
    uint16_t mvLastAckSent = 0;
    uint32_t mvTimeLastAckSent = 0;
    uint16_t mvNextPacketToReceive = 1;
    uint32_t mvTimeLastAckReceived = 0;
    uint32_t mvResendRequestToSend = 0;
    bool mvResendRequested = false;
    uint32_t mvTimeResendRequest = 0;
    bool mvResending = false;
    bool mvResetActive = false;
    bool mvDropLogged = false;
    uint16_t mvLastAckedId = 0;
    uint16_t mvNextIdToBeAcked = 1;
    std::vector<PacketInfo *> mvInFlight;
    std::vector<PacketInfo *> mvFreePacketInfos;
    std::vector<std::unique_ptr<PacketInfo>> mvRecords;
    uint32_t mvFirstUnackedPosition = 0;
    uint32_t mvBytesInFlight = 0;
    uint16_t mvLastPacketID = 0;
    uint32_t mvNoSpaceCount = 0;
    uint32_t mvResendPacketListCnt = 0;
    bool mvLogNextPacket = false;
    uint32_t mvEmptyPacketCount = 0;
    uint32_t mvLastDuplicateWarning = 0;
    uint32_t mvLastAckInfo = 0;
    bool mvAckInfoLogged = false;
};
