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

// Scope lock over a QMutex that a TSan build can see. Unlocks early with mpUnlock.
class TVKVisibleMutexLocker
{
public:
    explicit TVKVisibleMutexLocker(QMutex *mutex) : mvMutex(mutex)
    {
        mvMutex->lock();
#if defined(__SANITIZE_THREAD__)
        __tsan_acquire(mvMutex);
#endif
    }
    ~TVKVisibleMutexLocker()
    {
        mpUnlock();
    }
    TVKVisibleMutexLocker(const TVKVisibleMutexLocker &) = delete;
    TVKVisibleMutexLocker &operator=(const TVKVisibleMutexLocker &) = delete;

    void mpUnlock()
    {
        if (!mvMutex)
            return;
#if defined(__SANITIZE_THREAD__)
        __tsan_release(mvMutex);
#endif
        mvMutex->unlock();
        mvMutex = nullptr;
    }

private:
    QMutex *mvMutex;
};
