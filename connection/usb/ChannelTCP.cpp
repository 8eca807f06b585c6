#include "ChannelTCP.h"

#include <algorithm>

ChannelTCP::ChannelTCP(uint8_t id, CBlockCircularBuffer *input, CBlockCircularBuffer *output)
    : ChannelBase(id), mpCircularBufferIn(input), mpCircularBufferOut(output)
{
    gfTransportLogWarning("ChannelTCP::ChannelTCP %d\n", id);
    for (uint32_t i = 0; i < kMaxInFlight; ++i) {
        mvRecords.push_back(std::make_unique<PacketInfo>());
        mvFreePacketInfos.push_back(mvRecords.back().get());
    }
    mvInFlight.reserve(kMaxInFlight);
    reset(true);
    gfTransportLogWarning("ChannelTCP::ChannelTCP %d, DONE\n", id);
}

ChannelTCP::~ChannelTCP() = default;

void ChannelTCP::writeHeader(char *buffer, uint16_t length, uint16_t packetId, uint8_t flags) const
{
    PacketHeader{mvID, length, packetId, mvMostRecentPacketReceived, flags}.writeTo(buffer);
}

void ChannelTCP::clearSentMarks()
{
    MutexLocker lock(mpBufferMutex);
    for (PacketInfo *p : mvInFlight)
        p->mvSentMark = false;
}

bool ChannelTCP::composeAck(char *buffer, uint16_t &size)
{
    if (size < QUOLTDATAPACKET_HEADERSIZE)
        return false;
    MutexLocker lock(mpBufferMutex);
    if (!mvConnected || mvResetActive)
        return false;
    uint32_t now = gfGetElapsedMilliseconds();
    if (mvMostRecentPacketReceived == mvLastAckSent && now - mvTimeLastAckSent < kAckIntervalMs)
        return false;
    writeHeader(buffer, 0, 0, static_cast<uint8_t>(mvResendRequestToSend));
    mvResendRequestToSend = 0;
    mvLastAckSent = mvMostRecentPacketReceived;
    mvTimeLastAckSent = now;
    size = QUOLTDATAPACKET_HEADERSIZE;
    return true;
}

bool ChannelTCP::getNextPacket(char *buffer, uint16_t &size, uint32_t now, uint32_t &newBytes,
                               uint32_t &resentBytes, bool &noSpace)
{
    if (size <= QUOLTDATAPACKET_HEADERSIZE) {
        noSpace = true;
        return false;
    }
    MutexLocker lock(mpBufferMutex);
    if (!mvConnected)
        return false;
    PacketInfo *resend = getPacketToReSend(size, now, noSpace);
    if (noSpace)
        return false;
    if (resend) {
        if (!composePacketToResend(resend, buffer, size))
            return false;
        resentBytes += size;
        return true;
    }
    if (mvResending)
        return false;
    if (!composeNewPacket(buffer, size, noSpace))
        return false;
    newBytes += size;
    return true;
}

bool ChannelTCP::composeNewPacket(char *buffer, uint16_t &size, bool &noSpace)
{
    if (size <= QUOLTDATAPACKET_HEADERSIZE) {
        noSpace = true;
        return false;
    }
    MutexLocker lock(mpBufferMutex);
    const uint32_t readable = mpCircularBufferOut->getNumBytesForRead();
    if (readable <= mvBytesInFlight)
        return false;
    const uint32_t unsent = readable - mvBytesInFlight;
    uint16_t payload = static_cast<uint16_t>(std::min<uint32_t>(unsent, size - QUOLTDATAPACKET_HEADERSIZE));
    if (mvLastPacketID == QUOLTDATAPACKET_MAXPACKETID && !mvInFlight.empty()) {
        gfTransportLogError("composeNewPacket: could not compose New packet, mvLastPacketID == "
                            "QUOLTDATAPACKET_MAXPACKETID\n");
        return false;
    }
    if (mvInFlight.size() >= kMaxInFlight)
        return false;
    if (mvFreePacketInfos.empty()) {
        gfTransportLogError(
            "composeNewPacket: could not compose New packet, mvFreePacketInfos.size() == 0 on channel %d!\n",
            mvID);
        return false;
    }
    uint32_t position = mvFirstUnackedPosition + mvBytesInFlight;
    if (!mpCircularBufferOut->peekAt(position, buffer + QUOLTDATAPACKET_HEADERSIZE, payload))
        return false;
    mvLastPacketID = nextPacketId(mvLastPacketID);
    writeHeader(buffer, payload, mvLastPacketID, static_cast<uint8_t>(mvResendRequestToSend));
    mvResendRequestToSend = 0;

    PacketInfo *info = mvFreePacketInfos.back();
    mvFreePacketInfos.pop_back();
    info->init(mvLastPacketID, payload, position);
    info->markSent(gfGetElapsedMilliseconds());
    mvInFlight.push_back(info);
    mvBytesInFlight += payload;
    size = static_cast<uint16_t>(payload + QUOLTDATAPACKET_HEADERSIZE);
    return true;
}

