#pragma once

#include "DataPacketStream.h"
#include "NonceRangeRecord.h"

#include <array>

namespace unifiedprotocoldataplane {

// The client end: the peer's nonce message (type 1) sets the four counters and switches
// encryption on.
//
// The Base Unit picks the keys and every starting counter, and one key serves both directions.
// The stream follows whatever it is given, but keeps, for the keys in force, the counter ranges
// each connection used: starting counters (or counters advancing) into a used range, or into the
// other direction's, mean key and nonce pairs are used twice, and are logged once per connection.
class DataPacketStreamClientSide : public DataPacketStream
{
public:
    static constexpr uint32_t NonceLength = 33;

    DataPacketStreamClientSide(unifiedprotocol::Platform *platform, CryptoFactory *factory);

    // Keys other than the ones in force start an empty record of used counters.
    void setKeys(std::string encryptionKey, std::string authenticationKey) override;
    // Also reached through setChannel: the connection's ranges are closed, a new one may warn again.
    void closeChannel() override;

protected:
    void processIncomingPacket(const unsigned char *payload, uint32_t length, uint16_t type) override;
    void onMessageCounted() override;

private:
    void handleNonce(const unsigned char *payload, uint32_t length);
    void warnOfReuse();

    NonceRangeRecord mUsedCounters;
    // SHA-256 of the keys in force, so that the same keys again keep the record.
    std::array<unsigned char, 32> mKeyDigest{};
    bool mHasKeyDigest = false;
    bool mReuseWarned = false;
};

} // namespace unifiedprotocoldataplane
