#include "MultiplexingLayer.h"

#include "ChannelTCP.h"
#include "ChannelUDP.h"

#include <cstring>

MultiplexingLayer::MultiplexingLayer() = default;

MultiplexingLayer::~MultiplexingLayer()
{
    MutexLocker in(mvMutexIn);
    MutexLocker out(mvMutexOut);
    mvChannels.clear();
}

bool MultiplexingLayer::addChannelMade(uint8_t id, const char *caller, uint8_t quota,
                                       const std::function<std::unique_ptr<ChannelBase>()> &make)
{
    if (id == 0) {
        gfTransportLogError("%s - %d is not an authorized channel ID\n", caller, id);
        return false;
    }
    MutexLocker in(mvMutexIn);
    MutexLocker out(mvMutexOut);
    auto it = mvChannels.find(id);
    if (it != mvChannels.end()) {
        gfTransportLogError("MultiplexingLayer::addChannel - channel %d already exist\n", id);
        it->second->reset(true);
        restartRoundRobin();
        return false;
    }
    std::unique_ptr<ChannelBase> channel = make();
    channel->setQuota(quota);
    mvChannels[id] = std::move(channel);
    mvChannelCount = mvChannels.size();
    restartRoundRobin();
    return true;
}

bool MultiplexingLayer::addChannel(uint8_t id, CBlockCircularBuffer *input, CBlockCircularBuffer *output,
                                   uint8_t quota)
{
    return addChannelMade(
        id,
        "bool __thiscall MultiplexingLayer::addChannel(unsigned char,class CBlockCircularBuffer "
        "*,class CBlockCircularBuffer *,unsigned char)",
        quota, [&] { return std::make_unique<ChannelTCP>(id, input, output); });
}

bool MultiplexingLayer::addChannelUDP(uint8_t id, CBlockBufferList *input, CBlockBufferList *output,
                                      uint8_t quota)
{
    return addChannelMade(
        id,
        "bool __thiscall MultiplexingLayer::addChannelUDP(unsigned char,class CBlockBufferList "
        "*,class CBlockBufferList *,unsigned char)",
        quota, [&] { return std::make_unique<ChannelUDP>(id, input, output); });
}

bool MultiplexingLayer::removeChannel(uint8_t id)
{
    MutexLocker in(mvMutexIn);
    MutexLocker out(mvMutexOut);
    bool removed = mvChannels.erase(id) > 0;
    mvChannelCount = mvChannels.size();
    restartRoundRobin();
    return removed;
}

bool MultiplexingLayer::resetChannel(uint8_t id, bool connected)
{
    MutexLocker in(mvMutexIn);
    MutexLocker out(mvMutexOut);
    auto it = mvChannels.find(id);
    if (it == mvChannels.end())
        return false;
    if (id == 1 && !connected) {
        gfTransportLogError("%s - do not reset channel %d aChannelID with connectionstate==false!\n",
                            "bool __thiscall MultiplexingLayer::resetChannel(unsigned char,bool)", id);
        connected = true;
    }
    it->second->reset(connected);
    return true;
}

void MultiplexingLayer::resetAllChannels()
{
    MutexLocker in(mvMutexIn);
    MutexLocker out(mvMutexOut);
    for (auto &entry : mvChannels)
        entry.second->reset(entry.first == 1);
}

bool MultiplexingLayer::addChannelForIndex(uint8_t index, CBlockCircularBuffer *input,
                                           CBlockCircularBuffer *output, uint8_t quota)
{
    return addChannel(static_cast<uint8_t>(index + 1), input, output, quota);
}

bool MultiplexingLayer::addChannelUDPForIndex(uint8_t index, CBlockBufferList *input,
                                              CBlockBufferList *output, uint8_t quota)
{
    return addChannelUDP(static_cast<uint8_t>(index + 1), input, output, quota);
}

bool MultiplexingLayer::removeChannelForIndex(uint8_t index)
{
    return removeChannel(static_cast<uint8_t>(index + 1));
}

bool MultiplexingLayer::resetChannelForIndex(uint8_t index, bool connected)
{
    return resetChannel(static_cast<uint8_t>(index + 1), connected);
}

size_t MultiplexingLayer::channelCount()
{
    MutexLocker in(mvMutexIn);
    return mvChannels.size();
}

ChannelBase *MultiplexingLayer::channel(uint8_t id)
{
    MutexLocker in(mvMutexIn);
    auto it = mvChannels.find(id);
    return it == mvChannels.end() ? nullptr : it->second.get();
}

MultiplexingLayer::Statistics MultiplexingLayer::statistics()
{
    MutexLocker in(mvMutexIn);
    MutexLocker out(mvMutexOut);
    return mvStatistics;
}

void MultiplexingLayer::restartRoundRobin()
{
    mvTurn = mvChannels.empty() ? 0 : mvChannels.begin()->first;
    mvTakenInTurn = 0;
}