void ChannelTCP::enterResendMode()
{
    mvResending = true;
    sortByWindow(mvInFlight);
    mvResendPacketListCnt = 1;
}

PacketInfo *ChannelTCP::getPacketToReSend(uint16_t size, uint32_t now, bool &noSpace)
{
    if (mvInFlight.empty())
        return nullptr;
    PacketInfo *first = mvInFlight.front();
    if (first->mvSentMark)
        return nullptr;
    if (!mvResending && now - first->mvLastSendTime > kResendTimeoutMs &&
        now - mvTimeLastAckReceived > kResendTimeoutMs) {
        gfTransportLogWarning("getPacketToReSend: timeout on packet %d, RESEND requested on channel %d!\n",
                              first->mvId, mvID);
        enterResendMode();
        first = mvInFlight.front();
        if (first->mvSentMark)
            return nullptr;
    }
    if (first->mvSize + QUOLTDATAPACKET_HEADERSIZE > size) {
        if (++mvNoSpaceCount > 10)
            gfTransportLogWarning(
                "getPacketToReSend: could not get Packet to resend because of available size "
                "problem! Available: %d. Needed: %d. Channel: %d\n",
                size, first->mvSize + QUOLTDATAPACKET_HEADERSIZE, mvID);
        noSpace = true;
        return nullptr;
    }
    mvNoSpaceCount = 0;
    if (!mvResending)
        return nullptr;
    if (mvResendPacketListCnt >= first->mvSendCount) {
        uint16_t limit = mvNextIdToBeAcked;
        for (int i = 0; i < 50; ++i)
            limit = nextPacketId(limit);
        if (static_cast<uint16_t>(limit - first->mvId) <= kMaxInFlight) {
            first->markSent(now);
            mvInFlight.erase(mvInFlight.begin());
            mvInFlight.push_back(first);
            return first;
        }
        sortByWindow(mvInFlight);
        mvResendPacketListCnt = 1;
        return nullptr;
    }
    if (now - first->mvLastSendTime > kResendTimeoutMs) {
        ++mvResendPacketListCnt;
        gfTransportLogWarning("getPacketToReSend: Channel: %d, mvResendPacketListCnt=%u\n", mvID,
                              mvResendPacketListCnt);
    }
    return nullptr;
}

bool ChannelTCP::composePacketToResend(PacketInfo *packet, char *buffer, uint16_t &size)
{
    if (size < packet->mvSize + QUOLTDATAPACKET_HEADERSIZE) {
        gfTransportLogError(
            "composePacketToResend: could not compose Packet to resend because of available size "
            "problem! Available: %d. Needed: %d. Channel: %d\n",
            size, packet->mvSize + QUOLTDATAPACKET_HEADERSIZE, mvID);
        return false;
    }
    writeHeader(buffer, packet->mvSize, packet->mvId, 0);
    if (!mpCircularBufferOut->peekAt(packet->mvPosition, buffer + QUOLTDATAPACKET_HEADERSIZE,
                                     packet->mvSize)) {
        gfTransportLogError(
            "%s - COULD NOT READ %d bytes from CIRCULAR BUFFER!!!",
            "bool __thiscall ChannelTCP::composePacketToResend(class PacketInfo *,char *,unsigned "
            "short &)",
            packet->mvSize);
        return false;
    }
    size = static_cast<uint16_t>(packet->mvSize + QUOLTDATAPACKET_HEADERSIZE);
    return true;
}

