/*
 * Derives a timer period in milliseconds from the monotonic clock's resolution; the clock is only
 * queried, and no system setting is changed.
 */
#include "platform/TimerResolution.h"

#include <algorithm>
#include <ctime>

namespace platform {

unsigned timerPeriodFor(const TimerCapabilities &caps)
{
    if (!caps.valid)
        return 1;
    // The lower bound is at least 1, but the maximum is applied last and wins if it is smaller.
    return std::min(std::max(caps.minimumPeriod, 1u), caps.maximumPeriod);
}

unsigned raiseTimerResolution()
{
    timespec res{};
    TimerCapabilities caps;
    if (::clock_getres(CLOCK_MONOTONIC, &res) == 0) {
        caps.valid = true;
        // Division drops fractions: 4000000 ns give 4, while 1 ns gives 0, which timerPeriodFor()
        // raises to 1.
        caps.minimumPeriod = static_cast<unsigned>(res.tv_sec * 1000 + res.tv_nsec / 1000000);
        caps.maximumPeriod = 1000000;
    }
    return timerPeriodFor(caps);
}

} // namespace platform