bool MultiplexingLayer::processPackets(const char *payload, uint16_t size)
{
    MutexLocker in(mvMutexIn);
    if (mvChannels.empty())
        return false;
    if (size < QUOLTDATAPACKET_HEADERSIZE) {
        gfTransportLogError(
            "MultiplexingLayer::processPackets, cannot handle size < QUOLTDATAPACKET_HEADERSIZE.\n");
        return false;
    }
    if (size > QUOLTDATAPACKET_MAXSIZE) {
        gfTransportLogError(
            "MultiplexingLayer::processPackets, cannot handle size > QUOLTDATAPACKET_MAXSIZE.\n");
        return false;
    }
    bool allDelivered = true;
    uint32_t processed = 0;
    while (processed < size && payload[processed] != 0) {
        const uint32_t remaining = size - processed;
        // A header that does not fit is treated like a packet that does not fit.
        const uint32_t total =
            remaining < QUOLTDATAPACKET_HEADERSIZE
                ? QUOLTDATAPACKET_HEADERSIZE
                : gfGetBigEndian16(payload + processed + 1) + uint32_t(QUOLTDATAPACKET_HEADERSIZE);
        const uint8_t id = static_cast<uint8_t>(payload[processed]);
        if (total > remaining) {
            gfTransportLogError(
                "MultiplexingLayer::processPackets, cannot handle totalSizeOfPacket (%d) > (aSize (%d) - "
                "bytesProcessed (%d)) on channel %d.\n",
                int(total), int(size), int(processed), id);
            return false;
        }
        mvStatistics.bytesReceived += total - QUOLTDATAPACKET_HEADERSIZE;
        auto it = mvChannels.find(id);
        if (it == mvChannels.end())
            allDelivered = false;
        else
            it->second->processPacket(payload + processed, static_cast<uint16_t>(total));
        processed += total;
    }
    return allDelivered;
}

void MultiplexingLayer::advanceTurn()
{
    auto next = mvChannels.upper_bound(mvTurn);
    mvTurn = next == mvChannels.end() ? mvChannels.begin()->first : next->first;
    mvTakenInTurn = 0;
}

bool MultiplexingLayer::roundRobin(char *buffer, uint16_t &size, uint32_t now, uint32_t &newBytes,
                                   uint32_t &resentBytes)
{
    if (mvChannels.empty())
        return false;
    if (mvChannels.find(mvTurn) == mvChannels.end())
        restartRoundRobin();
    for (size_t step = 0; step < mvChannels.size() + 1; ++step) {
        ChannelBase *channel = mvChannels[mvTurn].get();
        if (mvTakenInTurn < channel->getQuota()) {
            uint16_t offered = size;
            bool noSpace = false;
            if (channel->getNextPacket(buffer, offered, now, newBytes, resentBytes, noSpace)) {
                ++mvTakenInTurn;
                size = offered;
                return true;
            }
            if (noSpace)
                return false;
        }
        advanceTurn();
    }
    return false;
}

uint16_t MultiplexingLayer::composeAcks(char *buffer, uint16_t room, bool dataPlaced)
{
    uint16_t placed = 0;
    auto offer = [&](ChannelBase *channel) {
        uint16_t size = static_cast<uint16_t>(room - placed);
        if (channel->composeAck(buffer + placed, size))
            placed = static_cast<uint16_t>(placed + size);
    };
    if (!dataPlaced) {
        for (auto &entry : mvChannels)
            offer(entry.second.get());
        return placed;
    }
    // The channel under the turn acknowledges in its own packets; the others follow it in id order.
    auto start = mvChannels.upper_bound(mvTurn);
    for (auto it = start; it != mvChannels.end(); ++it)
        offer(it->second.get());
    for (auto it = mvChannels.begin(); it != mvChannels.end() && it->first < mvTurn; ++it)
        offer(it->second.get());
    return placed;
}

bool MultiplexingLayer::composeReportPayload(char *buffer, uint16_t size, uint16_t timeout,
                                             uint32_t &newBytes, uint32_t &resentBytes)
{
    if (size < kMinimumPayload) {
        gfTransportLogError("MultiplexingLayer::composeReportPayload, cannot handle size %d < %d.\n", size,
                            kMinimumPayload);
        return false;
    }
    MutexLocker out(mvMutexOut);
    if (mvChannels.empty())
        return false;
    for (auto &entry : mvChannels)
        entry.second->clearSentMarks();

    uint16_t room = static_cast<uint16_t>(size - kAckReserve);
    uint16_t placed = 0;
    uint32_t newBefore = newBytes, resentBefore = resentBytes;
    const uint32_t start = gfGetElapsedMilliseconds();
    for (;;) {
        while (room > 0 && !mvChannels.empty()) {
            uint16_t offered = room < QUOLTDATAPACKET_MAXSIZE ? room : uint16_t(QUOLTDATAPACKET_MAXSIZE);
            if (!roundRobin(buffer + placed, offered, gfGetElapsedMilliseconds(), newBytes, resentBytes))
                break;
            placed = static_cast<uint16_t>(placed + offered);
            room = static_cast<uint16_t>(room - offered);
        }
        if (placed > 0 || timeout == 0 || gfGetElapsedMilliseconds() - start >= uint32_t(timeout) + 1)
            break;
        mvMutexOut.unlock();
        gfTransportSleep(1);
        mvMutexOut.lock();
    }
    mvLastComposition = gfGetElapsedMilliseconds();
    room = static_cast<uint16_t>(room + kAckReserve);
    uint16_t acks = mvChannels.empty() ? 0 : composeAcks(buffer + placed, room, placed > 0);
    const uint16_t used = static_cast<uint16_t>(placed + acks);

    mvStatistics.bytesPlaced += used;
    mvStatistics.zeroFill += size - used;
    mvStatistics.newBytes += newBytes - newBefore;
    mvStatistics.resentBytes += resentBytes - resentBefore;
    memset(buffer + used, 0, size - used);
    return used > 0;
}
