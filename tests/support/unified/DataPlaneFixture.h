#pragma once

#include "CryptoPPCryptoFactory.h"
#include "DataPacketStreamClientSide.h"
#include "DataPlanePeer.h"
#include "FakePlatform.h"
#include "MemoryChannel.h"

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dataplanetest {

using namespace unifiedprotocoldataplane;

inline const std::string &encryptionKey()
{
    static const std::string key = "0123456789abcdef0123456789ABCDEF";
    return key;
}

inline const std::string &authenticationKey()
{
    static const std::string key = "fedcba9876543210";
    return key;
}

inline std::string base64(const std::string &raw)
{
    return QByteArray::fromStdString(raw).toBase64().toStdString();
}

inline std::string bigEndian(uint64_t value, int bytes)
{
    std::string out(size_t(bytes), '\0');
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        out[size_t(i)] = char(value & 0xff);
    return out;
}

// A video message payload: the 20-byte header (kind 1, frame type 3, 640x480, time 1000, frame
// number) followed by the frame bytes.
inline std::string videoPayload(uint32_t frameNumber, const std::string &frame)
{
    return bigEndian(1, 2) + bigEndian(3, 2) + bigEndian(640, 2) + bigEndian(480, 2) + bigEndian(1000, 4) +
           bigEndian(frameNumber, 4) + bigEndian(frame.size(), 4) + frame;
}

// The largest video frame: the largest payload less the 20-byte video header.
constexpr uint32_t largestVideoFrame = DataPacketStream::MaxPayloadLength - 20;

// A largest frame whose bytes change from one position to the next and from one 2 KiB block to the
// next, so that a misplaced, repeated or cut block shows.
inline std::string patternedFrame()
{
    std::string frame(largestVideoFrame, '\0');
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = char(i * 7 + (i >> 11));
    return frame;
}

// The size of frame i of count (count >= 2): evenly from 0 up to the largest.
inline uint32_t rampedFrameSize(int i, int count)
{
    return uint32_t(uint64_t(largestVideoFrame) * uint64_t(i) / uint64_t(count - 1));
}

// Makes Crypto++ objects and keeps a view of them: [0] send, [1] receive.
struct RecordingFactory : CryptoFactory
{
    std::vector<SalsaEncryption *> ciphers;
    std::vector<VMACAuthentication *> authenticators;
    SalsaEncryption *createEncryption() override
    {
        ciphers.push_back(new CryptoPPSalsaEncryption);
        return ciphers.back();
    }
    VMACAuthentication *createAuthentication() override
    {
        authenticators.push_back(new CryptoPPVMACAuthentication);
        return authenticators.back();
    }
};

// Writes each event as a line: "connected", "disconnected:<reason>", "video:<frame bytes>",
// "ack:<last value>", "data:<bytes>", "statistics:<elapsed>:<eight counters>".
struct Recorder : DataPacketStream::EventListener
{
    QStringList events;
    std::vector<std::string> payloads;
    VideoMessageHeader lastVideo;
    std::function<void(const std::string &)> onDisconnected;
    std::function<void(const VideoAckMessage &)> onVideoAck;

    void connectedEvent() override { events << "connected"; }
    void disconnectedEvent(std::string reason) override
    {
        events << QString::fromStdString("disconnected:" + reason);
        if (onDisconnected)
            onDisconnected(reason);
    }
    void videoMessageEvent(const VideoMessageHeader *header, const unsigned char *payload,
                           uint32_t length) override
    {
        lastVideo = *header;
        payloads.emplace_back(reinterpret_cast<const char *>(payload), length);
        events << QStringLiteral("video:%1").arg(length);
    }
    void videoAckEvent(const VideoAckMessage *ack) override
    {
        events << QStringLiteral("ack:%1").arg(ack->values[4]);
        if (onVideoAck)
            onVideoAck(*ack);
    }
    void dataMessageEvent(const DataMessageHeader *, const unsigned char *payload, uint32_t length) override
    {
        payloads.emplace_back(reinterpret_cast<const char *>(payload), length);
        events << QStringLiteral("data:%1").arg(length);
    }
    void statisticsEvent(int64_t elapsedMs, const DataPacketStatistics *s) override
    {
        events << QStringLiteral("statistics:%1:%2,%3,%4,%5,%6,%7,%8,%9")
                      .arg(elapsedMs)
                      .arg(s->encryptedMessagesSent)
                      .arg(s->encryptedMessagesReceived)
                      .arg(s->bytesSent)
                      .arg(s->bytesReceived)
                      .arg(s->reserved1)
                      .arg(s->videoMessagesReceived)
                      .arg(s->reserved2)
                      .arg(s->dataMessagesReceived);
    }
};

// A client stream on one end of an in-memory pair, the reference peer on the other.
struct Fixture
{
    FakePlatform platform;
    RecordingFactory factory;
    MemoryChannel *clientEnd;
    MemoryChannel *peerEnd;
    std::unique_ptr<DataPacketStreamClientSide> stream;
    Recorder listener;
    std::unique_ptr<DataPlanePeer> peer;

    explicit Fixture(bool withKeys = true)
    {
        auto pair = MemoryChannel::createPair();
        clientEnd = pair.first;
        peerEnd = pair.second;
        stream = std::make_unique<DataPacketStreamClientSide>(&platform, &factory);
        stream->setEventListener(&listener);
        if (withKeys)
            stream->setKeys(base64(encryptionKey()), base64(authenticationKey()));
        peer = std::make_unique<DataPlanePeer>(peerEnd, encryptionKey(), authenticationKey());
        stream->setChannel(clientEnd);
    }
    ~Fixture()
    {
        stream.reset();
        peer.reset();
        delete peerEnd;
    }

    // What the peer sent, to the stream, in arrivals of at most chunk bytes.
    void toClient(int chunk = INT_MAX)
    {
        while (clientEnd->pending() > 0)
            clientEnd->deliver(chunk);
    }
    void toPeer() { peerEnd->deliver(); }
};

inline QStringList shutdownEvents()
{
    // The in-memory channel reports its own end at once, before the stream's "shutdown".
    return {"disconnected:disconnected", "disconnected:shutdown"};
}

} // namespace dataplanetest
