#pragma once

#include "TVKVisibleMutexLocker.h"

class QRecursiveMutex;

// A heap-held recursive mutex: the same thread may lock it again while holding it.
class TVKMutex
{
public:
    TVKMutex();
    ~TVKMutex();
    TVKMutex(const TVKMutex &) = delete;
    TVKMutex &operator=(const TVKMutex &) = delete;

    void mpLock();
    void mpUnlock();
    // The standard names, so the mutex serves the scope lockers.
    void lock() { mpLock(); }
    void unlock() { mpUnlock(); }

private:
    QRecursiveMutex *mvMutex;
};

// Scope lock of a TVKMutex, of the same family as TVKVisibleMutexLocker.
using TVKMutexLocker = TVKVisibleLocker<TVKMutex>;
