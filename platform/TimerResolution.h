#pragma once

namespace platform {

// What the system's timer can offer: whether it answered and its period range in ms.
struct TimerCapabilities
{
    bool valid = false;
    unsigned minimumPeriod = 0;
    unsigned maximumPeriod = 0;
};

// The timer period the process asks for: 1 ms when the timer did not answer, else the
// larger of its minimum and 1, limited to its maximum.
unsigned timerPeriodFor(const TimerCapabilities &caps);

// Raises the process-wide timer resolution to timerPeriodFor(the system's capabilities).
// Linux timers already have sub-millisecond resolution, so this only computes the period.
unsigned raiseTimerResolution();

} // namespace platform
