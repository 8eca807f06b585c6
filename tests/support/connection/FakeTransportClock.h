#pragma once

#include "TransportBase.h"

#include <atomic>

// Installs a manual millisecond clock for the transport stack while it lives; a sleep advances it.
class FakeTransportClock
{
public:
    explicit FakeTransportClock(uint32_t start = 100000)
    {
        now() = start;
        gfSetTransportClock([] { return now().load(); }, [](uint32_t ms) { now() += ms; });
    }
    ~FakeTransportClock() { gfSetTransportClock(nullptr, nullptr); }
    FakeTransportClock(const FakeTransportClock &) = delete;
    FakeTransportClock &operator=(const FakeTransportClock &) = delete;

    void advance(uint32_t ms) { now() += ms; }
    uint32_t value() const { return now().load(); }

private:
    static std::atomic<uint32_t> &now()
    {
        static std::atomic<uint32_t> value{0};
        return value;
    }
};
