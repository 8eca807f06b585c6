#pragma once

// The emulated Button's end of the HID link: reads the client's output reports, answers reset
// requests, and carries stream and datagram channels in its own input reports. Written from the
// wire formats alone (it shares no code with the client's transport):
//
//   client -> Button report (with report id): 00 | FF | sum32 of bytes 6.. | packets, zero-filled
//                                             00 | FE | param | time64 | ...          (reset request)
//   Button -> client report (no report id):   FF | sum32 of bytes 5.. | packets, zero-filled
//                                             FE | param | time64 | zeros             (reset answer)
//   packet: channel | length16 | id16 | ack16 | flags | payload     (big-endian; channel 0 ends)
//   sum32: byte sum modulo 2^32-1; a zero field is not checked.
//   ids: 1..65535 then 1; id 0 is a pure acknowledgement.
//   stream flags: 1 = a packet was lost, 2 = a packet overflowed; the sender goes back.
//   datagram flags: bit 0 = a gap was seen, bit 1 = more fragments of this datagram follow.
//
// Thread-safe: one lock guards the whole Button, so a test may drive the link from one thread and
// read and write channel data from others.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace buttonemu {

class ButtonLink
{
public:
    using Clock = std::chrono::steady_clock;

    // fromClientLength: the client's output report length, report id included.
    // toClientLength: the Button's input report length as the client reads it (no report id).
    ButtonLink(size_t fromClientLength, size_t toClientLength);
    ~ButtonLink();

    // Channels. Opening an open channel starts it afresh.
    void openStream(uint8_t channel, size_t receiveCapacity = 1 << 20);
    void openDatagram(uint8_t channel, size_t receiveLimit = 64);
    void close(uint8_t channel);

    // Stream data: write queues bytes for sending (false when more than sendCapacity would wait);
    // read takes up to max received bytes.
    bool streamWrite(uint8_t channel, const std::string &bytes, size_t sendCapacity = 1 << 20);
    std::string streamRead(uint8_t channel, size_t max = SIZE_MAX);
    size_t streamUnacknowledged(uint8_t channel);

    bool datagramSend(uint8_t channel, const std::string &datagram);
    bool datagramReceive(uint8_t channel, std::string &datagram);

    // One report from the client. Answers false for a report the Button rejects.
    bool receiveReport(const std::vector<uint8_t> &report);
    // The Button's next report; false when there is nothing to say (no data, no acknowledgement due).
    bool composeReport(std::vector<uint8_t> &report);

    uint64_t resetsSeen();
    uint64_t reportsRejected();
    uint64_t lastResetTime();

private:
    struct Stream;
    struct Datagram;
    bool takeReset(const std::vector<uint8_t> &report);
    void takePacket(uint8_t channel, uint16_t id, uint16_t ack, uint8_t flags, const uint8_t *payload,
                    size_t length);
    void resetChannels();

    std::mutex mLock;
    size_t mFromClientLength;
    size_t mToClientLength;
    std::map<uint8_t, std::unique_ptr<Stream>> mStreams;
    std::map<uint8_t, std::unique_ptr<Datagram>> mDatagrams;
    bool mResetAnswerDue = false;
    uint8_t mResetParameter = 0;
    uint64_t mResetTime = 0;
    uint64_t mResets = 0;
    uint64_t mRejected = 0;
    uint8_t mRotation = 0;
};

} // namespace buttonemu
