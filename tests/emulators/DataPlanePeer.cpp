/*
 * Frames, encrypts and tags outgoing messages on a borrowed channel, and splits, checks and
 * decrypts what comes back. Traffic is plain until sendNonce() sets the four counters; from then
 * on both directions use Salsa20 and VMAC. Outgoing data runs from send() through encryptFrame()
 * to sendRaw(), while readyReadEvent() gathers bytes in mInput and hands whole frames to
 * decodeFrame(). Each direction has its own cipher and tag counter, which must stay in step with
 * the other end.
 */
#include "DataPlanePeer.h"

#include <cryptopp/aes.h>
#include <cryptopp/vmac.h>
#include <sodium.h>

#include <cstring>
#include <stdexcept>

namespace {

// Keeps the low bytes of value and drops higher ones: bigEndian(22, 4) gives 00 00 00 16.
std::string bigEndian(uint64_t value, int bytes)
{
    std::string out(size_t(bytes), '\0');
    for (int i = bytes - 1; i >= 0; --i) {
        out[size_t(i)] = char(value & 0xff);
        value >>= 8;
    }
    return out;
}

// The caller makes sure that offset + count lies within bytes; nothing is checked here.
uint64_t readBigEndian(const std::string &bytes, size_t offset, int count)
{
    uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | uint8_t(bytes[offset + size_t(i)]);
    return value;
}

// Salsa20 XORs a key stream over the input, so the same call encrypts and decrypts. The counter
// serves as the 8-byte nonce.
std::string salsa20(const char *input, size_t length, uint64_t counter, const std::string &key)
{
    std::string output(length, '\0');
    const std::string nonce = bigEndian(counter, 8);
    crypto_stream_salsa20_xor(reinterpret_cast<unsigned char *>(&output[0]),
                              reinterpret_cast<const unsigned char *>(input), length,
                              reinterpret_cast<const unsigned char *>(nonce.data()),
                              reinterpret_cast<const unsigned char *>(key.data()));
    return output;
}

std::string vmac(const char *input, size_t length, uint64_t counter, const std::string &key)
{
    // The nonce fills a whole 16-byte AES block: the counter first, then eight zeros.
    const std::string nonce = bigEndian(counter, 8) + std::string(8, '\0');
    CryptoPP::VMAC<CryptoPP::AES, 128> mac;
    mac.SetKeyWithIV(reinterpret_cast<const CryptoPP::byte *>(key.data()), key.size(),
                     reinterpret_cast<const CryptoPP::byte *>(nonce.data()), nonce.size());
    std::string tag(16, '\0');
    mac.CalculateDigest(reinterpret_cast<CryptoPP::byte *>(&tag[0]),
                        reinterpret_cast<const CryptoPP::byte *>(input), length);
    return tag;
}

} // namespace

DataPlanePeer::DataPlanePeer(unifiedprotocol::Channel *channel, const std::string &encryptionKey,
                             const std::string &authenticationKey)
    : mChannel(channel), mEncryptionKey(encryptionKey), mAuthenticationKey(authenticationKey)
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot start");
    if (mEncryptionKey.size() != crypto_stream_salsa20_KEYBYTES || mAuthenticationKey.size() != 16)
        throw std::invalid_argument("key sizes");
    // Registered last, so a constructor that throws leaves no pointer to a dead object behind.
    mChannel->setListener(this);
}

DataPlanePeer::~DataPlanePeer()
{
    mChannel->setListener(nullptr);
}

bool DataPlanePeer::sendNonce(uint64_t clientSendCipher, uint64_t clientReceiveCipher,
                              uint64_t clientSendAuth, uint64_t clientReceiveAuth, uint8_t accepted)
{
    const std::string payload = std::string(1, char(accepted)) + bigEndian(clientSendCipher, 8) +
                                bigEndian(clientReceiveCipher, 8) + bigEndian(clientSendAuth, 8) +
                                bigEndian(clientReceiveAuth, 8);
    // Sent under the old state: the first nonce message is plain, a later one uses the previous
    // counters. The new counters take over even when sending fails.
    const bool sent = send(1, payload);
    mEncrypted = true;
    mSendCipher = clientReceiveCipher;
    mSendAuth = clientReceiveAuth;
    mReceiveCipher = clientSendCipher;
    mReceiveAuth = clientSendAuth;
    return sent;
}

