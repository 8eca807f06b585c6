#include "DataPacketStreamClientSide.h"

namespace unifiedprotocoldataplane {

DataPacketStreamClientSide::DataPacketStreamClientSide(unifiedprotocol::Platform *platform,
                                                       CryptoFactory *factory)
    : DataPacketStream(platform, "DataPacketStreamClientSide", factory)
{
}

void DataPacketStreamClientSide::processIncomingPacket(const unsigned char *payload, uint32_t length,
                                                       uint16_t type)
{
    if (type == NonceMessage)
        handleNonce(payload, length);
    else
        DataPacketStream::processIncomingPacket(payload, length, type);
}

void DataPacketStreamClientSide::handleNonce(const unsigned char *payload, uint32_t length)
{
    if (length != NonceLength) {
        mPlatform->log(unifiedprotocol::Platform::Warn,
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
    setNonces(readUInt64BE(payload + 1), readUInt64BE(payload + 9), readUInt64BE(payload + 17),
              readUInt64BE(payload + 25));
    enableEncryption();
}

} // namespace unifiedprotocoldataplane
