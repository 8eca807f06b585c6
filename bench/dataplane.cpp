// Throughput of the media data plane: the largest video messages through an encrypting stream into a
// channel that discards them, against Salsa20 alone and VMAC alone on the same amount of data. The
// framing costs the difference: "ratio R" = stream rate / combined raw rate, where the combined
// rate is that of running both primitives one after the other.
#include "DataPacketStreamClientSide.h"
#include "Targets.h"

#include <cryptopp/aes.h>
#include <cryptopp/salsa.h>
#include <cryptopp/vmac.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace unifiedprotocoldataplane;

namespace {

using Clock = std::chrono::steady_clock;

// Measures how many messages a second the stream can send when neither a network nor timers take
// part. The keys are set first, then a channel is attached that already holds the bytes the stream
// is to read, and the run goes on only if encryption came on. The stream, Salsa20 and VMAC are
// then timed in turn over one frame buffer, and their rates meet in a single checked ratio.
class QuietPlatform : public unifiedprotocol::Platform
{
public:
    // Hands out a fresh id, starting at 1, but drops the listener, so no timer ever fires inside a
    // timed loop.
    int registerTimer(unifiedprotocol::PlatformEventListener *, int, void *, bool) override
    {
        return ++mNextId;
    }
    void unregisterTimer(int) override {}
    int64_t getElapsedTimeMs() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - mStart).count();
    }
    void log(int, const char *, ...) override {}
    std::string generateUuid() override { return "{}"; }
    std::string getCurrentTime() override { return ""; }
    std::string getOsName() override { return "Windows"; }

private:
    int mNextId = 0;
    Clock::time_point mStart = Clock::now();
};

// Hands out the bytes it was given once, and drops everything written to it.
class DiscardingChannel : public unifiedprotocol::Channel
{
public:
    explicit DiscardingChannel(std::string incoming) : mIncoming(std::move(incoming)) {}
    void open() override
    {
        if (mListener)
            mListener->connectedEvent();
    }
    void disconnect() override {}
    bool isClient() override { return true; }
    int writeData(const char *, int length) override { return length; }
    int bytesAvailable() override { return int(mIncoming.size()); }
    // Gives out at most what is left and removes it, so the next read continues from there. Of the
    // 39 bytes main supplies, a read of 10 leaves 29; once empty, it returns 0.
    int readData(char *buffer, int length) override
    {
        const int n = std::min(length, int(mIncoming.size()));
        std::copy(mIncoming.begin(), mIncoming.begin() + n, buffer);
        mIncoming.erase(0, size_t(n));
        return n;
    }

private:
    std::string mIncoming;
};

// Best of three runs of `count` calls: calls per second.
double bestRate(int count, const std::function<void()> &call)
{
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i)
            call();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // The fastest run counts, since other load on the machine can only slow a run down. 100
        // calls in 0.05 s give 2000 per second.
        best = std::max(best, count / seconds);
    }
    return best;
}

} // namespace

int main()
{
    const uint32_t frameSize = DataPacketStream::MaxPayloadLength - uint32_t(VideoMessageHeader::WireSize);
    std::vector<unsigned char> frame(DataPacketStream::MaxFrameLength);
    // 131 is odd, so the pattern passes through all 256 byte values before it repeats: 7, 138, 13
    // and so on.
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<unsigned char>(i * 131 + 7);
    const unsigned char key[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const unsigned char iv[16] = {};

    QuietPlatform platform;
    DataPacketStreamClientSide stream(&platform, nullptr);
    // Base64 of 32 and 16 bytes of the key above.
    stream.setKeys("AQIDBAUGBwgJCgsMDQ4PEAAAAAAAAAAAAAAAAAAAAAA=", "AQIDBAUGBwgJCgsMDQ4PEA==");
    // The length is given because the first byte is zero: read as a C string, the literal would be
    // empty.
    std::string nonce("\x00\x00\x00\x23\x00\x01\x01", 7);
    nonce += std::string(32, '\0');
    // Nothing runs between this call and the check below, so the stream has to read the channel's
    // bytes during it.
    stream.setChannel(new DiscardingChannel(nonce));
    if (!stream.isEncryptionEnabled()) {
        std::fprintf(stderr, "encryption did not start\n");
        return 1;
    }

    const int messages = 100;
    VideoMessageHeader header;
    header.payloadLength = frameSize;
    bool ok = true;
    // The send stands before "&& ok", so it still runs after a failure, and one failed call keeps
    // ok false to the end.
    const double streamRate =
        bestRate(messages, [&] { ok = stream.sendVideoMessage(header, frame.data(), frameSize) && ok; });
    if (!ok) {
        std::fprintf(stderr, "a send failed\n");
        return 1;
    }
    const double bytesPerMessage = frameSize + VideoMessageHeader::WireSize;

    CryptoPP::Salsa20::Encryption salsa;
    salsa.SetKeyWithIV(key, 32, iv, 8);
    std::vector<unsigned char> out(frame.size());
    // Shared by both loops below and not reset: Salsa20 uses 0 to 299, VMAC goes on from 300. It
    // is written most significant byte first, so 258 ends in the bytes 1, 2.
    uint64_t counter = 0;
    const double salsaRate = bestRate(messages, [&] {
        unsigned char nonceBytes[8];
        for (int b = 0; b < 8; ++b)
            nonceBytes[b] = static_cast<unsigned char>(counter >> (56 - 8 * b));
        ++counter;
        salsa.Resynchronize(nonceBytes, 8);
        salsa.ProcessData(out.data(), frame.data(), size_t(bytesPerMessage));
    });

    CryptoPP::VMAC<CryptoPP::AES, 128> vmac;
    vmac.SetKeyWithIV(key, 16, iv, 16);
    unsigned char tag[16];
    const double vmacRate = bestRate(messages, [&] {
        unsigned char nonceBytes[16] = {};
        for (int b = 0; b < 8; ++b)
            nonceBytes[b] = static_cast<unsigned char>(counter >> (56 - 8 * b));
        ++counter;
        vmac.Resynchronize(nonceBytes, 16);
        vmac.CalculateDigest(tag, frame.data(), size_t(bytesPerMessage) + 6);
    });

    const double mb = bytesPerMessage / 1e6;
    // Times per megabyte add up, rates do not: 1000 and 3000 MB/s combine to 750 MB/s, and a
    // stream at 600 MB/s then has a ratio of 0.8.
    const double combined = 1.0 / (1.0 / (salsaRate * mb) + 1.0 / (vmacRate * mb));
    const double streamMBs = streamRate * mb;
    std::printf("stream %.1f MB/s\n", streamMBs);
    std::printf("salsa20 %.1f MB/s\n", salsaRate * mb);
    std::printf("vmac %.1f MB/s\n", vmacRate * mb);
    bench::Targets targets;
    targets.check(streamMBs / combined >= 0.8, "ratio R %.3f (target >= 0.8)", streamMBs / combined);

    const VideoAckMessage ack;
    const double ackRate = bestRate(200000, [&] { stream.sendVideoAck(ack); });
    std::printf("acknowledgements %.0f messages/s\n", ackRate);
    return targets.finish();
}
