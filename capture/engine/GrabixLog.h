#pragma once

#include <cstdarg>
#include <cstdio>
#include <mutex>

// The engine's own log: one text file, written only when it already exists, so logging stays
// off until somebody creates the file. Lines are "HH:MM:SS.mmm | message".
class GrabixLog
{
public:
    GrabixLog() = default;
    ~GrabixLog();
    GrabixLog(const GrabixLog &) = delete;
    GrabixLog &operator=(const GrabixLog &) = delete;

    // The name is relative to the current folder; at most 255 bytes are kept.
    void Open(const char *name);
    void Close();
    void Write(const char *format, ...) __attribute__((format(printf, 2, 3)));

private:
    std::mutex mvLock;
    std::FILE *mvFile = nullptr;
    char mvName[256] = "Log.log";
};
