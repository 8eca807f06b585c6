/*
 * Carries numbered, acknowledged packets for several channels inside fixed-length reports.
 * receiveReport() checks a report and passes each packet to its channel, and composeReport() fills
 * the next report with data first and then with acknowledgements. A Stream delivers bytes in order
 * and holds early packets, while a Datagram takes only the next id and rebuilds whole messages
 * from fragments. Both keep sent packets in flight until they are acknowledged and step back to
 * resend them. The public methods of the link that touch channels hold mLock; the channel types
 * and private helpers rely on that.
 */
#include "ButtonLink.h"

#include <algorithm>

namespace buttonemu {

namespace {

constexpr size_t kHeader = 8;
// Includes the header, so a payload has at most 4088 bytes and its size fits the 16-bit length
// field.
constexpr size_t kMaxPacket = 4096;
// Limits the unacknowledged packets of a channel, and also how far ahead of the expected id a
// stream accepts a packet.
constexpr size_t kWindow = 150;
constexpr auto kGoBackAfter = std::chrono::milliseconds(300);
constexpr auto kRequestEvery = std::chrono::milliseconds(200);
constexpr auto kAckEvery = std::chrono::milliseconds(50);
constexpr auto kGapPatience = std::chrono::milliseconds(5);

// Reducing after each byte keeps the sum below 2^32-1, so 0xFFFFFFFF is never returned. Zero bytes
// add nothing, so the filling at the end of a report does not change the result.
uint32_t sum32(const uint8_t *bytes, size_t count)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum = (sum + bytes[i]) % 0xFFFFFFFFull;
    return static_cast<uint32_t>(sum);
}

uint16_t read16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

void write16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

// Ids live on a cycle of 65535 values, 1 .. 65535.
uint16_t idAfter(uint16_t id)
{
    // 65535 is followed by 1, because 65535 % 65535 + 1 is 1. Id 0 also leads to 1, which lets a
    // fresh lastId of 0 produce the first id.
    return static_cast<uint16_t>(id % 65535 + 1);
}
// Steps forward from one id to the other around the cycle: from 65535 to 1 is 1 step, but from 5
// back to 4 is 65534. An old id therefore shows up as a very large distance.
uint32_t idDistance(uint16_t from, uint16_t to)
{
    return (uint32_t(to) + 65535 - from) % 65535;
}

// Writes header and payload at position at and moves at behind them. The caller must have checked
// that both fit, since the vector is not grown.
void putPacket(std::vector<uint8_t> &out, size_t &at, uint8_t channel, uint16_t id, uint16_t ack,
               uint8_t flags, const std::string &payload)
{
    uint8_t *p = out.data() + at;
    p[0] = channel;
    write16(p + 1, static_cast<uint16_t>(payload.size()));
    write16(p + 3, id);
    write16(p + 5, ack);
    p[7] = flags;
    std::copy(payload.begin(), payload.end(), p + kHeader);
    at += kHeader + payload.size();
}

} // namespace

// Sending moves bytes from pending into flight, where each packet keeps its id and its size until
// acknowledged. Receiving moves payloads into received, directly or by way of early. After a reset
// or reopening both directions start again at id 1.
struct ButtonLink::Stream
{
    struct Sent
    {
        uint16_t id;
        std::string data;
    };
    uint8_t channel;
    size_t capacity;
    std::string pending;
    std::deque<Sent> flight;
    // Index in flight of the next packet to send. Equal to flight.size() when everything there has
    // gone out; set to 0 to send it all again.
    size_t cursor = 0;
    uint16_t lastId = 0;
    Clock::time_point lastProgress = Clock::now();
    uint16_t expect = 1;
    // Last id delivered in order, sent as the acknowledgement in each outgoing packet. 0 means
    // that nothing has arrived yet.
    uint16_t inOrder = 0;
    std::string received;
    std::map<uint16_t, std::string> early;
    // The zero time point means that no gap is being timed.
    Clock::time_point gapSince{};
    uint8_t request = 0;
    Clock::time_point lastRequest{};
    bool ackDue = false;
    Clock::time_point lastAck{};

    Stream(uint8_t c, size_t cap) : channel(c), capacity(cap) {}

