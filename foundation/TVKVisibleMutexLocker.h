#pragma once

#include <QMutex>

// Qt's mutexes and thread waits hand over through raw futexes that ThreadSanitizer cannot see; a TSan build
// is told about each hand-over so that the data they guard is not reported as raced.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

// Marks the end of a thread's work (release, as its last step) and a waiter's view of it (acquire,
// after QThread::wait), for the same reason.
inline void gfVisibleHandOverRelease(void *object)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(object);
#else
    (void)object;
#endif
}

inline void gfVisibleHandOverAcquire(void *object)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(object);
#else
    (void)object;
#endif
}

// Scope lock that a TSan build can see, over any mutex with lock() and unlock(): QMutex, TVKMutex,
// std::mutex. Unlocks early with mpUnlock.
template <typename Lockable>
class TVKVisibleLocker
{
public:
    explicit TVKVisibleLocker(Lockable *mutex) : mvMutex(mutex)
    {
        mvMutex->lock();
        gfVisibleHandOverAcquire(mvMutex);
    }
    ~TVKVisibleLocker() { mpUnlock(); }
    TVKVisibleLocker(const TVKVisibleLocker &) = delete;
    TVKVisibleLocker &operator=(const TVKVisibleLocker &) = delete;

    void mpUnlock()
    {
        if (!mvMutex)
            return;
        gfVisibleHandOverRelease(mvMutex);
        mvMutex->unlock();
        mvMutex = nullptr;
    }

private:
    Lockable *mvMutex;
};

using TVKVisibleMutexLocker = TVKVisibleLocker<QMutex>;

// Marks the end of a thread's run for whoever learns through QThread::wait that it ended
// (gfVisibleHandOverAcquire on the same object after the wait). Declare it first in run().
class TVKVisibleThreadEnd
{
public:
    explicit TVKVisibleThreadEnd(void *thread) : mvThread(thread) {}
    ~TVKVisibleThreadEnd() { gfVisibleHandOverRelease(mvThread); }
    TVKVisibleThreadEnd(const TVKVisibleThreadEnd &) = delete;
    TVKVisibleThreadEnd &operator=(const TVKVisibleThreadEnd &) = delete;

private:
    void *mvThread;
};
