#pragma once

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

private:
    QRecursiveMutex *mvMutex;
};

// Scope lock of a TVKMutex.
class TVKMutexLocker
{
public:
    explicit TVKMutexLocker(TVKMutex *mutex) : mvMutex(mutex) { mvMutex->mpLock(); }
    ~TVKMutexLocker() { mvMutex->mpUnlock(); }
    TVKMutexLocker(const TVKMutexLocker &) = delete;
    TVKMutexLocker &operator=(const TVKMutexLocker &) = delete;

private:
    TVKMutex *mvMutex;
};
