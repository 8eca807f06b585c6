/*
 * Keeps closed counter ranges per key space and compares the open ones with them using unsigned
 * subtraction, which stays right across the wrap at 2^64. begin opens four ranges and computes
 * their limits, reached tests against those limits, and close files what was used.
 */
#include "NonceRangeRecord.h"

#include <cstddef>
#include <limits>

namespace unifiedprotocoldataplane {

void NonceRangeRecord::clear()
{
    mUsed[0].clear();
    mUsed[1].clear();
    mOpen = false;
}

void NonceRangeRecord::close(const Counters &current)
{
    if (!mOpen)
        return;
    for (int c = 0; c < CounterCount; ++c) {
        // The current value itself is still unused: start 10 and current 13 give length 3, for 10,
        // 11 and 12.
        const uint64_t used = current[std::size_t(c)] - mStarts[std::size_t(c)];
        if (used != 0)
            mUsed[space(c)].push_back(Range{mStarts[std::size_t(c)], used});
    }
    mOpen = false;
}

bool NonceRangeRecord::begin(const Counters &starts, const Counters &current)
{
    close(current);
    mStarts = starts;
    mOpen = true;
    bool meets = false;
    for (int c = 0; c < CounterCount; ++c) {
        const uint64_t start = starts[std::size_t(c)];
        if (start == starts[std::size_t(partner(c))])
            meets = true;
        for (const Range &range : mUsed[space(c)]) {
            // For a range from 3 with length 4, start 5 gives 2 and meets it; start 2 wraps to a
            // huge number and does not.
            if (start - range.start < range.length)
                meets = true;
        }
    }
    computeLimits();
    return meets;
}

void NonceRangeRecord::computeLimits()
{
    for (int c = 0; c < CounterCount; ++c) {
        const uint64_t start = mStarts[std::size_t(c)];
        uint64_t limit = std::numeric_limits<uint64_t>::max();
        auto consider = [&](uint64_t other) {
            const uint64_t distance = other - start;
            // Distance 0 is an overlap begin has already reported. With starts 100 and 150, the
            // first counter's limit is 50.
            if (distance != 0 && distance < limit)
                limit = distance;
        };
        consider(mStarts[std::size_t(partner(c))]);
        for (const Range &range : mUsed[space(c)])
            consider(range.start);
        mLimits[std::size_t(c)] = limit;
    }
}

bool NonceRangeRecord::reached(const Counters &current) const
{
    if (!mOpen)
        return false;
    for (int c = 0; c < CounterCount; ++c) {
        // The next message would use the first value of the other range.
        if (current[std::size_t(c)] - mStarts[std::size_t(c)] >= mLimits[std::size_t(c)])
            return true;
    }
    return false;
}

} // namespace unifiedprotocoldataplane
