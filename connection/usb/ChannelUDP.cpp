#include "ChannelUDP.h"

#include <algorithm>
#include <cstring>

ChannelUDP::ChannelUDP(uint8_t id, CBlockBufferList *input, CBlockBufferList *output)
    : ChannelBase(id), mpListIn(input), mpListOut(output)
{
    reset(true);
}

ChannelUDP::~ChannelUDP() = default;

void ChannelUDP::clearSentMarks()
{
    MutexLocker lock(mpBufferMutex);
    for (auto &p : mvSent)
        p->mvSentMark = false;
}

bool ChannelUDP::composeAck(char *buffer, uint16_t &size)
{
    if (size < QUOLTDATAPACKET_HEADERSIZE)
        return false;
    MutexLocker lock(mpBufferMutex);
    PacketHeader{mvID, 0, 0, mvLastIdReceived, static_cast<uint8_t>(mvGapSeen ? 0x01 : 0)}.writeTo(buffer);
    mvGapSeen = false;
    size = QUOLTDATAPACKET_HEADERSIZE;
    return true;
}

PacketInfo *ChannelUDP::packetToResend(uint16_t size, uint32_t now, bool &noSpace)
{
    if (mvSent.empty())
        return nullptr;
    PacketInfo *first = mvSent.front().get();
    if (first->mvSentMark)
        return nullptr;
    if (first->mvSize + QUOLTDATAPACKET_HEADERSIZE > size) {
        noSpace = true;
        return nullptr;
    }
    if (!mvResending && now - first->mvLastSendTime <= kResendTimeoutMs)
        return nullptr;
    first->markSent(now);
    mvSent.push_back(std::move(mvSent.front()));
    mvSent.pop_front();
    return first;
}

bool ChannelUDP::getNextPacket(char *buffer, uint16_t &size, uint32_t now, uint32_t &newBytes,
                               uint32_t &resentBytes, bool &noSpace)
{
    if (size < QUOLTDATAPACKET_HEADERSIZE)
        return false;
    MutexLocker lock(mpBufferMutex);
    if (!mvConnected)
        return false;
    if (PacketInfo *p = packetToResend(size, now, noSpace)) {
        uint8_t flags = static_cast<uint8_t>((p->mvLastFragment ? 0 : 0x02) | (mvGapSeen ? 0x01 : 0));
        PacketHeader{mvID, p->mvSize, p->mvId, 0, flags}.writeTo(buffer);
        mvGapSeen = false;
        memcpy(buffer + QUOLTDATAPACKET_HEADERSIZE, p->mvChunk + p->mvPosition, p->mvSize);
        size = static_cast<uint16_t>(p->mvSize + QUOLTDATAPACKET_HEADERSIZE);
        resentBytes += size;
        return true;
    }
    if (noSpace || mvResending)
        return false;
    if (!composeNewPacket(buffer, size, noSpace))
        return false;
    newBytes += size;
    return true;
}

bool ChannelUDP::composeNewPacket(char *buffer, uint16_t &size, bool &noSpace)
{
    if (size <= QUOLTDATAPACKET_HEADERSIZE) {
        noSpace = true;
        return false;
    }
    MutexLocker lock(mpBufferMutex);
    if ((mvLastIdSent == QUOLTDATAPACKET_MAXPACKETID && !mvSent.empty()) ||
        mvSent.size() >= kMaxUnacknowledged)
        return false;
    if (!mvCurrentChunk) {
        uint32_t length = 0;
        if (!mpListOut->getReadChunk(&mvCurrentChunk, &length)) {
            mvCurrentChunk = nullptr;
            mvCurrentLeft = mvCurrentOffset = 0;
            return false;
        }
        mvCurrentLeft = length;
        mvCurrentOffset = 0;
    }
    char *chunk = mvCurrentChunk;
    const uint32_t offset = mvCurrentOffset;
    const uint16_t fragment =
        static_cast<uint16_t>(std::min<uint32_t>(mvCurrentLeft, size - QUOLTDATAPACKET_HEADERSIZE));
    mvCurrentLeft -= fragment;
    mvCurrentOffset += fragment;
    const bool last = mvCurrentLeft == 0;
    if (last)
        mvCurrentChunk = nullptr;

    mvLastIdSent = nextPacketId(mvLastIdSent);
    uint8_t flags = static_cast<uint8_t>((last ? 0 : 0x02) | (mvGapSeen ? 0x01 : 0));
    PacketHeader{mvID, fragment, mvLastIdSent, mvLastIdReceived, flags}.writeTo(buffer);
    mvGapSeen = false;
    memcpy(buffer + QUOLTDATAPACKET_HEADERSIZE, chunk + offset, fragment);

    auto info = std::make_unique<PacketInfo>();
    info->init(mvLastIdSent, fragment, offset, chunk, last);
    info->markSent(gfGetElapsedMilliseconds());
    mvSent.push_back(std::move(info));
    size = static_cast<uint16_t>(fragment + QUOLTDATAPACKET_HEADERSIZE);
    return true;
}

