#include "TVKMutex.h"

#include "TVKVisibleMutexLocker.h"

#include <QRecursiveMutex>

TVKMutex::TVKMutex() : mvMutex(new QRecursiveMutex) {}
TVKMutex::~TVKMutex() { delete mvMutex; }

void TVKMutex::mpLock()
{
    mvMutex->lock();
    gfVisibleHandOverAcquire(mvMutex);
}

void TVKMutex::mpUnlock()
{
    QRecursiveMutex *mutex = mvMutex;
    gfVisibleHandOverRelease(mutex);
    mutex->unlock();
}