    void onAck(uint16_t ack, uint8_t flags)
    {
        if (ack != 0 && !flight.empty()) {
            // An acknowledgement covers all packets up to its id. With ids 10 to 14 in flight, ack
            // 12 covers 3, leaving 13 and 14 and moving a cursor of 5 to 2. A stale ack 9 gives
            // 65535, more than the flight holds, and is ignored.
            uint32_t covered = idDistance(flight.front().id, ack) + 1;
            if (covered <= flight.size()) {
                flight.erase(flight.begin(), flight.begin() + covered);
                cursor = cursor > covered ? cursor - covered : 0;
                lastProgress = Clock::now();
            }
        }
        // Handled after the acknowledgement, so resending starts at the first packet the client
        // still lacks.
        if ((flags & 0x03) && !flight.empty()) {
            cursor = 0;
            lastProgress = Clock::now();
        }
    }

    // In-order bytes are delivered; packets that arrive early wait for the gap to fill, so a
    // reordered report costs nothing and a lost one only its own resend.
    void onData(uint16_t id, const uint8_t *payload, size_t length)
    {
        const uint32_t ahead = idDistance(expect, id);
        if (ahead == 0) {
            // The packet is dropped and expect stays put, so the same id has to come again. The
            // request tells the client that it overflowed.
            if (received.size() + length > capacity) {
                request = 2;
                return;
            }
            received.append(reinterpret_cast<const char *>(payload), length);
            inOrder = id;
            expect = idAfter(id);
            ackDue = true;
            // Takes up waiting packets that now follow on. If 5 was expected while 6 and 7 waited,
            // the arrival of 5 delivers all three and leaves expect at 8 and inOrder at 7.
            for (auto it = early.find(expect);
                 it != early.end() && received.size() + it->second.size() <= capacity;
                 it = early.find(expect)) {
                received += it->second;
                inOrder = expect;
                expect = idAfter(expect);
                early.erase(it);
            }
            // While early packets remain, the old start time is kept, so a further gap gets no new
            // period of patience.
            if (early.empty())
                gapSince = Clock::time_point{};
        } else if (ahead <= kWindow) {
            // A second copy of a waiting id changes nothing, as emplace keeps the first.
            early.emplace(id, std::string(reinterpret_cast<const char *>(payload), length));
            if (gapSince == Clock::time_point{})
                gapSince = Clock::now();
        } else {
            // An id already delivered, or one beyond the window, is dropped. With 10 expected, id
            // 8 lies 65533 steps ahead. Acknowledging again tells the client where this side
            // stands.
            ackDue = true;
        }
    }

    // Asks for a resend once a gap has outlived a reordering, and again every kRequestEvery.
    void checkGap()
    {
        auto now = Clock::now();
        if (gapSince != Clock::time_point{} && now - gapSince >= kGapPatience &&
            now - lastRequest > kRequestEvery) {
            request = 1;
            lastRequest = now;
        }
    }

    // One packet into the report, or nothing.
    bool nextPacket(std::vector<uint8_t> &out, size_t &at, size_t room)
    {
        if (room <= kHeader)
            return false;
        // Without progress for 300 ms, everything in flight is sent again from the front. A cursor
        // of 0 already points there and needs no step back.
        if (!flight.empty() && cursor > 0 && Clock::now() - lastProgress > kGoBackAfter) {
            cursor = 0;
            lastProgress = Clock::now();
        }
        // A new packet is cut only when nothing in flight waits to be sent, which keeps ids in
        // order. A full window holds pending back until an acknowledgement frees a place.
        if (cursor == flight.size()) {
            if (pending.empty() || flight.size() >= kWindow)
                return false;
            // With room 20 and 100 bytes pending, the packet takes 12 bytes and 88 stay behind.
            size_t take = std::min({pending.size(), room - kHeader, kMaxPacket - kHeader});
            lastId = idAfter(lastId);
            flight.push_back({lastId, pending.substr(0, take)});
            pending.erase(0, take);
        }
        const Sent &packet = flight[cursor];
        // Only a resent packet can be too big here, having been cut for a larger room. It is not
        // split again, because its id stands for exactly these bytes; the cursor stays on it for a
        // later report.
        if (packet.data.size() + kHeader > room)
            return false;
        // Data carries the acknowledgement and any resend request along, so neither needs a packet
        // of its own afterwards.
        putPacket(out, at, channel, packet.id, inOrder, request, packet.data);
        request = 0;
        ackDue = false;
        lastAck = Clock::now();
        ++cursor;
        return true;
    }

