#pragma once

// Qt's mutexes and semaphores are built on raw futexes that ThreadSanitizer cannot see; a TSan
// build is told about each hand-over that goes through them.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#define LUMI_TSAN_ACQUIRE(p) __tsan_acquire(p)
#define LUMI_TSAN_RELEASE(p) __tsan_release(p)
#else
#define LUMI_TSAN_ACQUIRE(p) ((void)(p))
#define LUMI_TSAN_RELEASE(p) ((void)(p))
#endif

#include <QMutex>

// A QMutexLocker whose hand-overs ThreadSanitizer sees.
class TsanVisibleLocker
{
public:
    explicit TsanVisibleLocker(QMutex *mutex) : mvMutex(mutex)
    {
        mvMutex->lock();
        LUMI_TSAN_ACQUIRE(mvMutex);
    }
    ~TsanVisibleLocker()
    {
        LUMI_TSAN_RELEASE(mvMutex);
        mvMutex->unlock();
    }
    TsanVisibleLocker(const TsanVisibleLocker &) = delete;
    TsanVisibleLocker &operator=(const TsanVisibleLocker &) = delete;

private:
    QMutex *mvMutex;
};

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
