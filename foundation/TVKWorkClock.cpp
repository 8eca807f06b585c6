/*
 * Answers millisecond readings whose zero point is arbitrary, so only differences between two
 * readings mean anything.
 */
#include "TVKWorkClock.h"

#include <chrono>

qint64 gfMonotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 TVKWorkClock::nowMs() const
{
    return now ? now() : gfMonotonicMs();
}
