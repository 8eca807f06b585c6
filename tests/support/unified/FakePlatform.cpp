/*
 * Simulates time, timers, logging and unique ids for the engine under test. registerTimer() stores
 * each timer with an absolute due time, and advance() repeatedly picks the earliest one due, moves
 * the clock to it, updates the map and only then calls the listener. Callbacks therefore see the
 * due time as the current time and may change the map.
 */
#include "FakePlatform.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

int FakePlatform::registerTimer(unifiedprotocol::PlatformEventListener *listener, int intervalMs,
                                void *context, bool singleShot)
{
    // The failure is used up by this call, so the next registration works again.
    if (mFailNextTimer) {
        mFailNextTimer = false;
        return 0;
    }
    // Ids start at 1, keeping 0 free to mean failure, and rise, so the map's order is the order of
    // registration.
    const int id = mNextId++;
    mTimers[id] = Timer{listener, intervalMs, context, singleShot, mNow + std::max(intervalMs, 0)};
    return id;
}

void FakePlatform::unregisterTimer(int timerId)
{
    mTimers.erase(timerId);
}

void FakePlatform::log(int level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    // Formatting consumes a va_list, so the length is measured on a copy and args stays usable for
    // the real pass.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // One extra byte holds the terminator; a negative length from a format error counts as 0.
    std::vector<char> buffer(size_t(std::max(length, 0)) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    mLog.push_back(LogLine{level, std::string(buffer.data())});
}

std::string FakePlatform::generateUuid()
{
    char text[40];
    std::snprintf(text, sizeof text, "{00000000-0000-4000-8000-%012x}", ++mUuidCount);
    return text;
}

void FakePlatform::advance(int64_t ms)
{
    const int64_t target = mNow + ms;
    for (;;) {
        // The earliest due timer; among equals the one registered first.
        auto next = mTimers.end();
        for (auto it = mTimers.begin(); it != mTimers.end(); ++it) {
            // The strict comparison keeps the lower id when two timers are due at the same time.
            if (it->second.due <= target && (next == mTimers.end() || it->second.due < next->second.due))
                next = it;
        }
        if (next == mTimers.end())
            break;
        // Copied because the entry may be erased below or by the listener.
        const int id = next->first;
        const Timer timer = next->second;
        mNow = std::max(mNow, timer.due);
        // Done before the callback, so a listener that unregisters its own timer has the last
        // word. With the clock at 0 and a repeating interval of 100, advance(250) fires at 100 and
        // 200 and leaves 300 due. The minimum step of 1 keeps a zero interval from looping
        // forever.
        if (timer.singleShot)
            mTimers.erase(next);
        else
            next->second.due = timer.due + std::max(timer.intervalMs, 1);
        if (timer.listener)
            timer.listener->timerEvent(id, timer.context);
    }
    mNow = target;
}

bool FakePlatform::logContains(const std::string &text, int level) const
{
    return std::any_of(mLog.begin(), mLog.end(), [&](const LogLine &line) {
        return (level < 0 || line.level == level) && line.text.find(text) != std::string::npos;
    });
}
