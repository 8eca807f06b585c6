#pragma once

#include "Channel.h"
#include "CryptoFactory.h"
#include "DataPlaneMessages.h"
#include "NonceRangeRecord.h"
#include "Platform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace unifiedprotocoldataplane {

// Media messages on a byte channel: [u32 length][u16 type][body] frames, plain until the peer's
// nonce message switches both directions to per-message Salsa20 and a 16-byte VMAC tag. Keeps the
// connection alive (alive messages, a watchdog), counts traffic and reports to one listener.
// No locks: the owner's calls, the channel's events and the platform's timers share one thread.
class DataPacketStream : public unifiedprotocol::PlatformEventListener,
                         public unifiedprotocol::ChannelEventListener
{
public:
    // Largest frame behind its length field.
    static constexpr uint32_t MaxFrameLength = 0x100000;
    // Largest payload of one message, header record included, so that its encrypted frame fits.
    static constexpr uint32_t MaxPayloadLength = 0x100000 - 22;
    static constexpr int64_t AliveTimeoutMs = 4000;

    // Receives the stream's events; the records and the payload are valid only during the call.
    class EventListener
    {
    public:
        // Encryption is on and alive checking runs.
        virtual void connectedEvent() = 0;
        // The channel closed, or the stream shut itself down ("shutdown"). The owner may call
        // closeChannel or setChannel from here.
        virtual void disconnectedEvent(std::string reason) = 0;
        virtual void videoMessageEvent(const VideoMessageHeader *header, const unsigned char *payload,
                                       uint32_t length) = 0;
        virtual void videoAckEvent(const VideoAckMessage *ack) = 0;
        virtual void dataMessageEvent(const DataMessageHeader *header, const unsigned char *payload,
                                      uint32_t length) = 0;
        virtual void statisticsEvent(int64_t elapsedMs, const DataPacketStatistics *statistics) = 0;

    protected:
        ~EventListener() = default;
    };

    // The factory is only used here (null: the Crypto++ one); the stream owns what it makes.
    DataPacketStream(unifiedprotocol::Platform *platform, const std::string &name, CryptoFactory *factory);
    ~DataPacketStream() override;

    void timerEvent(int timerId, void *context) override;

    virtual void setEventListener(EventListener *listener);
    // Base64 texts: the Salsa20 key of both directions and the VMAC key of both directions.
    virtual void setKeys(std::string encryptionKey, std::string authenticationKey);
    // Drops the current channel and starts on the new one (owned by default), plain, waiting for
    // the peer's nonce message.
    virtual void setChannel(unifiedprotocol::Channel *channel);
    virtual void setChannel(unifiedprotocol::Channel *channel, bool ownsChannel);
    // Forgets the channel (deleting it when owned) and stops alive checking; the listener is not told.
    virtual void closeChannel();

    // The sends report false when there is no channel, the payload exceeds MaxPayloadLength, the
    // encryption fails or the channel does not take every byte.
    virtual bool sendVideoMessage(const VideoMessageHeader &header, const unsigned char *payload,
                                  uint32_t length);
    virtual bool sendVideoAck(const VideoAckMessage &ack);
    virtual bool sendData(const unsigned char *payload, uint32_t length);
    virtual bool sendDataMessage(const DataMessageHeader &header, const unsigned char *payload,
                                 uint32_t length);

    __attribute__((format(printf, 2, 3))) virtual void trace(const char *format, ...);

    void readyReadEvent() override;
    void connectedEvent() override;
    void disconnectedEvent(const std::string &reason) override;

    const std::string &name() const { return mName; }
    bool isEncryptionEnabled() const { return mEncryptionEnabled; }

protected:
    virtual void processIncomingPacket(const unsigned char *payload, uint32_t length, uint16_t type);
    virtual void shutDownConnection();
    virtual void onEncryptionActive();
    virtual void handleDataMessage(const unsigned char *payload, uint32_t length);
    virtual void handleVideoMessage(const unsigned char *payload, uint32_t length);
    virtual void handleVideoAck(const unsigned char *payload, uint32_t length);

    void setNonces(uint64_t sendCipherNonce, uint64_t receiveCipherNonce, uint64_t sendAuthNonce,
                   uint64_t receiveAuthNonce);
    // Whether both ciphers and both authenticators hold a key.
    bool hasAllKeys();
    void enableEncryption();
    // The next counter of the send cipher, receive cipher, send and receive authenticator.
    NonceRangeRecord::Counters currentCounters() const;
    // After each encrypted message sent or received, once its counters have advanced.
    virtual void onMessageCounted() {}

    unifiedprotocol::Platform *mPlatform;

private:
    // Counts the calls into and out of the channel, so that a channel dropped meanwhile is deleted
    // only once the outermost one has returned.
    class ChannelCall;

    bool sendWithRecord(const unsigned char *record, size_t recordSize, const unsigned char *payload,
                        uint32_t length, uint16_t type, const char *operation);
    bool writeMessage(const unsigned char *payload, uint32_t length, uint16_t type);
    bool writeToChannel(const unsigned char *data, uint32_t length);
    // Reads and dispatches one complete frame; false when the pass must end.
    bool readFrame();
    bool readExactly(unsigned char *buffer, uint32_t length);
    void startAliveChecking();
    void stopAliveChecking();
    void checkIfConnectionIsAlive();
    void startStatistics();
    void reportStatistics();
    void releaseDroppedChannels();
    uint64_t now() const;

    unifiedprotocol::Channel *mChannel = nullptr;
    bool mOwnsChannel = true;
    EventListener *mEventListener = nullptr;
    std::string mName;
    bool mLengthRead = false;
    uint32_t mPendingLength = 0;
    std::unique_ptr<unsigned char[]> mReadBuffer;
    std::unique_ptr<unsigned char[]> mSendBuffer;
    std::unique_ptr<unsigned char[]> mWriteBuffer;
    std::unique_ptr<unsigned char[]> mDecryptBuffer;
    VideoMessageHeader mVideoHeader;
    DataMessageHeader mDataHeader;
    VideoAckMessage mVideoAck;
    bool mEncryptionEnabled = false;
    std::unique_ptr<SalsaEncryption> mSendCipher;
    std::unique_ptr<SalsaEncryption> mReceiveCipher;
    std::unique_ptr<VMACAuthentication> mSendAuthenticator;
    std::unique_ptr<VMACAuthentication> mReceiveAuthenticator;
    int mAliveCheckTimer = -1;
    int mAliveSendTimer = -1;
    int mStatisticsTimer = -1;
    uint64_t mLastReceivedMs = 0;
    uint64_t mLastStatisticsMs = 0;
    DataPacketStatistics mStatistics;

    int mChannelCallDepth = 0;
    std::vector<unifiedprotocol::Channel *> mDroppedChannels;
    // Changes whenever the channel is dropped or a shutdown happens, so that a pass notices.
    uint64_t mEpoch = 0;
};

} // namespace unifiedprotocoldataplane
