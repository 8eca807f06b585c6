#pragma once

#include <QMutex>
#include <QStringList>

// Base of every frame item. Items are reference-counted by named holders: each holder locks under
// its own name and unlocks under the same name; the unlock that brings the count to 0 deletes the
// item. An item that was never locked is deleted by its creator.
class TVKScreenGrabberDataBase
{
public:
    explicit TVKScreenGrabberDataBase(int id);
    virtual ~TVKScreenGrabberDataBase();
    TVKScreenGrabberDataBase(const TVKScreenGrabberDataBase &) = delete;
    TVKScreenGrabberDataBase &operator=(const TVKScreenGrabberDataBase &) = delete;

    // Adds a hold; a non-empty owner name is listed until the matching unlock.
    void mpLock(const QString &owner);
    // Drops a hold and removes the first listed entry of the name. The last unlock deletes the
    // item: the caller must not touch it afterwards.
    void mpUnlock(const QString &owner);
    // More than one hold: a pool holds each of its items once, so an item with only the pool's
    // hold is free for reuse.
    bool mpIsInUse();
    QStringList mpGetLockOwners();
    int mpGetId() const { return mvId; }

private:
    const int mvId;
    QMutex mvMutex;
    int mvLockCount = 0;
    QStringList mvLockOwners;
};