bool ChannelUDP::ackInRange(uint16_t ack) const
{
    if (mvLastIdSent == 0 || ack == 0)
        return false;
    // Distances along the id cycle 1 .. 0xFFFF, which skips 0.
    auto distance = [](uint16_t from, uint16_t to) {
        return (uint32_t(to) + QUOLTDATAPACKET_MAXPACKETID - from) % QUOLTDATAPACKET_MAXPACKETID;
    };
    return distance(mvNextAckExpected, ack) <= distance(mvNextAckExpected, mvLastIdSent) &&
           distance(mvNextAckExpected, mvLastIdSent) < QUOLTDATAPACKET_MAXPACKETID - 1;
}

void ChannelUDP::processAck(uint16_t ack)
{
    if (!ackInRange(ack))
        return;
    for (uint16_t id = mvNextAckExpected;; id = nextPacketId(id)) {
        while (!mvSent.empty()) {
            auto it =
                std::find_if(mvSent.begin(), mvSent.end(), [id](const auto &p) { return p->mvId == id; });
            if (it == mvSent.end())
                break;
            if ((*it)->mvLastFragment)
                mpListOut->releaseReadChunk((*it)->mvChunk);
            mvSent.erase(it);
        }
        if (id == ack)
            break;
    }
    mvLastAcknowledged = ack;
    mvNextAckExpected = nextPacketId(ack);
    if (mvSent.empty())
        mvResending = false;
}

void ChannelUDP::processPacket(const char *packet, uint16_t size)
{
    if (size < QUOLTDATAPACKET_HEADERSIZE)
        return;
    MutexLocker lock(mpBufferMutex);
    if (!mvConnected)
        return;
    const PacketHeader header = PacketHeader::readFrom(packet);
    if (header.ackId != 0) {
        processAck(header.ackId);
        if (!mvSent.empty() && !mvResending && header.flags != 0) {
            mvResending = true;
            // Go back: the packet the peer expects next goes first.
            for (size_t i = 0; i < mvSent.size() && mvSent.front()->mvId != mvNextAckExpected; ++i) {
                mvSent.push_back(std::move(mvSent.front()));
                mvSent.pop_front();
            }
        }
    }
    if (size == QUOLTDATAPACKET_HEADERSIZE)
        return;
    if (header.packetId != mvNextIdExpected) {
        if (header.packetId > mvNextIdExpected && mvNextIdExpected != 1)
            mvGapSeen = true;
        return;
    }
    if (size - QUOLTDATAPACKET_HEADERSIZE != header.length) {
        gfTransportLogInfo(
            "Error: ChannelBase::processPacket: payload size does not equal payload size in header");
        return;
    }
    mvGapSeen = false;
    storeFragment(header, packet + QUOLTDATAPACKET_HEADERSIZE);
}

void ChannelUDP::storeFragment(const PacketHeader &header, const char *payload)
{
    if (!mvReassemblyChunk) {
        uint32_t chunkSize = 0;
        for (int attempt = 0; attempt < 3 && !mvReassemblyChunk; ++attempt)
            mpListIn->getWriteChunk(&mvReassemblyChunk, &chunkSize);
        if (!mvReassemblyChunk) {
            gfTransportLogWarning("Warning: packet thrown away due to buffer %d overflow: payloadSize:%d "
                                  "mpCircularBufferIn->getNumBytesForWrite():%d\n",
                                  mvID, header.length, mpListIn->getNumBytesForWrite());
            return;
        }
        mvReassemblyLength = 0;
    }
    const bool more = header.flags & 0x02;
    if (!mvDiscardingDatagram && mvReassemblyLength + header.length > mpListIn->chunkSize()) {
        gfTransportLogWarning("ChannelUDP::processPacket: datagram exceeds %u bytes on channel %d, dropped\n",
                              mpListIn->chunkSize(), mvID);
        mvDiscardingDatagram = true;
    }
    if (mvDiscardingDatagram) {
        mvReassemblyLength = 0;
        mvDiscardingDatagram = more;
    } else {
        memcpy(mvReassemblyChunk + mvReassemblyLength, payload, header.length);
        mvReassemblyLength += header.length;
        if (!more) {
            mpListIn->commitWriteChunk(mvReassemblyChunk, mvReassemblyLength);
            mvReassemblyChunk = nullptr;
            mvReassemblyLength = 0;
        }
    }
    mvLastIdReceived = header.packetId;
    mvNextIdExpected = nextPacketId(header.packetId);
}

void ChannelUDP::resetChannelSpecific()
{
    MutexLocker lock(mpBufferMutex);
    mvLastIdSent = 0;
    mvLastAcknowledged = 0;
    mvNextAckExpected = 1;
    mvResending = false;
    mvGapSeen = false;
    mvLastIdReceived = 0;
    mvNextIdExpected = 1;
    // The chunk being reassembled stays ours and is reused; only its bytes are lost.
    mvReassemblyLength = 0;
    mvDiscardingDatagram = false;
    mpListOut->reset();
    mvCurrentChunk = nullptr;
    mvCurrentLeft = mvCurrentOffset = 0;
    mvSent.clear();
}

uint32_t ChannelUDP::packetsUnacknowledged()
{
    MutexLocker lock(mpBufferMutex);
    return static_cast<uint32_t>(mvSent.size());
}

bool ChannelUDP::isResending()
{
    MutexLocker lock(mpBufferMutex);
    return mvResending;
}
