#pragma once

#include "Platform.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// A platform whose clock only moves when the test advances it. Timers fire in time order during
// advance(), on the caller's stack; a listener may register or unregister timers while it runs.
// Log lines are kept (formatted, without tag) instead of printed.
class FakePlatform : public unifiedprotocol::Platform
{
public:
    struct LogLine
    {
        int level;
        std::string text;
    };

    int registerTimer(unifiedprotocol::PlatformEventListener *listener, int intervalMs, void *context,
                      bool singleShot) override;
    void unregisterTimer(int timerId) override;
    int64_t getElapsedTimeMs() override { return mNow; }
    __attribute__((format(printf, 3, 4))) void log(int level, const char *format, ...) override;
    std::string generateUuid() override;
    std::string getCurrentTime() override { return "2024-01-01T00:00:00"; }
    std::string getOsName() override { return "Windows"; }

    // Moves the clock forward, firing every timer that falls due on the way.
    void advance(int64_t ms);
    // Makes the next registerTimer fail (id 0), as a platform out of timers would.
    void failNextTimer() { mFailNextTimer = true; }

    bool isTimerActive(int timerId) const { return mTimers.count(timerId) != 0; }
    int activeTimerCount() const { return int(mTimers.size()); }

    const std::vector<LogLine> &logLines() const { return mLog; }
    // Whether any kept line contains the text (at the level, when one is given).
    bool logContains(const std::string &text, int level = -1) const;
    void clearLog() { mLog.clear(); }

private:
    struct Timer
    {
        unifiedprotocol::PlatformEventListener *listener;
        int intervalMs;
        void *context;
        bool singleShot;
        int64_t due;
    };

    int64_t mNow = 0;
    int mNextId = 1;
    int mUuidCount = 0;
    bool mFailNextTimer = false;
    std::map<int, Timer> mTimers;
    std::vector<LogLine> mLog;
};