    bool ack(std::vector<uint8_t> &out, size_t &at, size_t room)
    {
        // Runs before the test below, because a request raised here is itself a reason to send.
        // Even with nothing new, a stream repeats its acknowledgement every 50 ms, which makes up
        // for a lost one.
        checkGap();
        if (room < kHeader || !(ackDue || request || Clock::now() - lastAck >= kAckEvery))
            return false;
        putPacket(out, at, channel, 0, inOrder, request, std::string());
        request = 0;
        ackDue = false;
        lastAck = Clock::now();
        return true;
    }
};

// Sends queued messages as numbered fragments and joins received ones in assembling until the last
// arrives. Unlike a Stream it stores no early packets, so one lost fragment means that all after
// it must be sent again.
struct ButtonLink::Datagram
{
    struct Fragment
    {
        uint16_t id;
        std::string data;
        bool more;
    };
    uint8_t channel;
    size_t limit;
    std::deque<std::string> queue;
    // Bytes of queue.front() already cut into fragments.
    size_t headOffset = 0;
    std::deque<Fragment> flight;
    size_t cursor = 0;
    uint16_t lastId = 0;
    Clock::time_point lastProgress = Clock::now();
    uint16_t expect = 1;
    uint16_t inOrder = 0;
    std::string assembling;
    std::deque<std::string> delivered;
    bool gap = false;
    bool ackDue = false;

    Datagram(uint8_t c, size_t l) : channel(c), limit(l) {}

    void onAck(uint16_t ack, uint8_t flags)
    {
        if (ack != 0 && !flight.empty()) {
            uint32_t covered = idDistance(flight.front().id, ack) + 1;
            if (covered <= flight.size()) {
                flight.erase(flight.begin(), flight.begin() + covered);
                cursor = cursor > covered ? cursor - covered : 0;
                lastProgress = Clock::now();
            }
        }
        // Only bit 0 asks for a resend here; bit 1 marks a fragment that has more to follow.
        if ((flags & 0x01) && !flight.empty()) {
            cursor = 0;
            lastProgress = Clock::now();
        }
    }

    void onData(uint16_t id, uint8_t flags, const uint8_t *payload, size_t length)
    {
        // Any id but the expected one is dropped, and the next outgoing packet reports the gap.
        if (id != expect) {
            gap = true;
            return;
        }
        assembling.append(reinterpret_cast<const char *>(payload), length);
        // The last fragment completes the message. When limit messages already wait to be read,
        // the new one is discarded but still acknowledged, so it will not be sent again.
        if (!(flags & 0x02)) {
            if (delivered.size() < limit)
                delivered.push_back(assembling);
            assembling.clear();
        }
        inOrder = id;
        expect = idAfter(id);
        ackDue = true;
    }

    bool nextPacket(std::vector<uint8_t> &out, size_t &at, size_t room)
    {
        if (room <= kHeader)
            return false;
        if (!flight.empty() && cursor > 0 && Clock::now() - lastProgress > kGoBackAfter) {
            cursor = 0;
            lastProgress = Clock::now();
        }
        if (cursor == flight.size()) {
            if (queue.empty() || flight.size() >= kWindow)
                return false;
            const std::string &head = queue.front();
            // A message of 2500 bytes with room 1008 each time becomes fragments of 1000, 1000 and
            // 500, the first two marked as having more. An empty message still gives one empty
            // fragment.
            size_t take = std::min({head.size() - headOffset, room - kHeader, kMaxPacket - kHeader});
            lastId = idAfter(lastId);
            bool more = headOffset + take < head.size();
            flight.push_back({lastId, head.substr(headOffset, take), more});
            headOffset += take;
            if (!more) {
                // Ends the life of head, whose bytes the fragment has already copied.
                queue.pop_front();
                headOffset = 0;
            }
        }
        const Fragment &f = flight[cursor];
        if (f.data.size() + kHeader > room)
            return false;
        putPacket(out, at, channel, f.id, inOrder,
                  static_cast<uint8_t>((f.more ? 0x02 : 0) | (gap ? 0x01 : 0)), f.data);
        gap = false;
        ackDue = false;
        ++cursor;
        return true;
    }

    bool ack(std::vector<uint8_t> &out, size_t &at, size_t room)
    {
        if (room < kHeader || !(ackDue || gap))
            return false;
        putPacket(out, at, channel, 0, inOrder, gap ? 0x01 : 0, std::string());
        gap = false;
        ackDue = false;
        return true;
    }
};

ButtonLink::ButtonLink(size_t fromClientLength, size_t toClientLength)
    : mFromClientLength(fromClientLength), mToClientLength(toClientLength)
{
}

