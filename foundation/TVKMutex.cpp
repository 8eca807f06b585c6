#include "TVKMutex.h"

#include <QRecursiveMutex>

// Qt's mutexes are built on raw futexes that ThreadSanitizer cannot see, so a TSan build tells it
// about each hand-over of the lock itself.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#define LUMI_TSAN_ACQUIRE(p) __tsan_acquire(p)
#define LUMI_TSAN_RELEASE(p) __tsan_release(p)
#else
#define LUMI_TSAN_ACQUIRE(p) ((void)(p))
#define LUMI_TSAN_RELEASE(p) ((void)(p))
#endif

TVKMutex::TVKMutex() : mvMutex(new QRecursiveMutex) {}
TVKMutex::~TVKMutex() { delete mvMutex; }

void TVKMutex::mpLock()
{
    mvMutex->lock();
    LUMI_TSAN_ACQUIRE(mvMutex);
}

void TVKMutex::mpUnlock()
{
    QRecursiveMutex *mutex = mvMutex;
    LUMI_TSAN_RELEASE(mutex);
    mutex->unlock();
}
