#pragma once

#include "VXErrorHandler.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

// A log sink of the mirroring library that keeps every formatted line, for tests that check what
// the library logged. Install it with client.SetLogger(&capture.sink).
class QlpLogCapture
{
public:
    QlpLogCapture()
    {
        sink.SetLevel(1000);
        sink.SetCallback(&QlpLogCapture::print, this);
    }

    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lines;
    }
    // How many lines contain the text.
    int count(const std::string &text) const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        int found = 0;
        for (const std::string &line : m_lines)
            found += line.find(text) != std::string::npos ? 1 : 0;
        return found;
    }
    bool contains(const std::string &text) const { return count(text) > 0; }

    VXLogSink sink;

private:
    static void print(VXLogSink *from, int, const char *format, va_list args)
    {
        char line[2048];
        std::vsnprintf(line, sizeof line, format, args);
        auto *self = static_cast<QlpLogCapture *>(from->GetContext());
        std::lock_guard<std::mutex> guard(self->m_lock);
        self->m_lines.emplace_back(line);
    }

    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
};
