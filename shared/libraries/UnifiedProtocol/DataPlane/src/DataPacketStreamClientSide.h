#pragma once

#include "DataPacketStream.h"

namespace unifiedprotocoldataplane {

// The client end: the peer's nonce message (type 1) sets the four counters and switches
// encryption on.
class DataPacketStreamClientSide : public DataPacketStream
{
public:
    static constexpr uint32_t NonceLength = 33;

    DataPacketStreamClientSide(unifiedprotocol::Platform *platform, CryptoFactory *factory);

protected:
    void processIncomingPacket(const unsigned char *payload, uint32_t length, uint16_t type) override;

private:
    void handleNonce(const unsigned char *payload, uint32_t length);
};

} // namespace unifiedprotocoldataplane
