#include "TVKScreenGrabberDataBase.h"

TVKScreenGrabberDataBase::TVKScreenGrabberDataBase(int id) : mvId(id)
{
}

TVKScreenGrabberDataBase::~TVKScreenGrabberDataBase() = default;

void TVKScreenGrabberDataBase::mpLock(const QString &owner)
{
    QMutexLocker lock(&mvMutex);
    ++mvLockCount;
    if (!owner.isEmpty())
        mvLockOwners.append(owner);
}

void TVKScreenGrabberDataBase::mpUnlock(const QString &owner)
{
    bool last;
    {
        QMutexLocker lock(&mvMutex);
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
    QMutexLocker lock(&mvMutex);
    return mvLockCount > 1;
}

QStringList TVKScreenGrabberDataBase::mpGetLockOwners()
{
    QMutexLocker lock(&mvMutex);
    return mvLockOwners;
}