bool DataPlanePeer::sendNoncePayload(const std::string &payload)
{
    return send(1, payload);
}

bool DataPlanePeer::send(uint16_t type, const std::string &payload)
{
    std::string frame = mEncrypted ? encryptFrame(type, payload)
                                   : bigEndian(payload.size() + 2, 4) + bigEndian(type, 2) + payload;
    // An offset beyond the frame flips nothing, but the request is still used up.
    if (mCorruptOffset < frame.size())
        frame[mCorruptOffset] = char(frame[mCorruptOffset] ^ 0x01);
    mCorruptOffset = SIZE_MAX;
    return sendRaw(frame);
}

std::string DataPlanePeer::encryptFrame(uint16_t type, const std::string &payload)
{
    // The length field counts type, payload and 16-byte tag, not itself. A 4-byte payload gives
    // length 22, 10 covered bytes and 26 bytes in all. The tag covers the length, the type and the
    // encrypted payload.
    const std::string covered = bigEndian(payload.size() + 18, 4) + bigEndian(type, 2) +
                                salsa20(payload.data(), payload.size(), mSendCipher++, mEncryptionKey);
    return covered + vmac(covered.data(), covered.size(), mSendAuth++, mAuthenticationKey);
}

bool DataPlanePeer::sendRaw(const std::string &bytes)
{
    return mChannel->writeData(bytes.data(), int(bytes.size())) == int(bytes.size());
}

void DataPlanePeer::readyReadEvent()
{
    const int available = mChannel->bytesAvailable();
    if (available <= 0)
        return;
    const size_t old = mInput.size();
    mInput.resize(old + size_t(available));
    // Trims the buffer to what was really read, which may be less than announced.
    mInput.resize(old + size_t(mChannel->readData(&mInput[old], available)));
    while (mFailure.empty() && mInput.size() >= 4) {
        const uint64_t length = readBigEndian(mInput, 0, 4);
        // An incomplete frame stays in mInput until a later event brings the rest.
        if (mInput.size() < 4 + length)
            return;
        const bool decoded = decodeFrame(mInput.data(), size_t(length));
        mInput.erase(0, size_t(4 + length));
        if (!decoded)
            return;
    }
}

// frame points at the length field, whose value is length.
bool DataPlanePeer::decodeFrame(const char *frame, size_t length)
{
    const size_t minimum = mEncrypted ? 18 : 2;
    if (length < minimum) {
        mFailure = "frame of length " + std::to_string(length);
        return false;
    }
    Frame decoded{uint16_t((uint8_t(frame[4]) << 8) | uint8_t(frame[5])), std::string()};
    if (mEncrypted) {
        // With length 22 the tag starts at offset 10 and the encrypted payload fills offsets 6 to
        // 9.
        const size_t covered = 4 + length - 16;
        if (vmac(frame, covered, mReceiveAuth++, mAuthenticationKey) != std::string(frame + covered, 16)) {
            mFailure = "tag mismatch on type " + std::to_string(decoded.type);
            return false;
        }
        decoded.payload = salsa20(frame + 6, covered - 6, mReceiveCipher++, mEncryptionKey);
    } else {
        decoded.payload.assign(frame + 6, length - 2);
    }
    // The acknowledgement is built before decoded is moved into mFrames, which empties its
    // payload.
    const bool acknowledge = mAcknowledgeVideo && decoded.type == 50 && decoded.payload.size() >= 20;
    // The acknowledgement repeats the frame number of the video header.
    const std::string ack = acknowledge ? std::string(16, '\0') + decoded.payload.substr(12, 4) : std::string();
    mFrames.push_back(std::move(decoded));
    if (acknowledge)
        send(51, ack);
    return true;
}