// Defined here because destroying the maps needs the complete Stream and Datagram types, which the
// header only declares.
ButtonLink::~ButtonLink() = default;

void ButtonLink::openStream(uint8_t channel, size_t receiveCapacity)
{
    std::lock_guard<std::mutex> lock(mLock);
    // A channel is kept in one map at most, so that its packets have a single destination.
    mDatagrams.erase(channel);
    mStreams[channel] = std::make_unique<Stream>(channel, receiveCapacity);
}

void ButtonLink::openDatagram(uint8_t channel, size_t receiveLimit)
{
    std::lock_guard<std::mutex> lock(mLock);
    mStreams.erase(channel);
    mDatagrams[channel] = std::make_unique<Datagram>(channel, receiveLimit);
}

void ButtonLink::close(uint8_t channel)
{
    std::lock_guard<std::mutex> lock(mLock);
    mStreams.erase(channel);
    mDatagrams.erase(channel);
}

bool ButtonLink::streamWrite(uint8_t channel, const std::string &bytes, size_t sendCapacity)
{
    std::lock_guard<std::mutex> lock(mLock);
    auto it = mStreams.find(channel);
    // Takes all the bytes or none. The limit counts pending bytes only, not those already in
    // flight.
    if (it == mStreams.end() || it->second->pending.size() + bytes.size() > sendCapacity)
        return false;
    it->second->pending += bytes;
    return true;
}

std::string ButtonLink::streamRead(uint8_t channel, size_t max)
{
    std::lock_guard<std::mutex> lock(mLock);
    auto it = mStreams.find(channel);
    if (it == mStreams.end())
        return std::string();
    std::string &received = it->second->received;
    std::string out = received.substr(0, std::min(max, received.size()));
    received.erase(0, out.size());
    return out;
}

// Adds packets in flight to bytes still pending. Zero means that nothing is outstanding, or that
// no such stream is open.
size_t ButtonLink::streamUnacknowledged(uint8_t channel)
{
    std::lock_guard<std::mutex> lock(mLock);
    auto it = mStreams.find(channel);
    return it == mStreams.end() ? 0 : it->second->flight.size() + it->second->pending.size();
}

bool ButtonLink::datagramSend(uint8_t channel, const std::string &datagram)
{
    std::lock_guard<std::mutex> lock(mLock);
    auto it = mDatagrams.find(channel);
    if (it == mDatagrams.end())
        return false;
    it->second->queue.push_back(datagram);
    return true;
}

bool ButtonLink::datagramReceive(uint8_t channel, std::string &datagram)
{
    std::lock_guard<std::mutex> lock(mLock);
    auto it = mDatagrams.find(channel);
    if (it == mDatagrams.end() || it->second->delivered.empty())
        return false;
    datagram = std::move(it->second->delivered.front());
    it->second->delivered.pop_front();
    return true;
}

// Called with mLock held. Replacing each object drops queued, unacknowledged and unread data and
// restarts the ids at 1, while the channels stay open with their limits.
void ButtonLink::resetChannels()
{
    for (auto &s : mStreams)
        s.second = std::make_unique<Stream>(s.first, s.second->capacity);
    for (auto &d : mDatagrams)
        d.second = std::make_unique<Datagram>(d.first, d.second->limit);
}

bool ButtonLink::takeReset(const std::vector<uint8_t> &report)
{
    // Two leading bytes, one parameter and eight bytes of time make 11.
    if (report.size() < 11)
        return false;
    mResetParameter = report[2];
    mResetTime = 0;
    for (int i = 3; i < 11; ++i)
        mResetTime = mResetTime << 8 | report[i];
    resetChannels();
    // The answer waits for composeReport(). A second reset before then replaces parameter and
    // time, and a single answer goes out.
    mResetAnswerDue = true;
    ++mResets;
    return true;
}

bool ButtonLink::receiveReport(const std::vector<uint8_t> &report)
{
    std::lock_guard<std::mutex> lock(mLock);
    if (report.size() != mFromClientLength || report.size() < 6 || report[0] != 0) {
        ++mRejected;
        return false;
    }
    if (report[1] == 0xFE)
        return takeReset(report);
    // A checksum field of zero switches the comparison off.
    uint32_t checksum =
        uint32_t(report[2]) << 24 | uint32_t(report[3]) << 16 | uint32_t(report[4]) << 8 | report[5];
    if (report[1] != 0xFF || (checksum != 0 && checksum != sum32(report.data() + 6, report.size() - 6))) {
        ++mRejected;
        return false;
    }
    size_t at = 6;
    while (at + kHeader <= report.size() && report[at] != 0) {
        const uint8_t *p = report.data() + at;
        size_t length = read16(p + 1);
        // Packets before the one that overruns the report have already been applied and stay so.
        if (at + kHeader + length > report.size()) {
            ++mRejected;
            return false;
        }
        uint16_t id = read16(p + 3);
        takePacket(p[0], id, read16(p + 5), p[7], p + kHeader, length);
        at += kHeader + length;
    }
    return true;
}

