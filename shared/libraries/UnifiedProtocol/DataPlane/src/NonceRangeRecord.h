#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace unifiedprotocoldataplane {

// Which message counters have been used under one pair of keys. The Salsa20 key serves both
// directions, and so does the VMAC key, so a counter value may be used once per key space: by the
// send or by the receive direction, on one connection. The record keeps the ranges each connection
// used, and tells when a new set of starting counters, or a counter as it advances, meets a range
// already used or the other direction's range. Counters wrap modulo 2^64; ranges do too.
class NonceRangeRecord
{
public:
    enum Counter
    {
        SendCipher = 0,
        ReceiveCipher = 1,
        SendAuth = 2,
        ReceiveAuth = 3,
        CounterCount = 4
    };
    using Counters = std::array<uint64_t, CounterCount>;

    // Forgets every range (new keys).
    void clear();
    // Closes the ranges in use at the counters' current values and opens new ones at starts. True
    // when a new range starts inside a used one or where the other direction starts.
    bool begin(const Counters &starts, const Counters &current);
    // Closes the ranges in use at the counters' current values (the connection ended).
    void close(const Counters &current);
    // Whether a counter in use has reached the start of another range of its key space.
    bool reached(const Counters &current) const;
    bool isOpen() const { return mOpen; }

private:
    struct Range
    {
        uint64_t start;
        uint64_t length; // values used from start on, modulo 2^64
    };

    static int partner(int counter) { return counter ^ 1; }
    static int space(int counter) { return counter / 2; }
    void computeLimits();

    std::vector<Range> mUsed[2]; // closed ranges per key space: cipher, authenticator
    bool mOpen = false;
    Counters mStarts{};
    // For each open counter: how many values it may use before it meets another range.
    Counters mLimits{};
};

} // namespace unifiedprotocoldataplane
