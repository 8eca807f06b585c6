#pragma once

#include <cstdint>
#include <string>

namespace unifiedprotocol {

// Receives the platform's timer callbacks.
class PlatformEventListener
{
public:
    virtual ~PlatformEventListener() = default;
    // The timer fired; context is the pointer given when it was registered.
    virtual void timerEvent(int timerId, void *context) = 0;
};

// Everything the library asks of its host: timers, a clock, logging and identity texts. All calls
// and all listener callbacks happen on the thread that owns the platform object.
class Platform
{
public:
    // Log levels of the whole library.
    enum LogLevel
    {
        Info = 0,
        Debug = 1,
        Warn = 2,
        Error = 3
    };

    virtual ~Platform() = default;
    // Starts a timer; the listener is borrowed. Returns the timer id, below 1 on failure.
    virtual int registerTimer(PlatformEventListener *listener, int intervalMs, void *context,
                              bool singleShot) = 0;
    // Stops a timer; an unknown id changes nothing.
    virtual void unregisterTimer(int timerId) = 0;
    // Milliseconds since the platform object was made.
    virtual int64_t getElapsedTimeMs() = 0;
    // printf-style log line. The format is always a literal of ours: peer text goes in as "%s".
    __attribute__((format(printf, 3, 4))) virtual void log(int level, const char *format, ...) = 0;
    virtual std::string generateUuid() = 0;
    // Local date and time, ISO 8601 without zone ("2024-05-01T13:45:00").
    virtual std::string getCurrentTime() = 0;
    virtual std::string getOsName() = 0;
};

} // namespace unifiedprotocol