void ButtonLink::takePacket(uint8_t channel, uint16_t id, uint16_t ack, uint8_t flags, const uint8_t *payload,
                            size_t length)
{
    // The flags byte of any packet carries the client's resend request.
    if (auto s = mStreams.find(channel); s != mStreams.end()) {
        s->second->onAck(ack, flags);
        if (id != 0)
            s->second->onData(id, payload, length);
    } else if (auto d = mDatagrams.find(channel); d != mDatagrams.end()) {
        d->second->onAck(ack, flags);
        if (id != 0)
            d->second->onData(id, flags, payload, length);
    }
}

bool ButtonLink::composeReport(std::vector<uint8_t> &report)
{
    std::lock_guard<std::mutex> lock(mLock);
    report.assign(mToClientLength, 0);
    // The reset answer travels alone and ahead of any data, echoing the parameter and the time.
    if (mResetAnswerDue) {
        mResetAnswerDue = false;
        report[0] = 0xFE;
        if (report.size() >= 10) {
            report[1] = mResetParameter;
            for (int i = 0; i < 8; ++i)
                report[2 + i] = static_cast<uint8_t>(mResetTime >> (56 - 8 * i));
        }
        return true;
    }
    if (mToClientLength < 5 + kHeader)
        return false;
    report[0] = 0xFF;
    size_t at = 5;
    const size_t ackRoom = kHeader * (mStreams.size() + mDatagrams.size());
    const size_t end = mToClientLength;
    // Keeps one header per channel free for acknowledgements. A 64-byte report with two channels
    // keeps 16, so data ends at 48. If the report is too short for that, no data is placed.
    const size_t dataEnd = end > at + ackRoom ? end - ackRoom : at;

    // Channels take turns packet by packet, starting one further each report.
    std::vector<uint8_t> order;
    for (auto &s : mStreams)
        order.push_back(s.first);
    for (auto &d : mDatagrams)
        order.push_back(d.first);
    std::sort(order.begin(), order.end());
    // With channels 1, 2 and 5, a rotation of 1 gives the order 2, 5, 1, so the same channel does
    // not come first each time.
    if (!order.empty())
        std::rotate(order.begin(), order.begin() + (mRotation++ % order.size()), order.end());
    bool placed = true;
    // Each round offers every channel one packet and ends once none can place any. This must
    // finish, since each packet uses up room.
    while (placed) {
        placed = false;
        for (uint8_t channel : order) {
            size_t room = dataEnd > at ? dataEnd - at : 0;
            if (auto s = mStreams.find(channel); s != mStreams.end())
                placed |= s->second->nextPacket(report, at, room);
            else if (auto d = mDatagrams.find(channel); d != mDatagrams.end())
                placed |= d->second->nextPacket(report, at, room);
        }
    }
    for (uint8_t channel : order) {
        if (auto s = mStreams.find(channel); s != mStreams.end())
            s->second->ack(report, at, end - at);
        else if (auto d = mDatagrams.find(channel); d != mDatagrams.end())
            d->second->ack(report, at, end - at);
    }
    if (at == 5)
        return false;
    // Computed last, as it covers all packets and the zero filling from byte 5 on.
    uint32_t checksum = sum32(report.data() + 5, report.size() - 5);
    for (int i = 0; i < 4; ++i)
        report[1 + i] = static_cast<uint8_t>(checksum >> (24 - 8 * i));
    return true;
}

uint64_t ButtonLink::resetsSeen()
{
    std::lock_guard<std::mutex> lock(mLock);
    return mResets;
}

uint64_t ButtonLink::reportsRejected()
{
    std::lock_guard<std::mutex> lock(mLock);
    return mRejected;
}

uint64_t ButtonLink::lastResetTime()
{
    std::lock_guard<std::mutex> lock(mLock);
    return mResetTime;
}

} // namespace buttonemu
