#pragma once

#include "TVKVisibleMutexLocker.h"

// Short names for the Button link's ThreadSanitizer hand-over marks (see TVKVisibleMutexLocker.h).
#define LUMI_TSAN_ACQUIRE(p) gfVisibleHandOverAcquire(p)
#define LUMI_TSAN_RELEASE(p) gfVisibleHandOverRelease(p)

using TsanVisibleLocker = TVKVisibleMutexLocker;

// Marks the end of a thread's run for whoever learns through QThread::wait that it ended
// (LUMI_TSAN_ACQUIRE on the same object after the wait).
class TsanThreadEnd
{
public:
    explicit TsanThreadEnd(void *thread) : mvThread(thread) {}
    ~TsanThreadEnd() { LUMI_TSAN_RELEASE(mvThread); }
    TsanThreadEnd(const TsanThreadEnd &) = delete;
    TsanThreadEnd &operator=(const TsanThreadEnd &) = delete;

private:
    void *mvThread;
};
