#pragma once

#include "TransportBase.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Hex dump of every HID report exchanged with the Button, one line per report, for diagnosis. On
// only when the "/.logtraffic" marker exists at start. The file is created owner-only in the
// per-user state folder and never over an existing name; it starts again from its beginning each
// time it passes the size limit. Both link threads log through one instance.
class TrafficLoggerEmb
{
public:
    static constexpr uint32_t kDefaultSizeLimit = 5242880;
    static constexpr size_t kLineBufferSize = 20480;

    struct Options
    {
        std::string marker = "/.logtraffic";
        std::string folder; // empty: the per-user state folder
        uint32_t sizeLimit = kDefaultSizeLimit;
    };

    // The process's logger, built on first use with the default options.
    static TrafficLoggerEmb &instance();

    TrafficLoggerEmb();
    explicit TrafficLoggerEmb(const Options &options);
    ~TrafficLoggerEmb();
    TrafficLoggerEmb(const TrafficLoggerEmb &) = delete;
    TrafficLoggerEmb &operator=(const TrafficLoggerEmb &) = delete;

    void logSent(const char *report, uint32_t length) { logReport("SEND", report, length); }
    void logReceived(const char *report, uint32_t length) { logReport("RECV", report, length); }

    bool isEnabled() const { return mvEnabled; }
    bool hasFile() const { return mvFile != nullptr; }
    const std::string &fileName() const { return mvFileName; }

    // The line for one report, without the time field's value; exposed for the tests of its layout.
    static std::string formatReportBytes(const char *report, uint32_t length);

private:
    void logReport(const char *direction, const char *report, uint32_t length);
    void writeAll(const char *data, size_t length);

    Mutex mvFileM{"TrafficLoggerEmb::mvFileM"};
    FILE *mvFile = nullptr;
    uint32_t mvLineCounter = 0;
    bool mvEnabled = false;
    std::string mvFileName;
    uint32_t mvSizeLimit = kDefaultSizeLimit;
    uint64_t mvBytesWritten = 0;
};
