/*
 * Hands reports from pushing threads to popping threads under one mutex, with one condition for
 * waiting reports and one for free room. A push passes pacing, then capacity, then the impairments
 * before its report is queued.
 */
#include "ReportPipe.h"

#include <thread>

namespace buttonemu {

void ReportQueue::setImpairments(const Impairments &impairments)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mImpairments = impairments;
}

void ReportQueue::setPace(uint32_t reportsPerSecond)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mPace = reportsPerSecond;
    mNextSlot = std::chrono::steady_clock::now();
}

void ReportQueue::setCapacity(size_t reports)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mCapacity = reports;
    mRoom.notify_all();
}

size_t ReportQueue::depth() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mQueue.size();
}

bool ReportQueue::chance(double p)
{
    return p > 0 && std::uniform_real_distribution<double>(0, 1)(mRandom) < p;
}

void ReportQueue::push(Report report)
{
    std::unique_lock<std::mutex> lock(mMutex);
    if (mPace) {
        // The slot is claimed under the lock but slept out without it, so pops go on meanwhile. At
        // 500 reports per second slots lie 2 ms apart; after an idle spell they restart from now,
        // without a burst.
        auto slot = mNextSlot;
        mNextSlot =
            std::max(slot, std::chrono::steady_clock::now()) + std::chrono::nanoseconds(1000000000ll / mPace);
        lock.unlock();
        std::this_thread::sleep_until(slot);
        lock.lock();
    }
    mRoom.wait(lock, [this] { return mClosed || mCapacity == 0 || mQueue.size() < mCapacity; });
    if (mClosed)
        return;
    ++mPushed;
    if (chance(mImpairments.drop)) {
        ++mDropped;
        return;
    }
    if (!report.empty() && chance(mImpairments.corrupt))
        report[std::uniform_int_distribution<size_t>(0, report.size() - 1)(mRandom)] ^= 0x5A;
    const bool twice = chance(mImpairments.duplicate);
    // With A held and B queued next, the order becomes B, A. Only one report is held at a time,
    // outside the capacity count, until a later push gets through.
    if (!mHolding && chance(mImpairments.reorder)) {
        mHeldBack = report;
        mHolding = true;
        return;
    }
    mQueue.push_back(report);
    if (twice)
        mQueue.push_back(report);
    if (mHolding) {
        mQueue.push_back(std::move(mHeldBack));
        mHolding = false;
    }
    mReady.notify_all();
}

bool ReportQueue::pop(Report &report, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mMutex);
    // Closing wins over content: reports still queued are not delivered afterwards.
    if (!mReady.wait_for(lock, timeout, [this] { return mClosed || !mQueue.empty(); }) || mClosed)
        return false;
    report = std::move(mQueue.front());
    mQueue.pop_front();
    mRoom.notify_all();
    return true;
}

void ReportQueue::close()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mClosed = true;
    mReady.notify_all();
    mRoom.notify_all();
}

uint64_t ReportQueue::pushed() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mPushed;
}

uint64_t ReportQueue::dropped() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDropped;
}

} // namespace buttonemu