void ChannelTCP::processPacket(const char *packet, uint16_t size)
{
    if (size < QUOLTDATAPACKET_HEADERSIZE)
        return;
    const PacketHeader header = PacketHeader::readFrom(packet);
    const uint16_t payloadLength = static_cast<uint16_t>(size - QUOLTDATAPACKET_HEADERSIZE);
    if (header.channel != mvID) {
        gfTransportLogError("ChannelTCP::processPacket: ChannelId (%d) != mvID (%d) !\n", header.channel,
                            mvID);
        return;
    }
    MutexLocker lock(mpBufferMutex);
    if (!mvConnected) {
        gfTransportLogError("ChannelTCP::processPacket: ChannelId (%d) is NOT ACTIVE !\n", header.channel);
        return;
    }
    if (header.packetId == 0) {
        if (header.ackId != 0)
            checkAck(header, true);
        if (payloadLength > 0)
            gfTransportLogWarning("ChannelTCP::processPacket: packet with id 0 (ACK) has payload?!\n");
        return;
    }
    if (mvResetActive) {
        if (mvNextPacketToReceive != 1)
            gfTransportLogError("ChannelTCP::processPacket: mvNextPacketToReceive==%d should be 1 during "
                                "active RESET on channel %d!\n",
                                mvNextPacketToReceive, mvID);
        if (header.packetId != 1) {
            if (!mvDropLogged) {
                gfTransportLogWarning(
                    "ChannelTCP::processPacket: packet with id %d (and following) thrown away "
                    "during active RESET on channel %d!\n",
                    header.packetId, mvID);
                mvDropLogged = true;
            }
            return;
        }
        mvResetActive = false;
        mvDropLogged = false;
    }
    const uint32_t now = gfGetElapsedMilliseconds();
    if (header.packetId != mvNextPacketToReceive) {
        if (mvResendRequested && now - mvTimeResendRequest > kResendRequestLifetimeMs)
            mvResendRequested = false;
        if (mvResendRequestToSend == 0 && !mvResendRequested &&
            static_cast<uint16_t>(mvNextPacketToReceive - header.packetId) > kMaxInFlight) {
            mvTimeResendRequest = now;
            mvResendRequestToSend = 1;
            mvResendRequested = true;
            gfTransportLogWarning(
                "Warning: processPacket received packet %d, expect %d, RESEND requested on channel %d!\n",
                header.packetId, mvNextPacketToReceive, mvID);
            mvLogNextPacket = true;
        }
        return;
    }
    if (payloadLength != header.length) {
        gfTransportLogWarning(
            "Error: ChannelBase::processPacket: payload size does not equal payload size in header");
        return;
    }
    if (header.ackId != 0)
        checkAck(header, false);
    mvResendRequestToSend = 0;
    if (payloadLength == 0) {
        if (mvEmptyPacketCount++ == 0)
            gfTransportLogWarning(
                "ChannelTCP::processPacket: packet with id %d !=0 has NO payload on channel %d, count = %u?!",
                header.packetId, mvID, mvEmptyPacketCount);
    } else {
        mvEmptyPacketCount = 0;
    }
    if (mvLogNextPacket) {
        gfTransportLogWarning("%s - new packet received with ID: %d\n",
                              "void __thiscall ChannelTCP::processPacket(char *,unsigned short)",
                              header.packetId);
        mvLogNextPacket = false;
    }
    if (mpCircularBufferIn->write(packet + QUOLTDATAPACKET_HEADERSIZE, payloadLength)) {
        if (header.packetId != nextPacketId(mvMostRecentPacketReceived))
            gfTransportLogError(
                "ChannelTCP::processPacket: packetID error! packetID=%d, mvMostRecentPacketReceived=%d",
                header.packetId, mvMostRecentPacketReceived);
        mvMostRecentPacketReceived = header.packetId;
        mvNextPacketToReceive = nextPacketId(header.packetId);
        mvResendRequested = false;
        return;
    }
    gfTransportLogWarning("Warning: packet thrown away due to buffer %d overflow: payloadSize:%d "
                          "mpCircularBufferIn->getNumBytesForWrite():%d\n",
                          mvID, payloadLength, mpCircularBufferIn->getNumBytesForWrite());
    if (mvResendRequestToSend == 0 && !mvResendRequested) {
        mvResendRequestToSend = 2;
        mvResendRequested = true;
        mvTimeResendRequest = now;
    }
}

void ChannelTCP::checkAck(const PacketHeader &header, bool fromPureAck)
{
    processAckV2(header.ackId, fromPureAck);
    if (!mvInFlight.empty() && !mvResending && static_cast<int8_t>(header.flags) > 0) {
        const char *reason = header.flags == 1   ? "Packet Lost"
                             : header.flags == 2 ? "Packet Overflow"
                                                 : "Unknown";
        gfTransportLogWarning("CheckAck: RESEND requested by PEER on channel %d because of %s!\n", mvID,
                              reason);
        enterResendMode();
    }
}

