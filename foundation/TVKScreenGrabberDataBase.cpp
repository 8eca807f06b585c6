#include "TVKScreenGrabberDataBase.h"

#include "TVKVisibleMutexLocker.h"

TVKScreenGrabberDataBase::TVKScreenGrabberDataBase(int id) : mvId(id)
{
}

TVKScreenGrabberDataBase::~TVKScreenGrabberDataBase() = default;

void TVKScreenGrabberDataBase::mpLock(const QString &owner)
{
    TVKVisibleMutexLocker lock(&mvMutex);
    ++mvLockCount;
    if (!owner.isEmpty())
        mvLockOwners.append(owner);
}

void TVKScreenGrabberDataBase::mpUnlock(const QString &owner)
{
    bool last;
    {
        TVKVisibleMutexLocker lock(&mvMutex);
        --mvLockCount;
        if (!owner.isEmpty())
            mvLockOwners.removeOne(owner);
        last = mvLockCount == 0;
    }
    if (last)
        delete this;
}

bool TVKScreenGrabberDataBase::mpIsInUse()
{
    TVKVisibleMutexLocker lock(&mvMutex);
    return mvLockCount > 1;
}

QStringList TVKScreenGrabberDataBase::mpGetLockOwners()
{
    TVKVisibleMutexLocker lock(&mvMutex);
    return mvLockOwners;
}
