/*
 * Handles the client end of the stream's key and counter setup. setKeys has to run before the
 * nonce message arrives, because handleNonce shuts the connection down while a key is missing. An
 * accepted nonce message loads four counters and turns encryption on; from then on
 * onMessageCounted checks the moving counters against mUsedCounters. closeChannel files the ranges
 * used, so the next connection under the same keys is compared with them.
 */
#include "DataPacketStreamClientSide.h"

#include <cryptopp/sha.h>

#include <algorithm>

namespace unifiedprotocoldataplane {

DataPacketStreamClientSide::DataPacketStreamClientSide(unifiedprotocol::Platform *platform,
                                                       CryptoFactory *factory)
    : DataPacketStream(platform, "DataPacketStreamClientSide", factory)
{
}

void DataPacketStreamClientSide::setKeys(std::string encryptionKey, std::string authenticationKey)
{
    std::array<unsigned char, 32> digest;
    CryptoPP::SHA256 sha;
    sha.Update(reinterpret_cast<const CryptoPP::byte *>(encryptionKey.data()), encryptionKey.size());
    // The zero byte marks where the first key ends, so the pairs "ab", "c" and "a", "bc" give
    // different digests.
    const CryptoPP::byte separator = 0;
    sha.Update(&separator, 1);
    sha.Update(reinterpret_cast<const CryptoPP::byte *>(authenticationKey.data()), authenticationKey.size());
    sha.Final(digest.data());
    if (!mHasKeyDigest || digest != mKeyDigest) {
        // Clearing also ends the open ranges, so reached() answers false until the next nonce
        // message.
        mUsedCounters.clear();
        mKeyDigest = digest;
        mHasKeyDigest = true;
    }
    // The strings are moved away here, so the digest has to be taken first.
    DataPacketStream::setKeys(std::move(encryptionKey), std::move(authenticationKey));
}

void DataPacketStreamClientSide::closeChannel()
{
    // Done before the base class closes the channel, so the ranges end at the counters as they
    // stand now.
    mUsedCounters.close(currentCounters());
    mReuseWarned = false;
    DataPacketStream::closeChannel();
}

void DataPacketStreamClientSide::processIncomingPacket(const unsigned char *payload, uint32_t length,
                                                       uint16_t type)
{
    if (type == NonceMessage)
        handleNonce(payload, length);
    else
        DataPacketStream::processIncomingPacket(payload, length, type);
}

void DataPacketStreamClientSide::onMessageCounted()
{
    if (!mReuseWarned && mUsedCounters.reached(currentCounters()))
        warnOfReuse();
}

void DataPacketStreamClientSide::warnOfReuse()
{
    mReuseWarned = true;
    mPlatform->log(unifiedprotocol::Platform::Warn,
                   "[DataPacketStreamClientSide] The Base Unit's message counters meet counters already "
                   "used under the current media keys: nonces are used twice on this connection.");
}

void DataPacketStreamClientSide::handleNonce(const unsigned char *payload, uint32_t length)
{
    // One status byte and four 8-byte counters: 1 + 4 * 8 = 33. The test comes before any byte is
    // read.
    if (length != NonceLength) {
        mPlatform->log(
            unifiedprotocol::Platform::Warn,
            "[DataPacketStreamClientSide::handleNonce] Malformed nonce message of %u bytes. Shutting "
            "down connection.",
            length);
        shutDownConnection();
        return;
    }
    if (payload[0] == 0) {
        mPlatform->log(unifiedprotocol::Platform::Warn,
                       "[DataPacketStreamClientSide::handleNonce] The Base Unit refused the stream. Shutting "
                       "down connection.");
        shutDownConnection();
        return;
    }
    // Without every key the ciphers would fail each message; better to refuse the stream at once.
    if (!hasAllKeys()) {
        mPlatform->log(
            unifiedprotocol::Platform::Error,
            "[DataPacketStreamClientSide::processIncomingPacket] Media keys are not set. Shutting down "
            "connection.");
        shutDownConnection();
        return;
    }
    const NonceRangeRecord::Counters starts{readUInt64BE(payload + 1), readUInt64BE(payload + 9),
                                            readUInt64BE(payload + 17), readUInt64BE(payload + 25)};
    // The old counters must be read before setNonces replaces them, since they end the previous
    // ranges.
    const bool meets = mUsedCounters.begin(starts, currentCounters());
    setNonces(starts[0], starts[1], starts[2], starts[3]);
    if (meets && !mReuseWarned)
        warnOfReuse();
    enableEncryption();
}

} // namespace unifiedprotocoldataplane