void ChannelTCP::processAckV2(uint16_t ack, bool)
{
    if (ack == 0 || mvLastPacketID == 0 || mvInFlight.empty())
        return;
    const uint32_t now = gfGetElapsedMilliseconds();
    if (ack == mvLastAckedId) {
        if (mvInFlight.size() >= 75 || now - mvLastDuplicateWarning >= 5000) {
            gfTransportLogWarning("processAckV2: ACK %d ALREADY received, ACKS in list = %d for channel %d\n",
                                  ack, int(mvInFlight.size()), mvID);
            mvLastDuplicateWarning = now;
        }
        return;
    }
    if (!mvAckInfoLogged || now - mvLastAckInfo >= 5000) {
        gfTransportLogInfo("processAckV2: ACK %d received, ACKS in list = %d for channel %d\n", ack,
                           int(mvInFlight.size()), mvID);
        mvLastAckInfo = now;
        mvAckInfoLogged = true;
    }
    if (ack != mvNextIdToBeAcked && static_cast<uint16_t>(ack - mvNextIdToBeAcked) > kMaxInFlight) {
        gfTransportLogWarning("processAckV2: ACK %d received but expecting = %d for channel %d, not a "
                              "previous packet, realAck = %d!\n",
                              ack, mvNextIdToBeAcked, mvID, mvLastAckedId);
        return;
    }
    bool foundAny = false;
    for (uint16_t id = mvNextIdToBeAcked;; id = nextPacketId(id)) {
        auto it =
            std::find_if(mvInFlight.begin(), mvInFlight.end(), [id](PacketInfo *p) { return p->mvId == id; });
        if (it != mvInFlight.end()) {
            PacketInfo *info = *it;
            mvInFlight.erase(it);
            mpCircularBufferOut->consume(info->mvSize);
            mvBytesInFlight -= info->mvSize;
            mvFirstUnackedPosition = mpCircularBufferOut->getReadPosition();
            info->init(0, 0, 0);
            mvFreePacketInfos.push_back(info);
            foundAny = true;
        } else if (!foundAny) {
            gfTransportLogWarning("processAckV2: ACK %d not found, aAck = %d!", id, ack);
        }
        if (mvInFlight.empty())
            mvResending = false;
        if (id == ack)
            break;
    }
    mvLastAckedId = ack;
    mvNextIdToBeAcked = nextPacketId(ack);
    mvTimeLastAckReceived = now;
}

void ChannelTCP::resetChannelSpecific()
{
    MutexLocker lock(mpBufferMutex);
    gfTransportLogInfo("resetChannelSpecific: RESETTING ON CHANNEL %d\n", mvID);
    mvLastPacketID = 0;
    mvLastAckedId = 0;
    mvNextIdToBeAcked = 1;
    mvResendRequestToSend = 0;
    mvTimeResendRequest = 0;
    mvResending = false;
    mvResendRequested = false;
    mvResetActive = true;
    mvDropLogged = false;
    for (PacketInfo *p : mvInFlight) {
        p->init(0, 0, 0);
        mvFreePacketInfos.push_back(p);
    }
    mvInFlight.clear();
    mpCircularBufferOut->reset();
    mvMostRecentPacketReceived = 0;
    mvLastAckSent = 0;
    mvNextPacketToReceive = 1;
    mvTimeLastAckSent = 0;
    mvTimeLastAckReceived = 0;
    mvNoSpaceCount = 0;
    mvEmptyPacketCount = 0;
    mvFirstUnackedPosition = mpCircularBufferOut->getReadPosition();
    mvBytesInFlight = 0;
    gfTransportLogWarning("resetChannelSpecific: RESET DONE ON CHANNEL %d!!!\n", mvID);
}

uint32_t ChannelTCP::packetsInFlight()
{
    MutexLocker lock(mpBufferMutex);
    return static_cast<uint32_t>(mvInFlight.size());
}

uint32_t ChannelTCP::bytesInFlight()
{
    MutexLocker lock(mpBufferMutex);
    return mvBytesInFlight;
}

bool ChannelTCP::isResending()
{
    MutexLocker lock(mpBufferMutex);
    return mvResending;
}

uint16_t ChannelTCP::lastPacketId()
{
    MutexLocker lock(mpBufferMutex);
    return mvLastPacketID;
}
