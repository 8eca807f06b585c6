#pragma once

// An in-memory stand-in for the HID report streams between the client and the emulated Button.
// Each direction is a queue of whole reports that can drop, duplicate, reorder and corrupt
// reports and pace them to a fixed report rate. Impairments use a seeded generator, so a run's
// pattern of faults depends only on the seed and the order of the reports.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <random>
#include <vector>

namespace buttonemu {

using Report = std::vector<uint8_t>;

struct Impairments
{
    double drop = 0;      // probability a report is lost
    double duplicate = 0; // probability a report arrives twice
    double reorder = 0;   // probability a report is held back behind the next one
    double corrupt = 0;   // probability one byte of a report is flipped
};

class ReportQueue
{
public:
    explicit ReportQueue(uint32_t seed) : mRandom(seed) {}

    void setImpairments(const Impairments &impairments);
    // Reports per second accepted by push (0: unpaced). A paced push waits for its slot.
    void setPace(uint32_t reportsPerSecond);
    // At most this many reports wait; a push beyond waits for room (0: unbounded).
    void setCapacity(size_t reports);
    size_t depth() const;

    void push(Report report);
    // Waits up to timeout for a report.
    bool pop(Report &report, std::chrono::milliseconds timeout);
    // Wakes every waiting pop and makes further pops fail at once.
    void close();

    uint64_t pushed() const;
    uint64_t dropped() const;

private:
    bool chance(double p);

    mutable std::mutex mMutex;
    std::condition_variable mReady;
    std::condition_variable mRoom;
    size_t mCapacity = 0;
    std::deque<Report> mQueue;
    Report mHeldBack;
    bool mHolding = false;
    bool mClosed = false;
    Impairments mImpairments;
    std::mt19937 mRandom;
    uint32_t mPace = 0;
    std::chrono::steady_clock::time_point mNextSlot{};
    uint64_t mPushed = 0;
    uint64_t mDropped = 0;
};

// Both directions: toButton carries the client's output reports, toClient the Button's input reports.
struct ReportPipe
{
    explicit ReportPipe(uint32_t seed = 1) : toButton(seed), toClient(seed * 7919u + 1) {}
    void close()
    {
        toButton.close();
        toClient.close();
    }
    ReportQueue toButton;
    ReportQueue toClient;
};

} // namespace buttonemu
