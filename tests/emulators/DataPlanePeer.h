#pragma once

#include "Channel.h"

#include <cstdint>
#include <string>
#include <vector>

// The Base Unit's end of the media data plane, written from the wire format alone: libsodium's
// Salsa20 and Crypto++'s VMAC<AES,128> used directly, its own framing. It sends the nonce message,
// then encrypts and tags every frame both ways, and records what it decodes. The channel is
// borrowed; the peer makes itself its listener.
class DataPlanePeer : public unifiedprotocol::ChannelEventListener
{
public:
    struct Frame
    {
        uint16_t type;
        std::string payload;
    };

    // Raw keys: 32 bytes for Salsa20, 16 for VMAC.
    DataPlanePeer(unifiedprotocol::Channel *channel, const std::string &encryptionKey,
                  const std::string &authenticationKey);
    ~DataPlanePeer() override;

    // Sends the nonce message with the client's four starting counters (encrypted when encryption
    // is already on) and then uses the mirror image of them: it encrypts with the client's receive
    // counters and checks with its send counters.
    bool sendNonce(uint64_t clientSendCipher, uint64_t clientReceiveCipher, uint64_t clientSendAuth,
                   uint64_t clientReceiveAuth, uint8_t accepted = 1);
    // A nonce message of another length, plain.
    bool sendNoncePayload(const std::string &payload);
    // One frame: plain before the nonce message, encrypted and tagged after it.
    bool send(uint16_t type, const std::string &payload);
    bool sendRaw(const std::string &bytes);
    // The next send() has the byte at this offset of its frame flipped after tagging.
    void corruptNextFrame(size_t offset) { mCorruptOffset = offset; }
    // Answers every verified video message with an acknowledgement carrying its frame number.
    void setAcknowledgeVideo(bool on) { mAcknowledgeVideo = on; }

    const std::vector<Frame> &frames() const { return mFrames; }
    void clearFrames() { mFrames.clear(); }
    // The first failure met while reading (empty when none); reading stops there.
    const std::string &failure() const { return mFailure; }
    bool disconnected() const { return mDisconnected; }

    void readyReadEvent() override;
    void connectedEvent() override {}
    void disconnectedEvent(const std::string &) override { mDisconnected = true; }

private:
    std::string encryptFrame(uint16_t type, const std::string &payload);
    bool decodeFrame(const char *frame, size_t length);

    unifiedprotocol::Channel *mChannel;
    std::string mEncryptionKey;
    std::string mAuthenticationKey;
    bool mEncrypted = false;
    uint64_t mSendCipher = 0;
    uint64_t mSendAuth = 0;
    uint64_t mReceiveCipher = 0;
    uint64_t mReceiveAuth = 0;
    size_t mCorruptOffset = SIZE_MAX;
    bool mAcknowledgeVideo = false;
    std::string mInput;
    std::vector<Frame> mFrames;
    std::string mFailure;
    bool mDisconnected = false;
};
