#pragma once

#include "TVKScreenGrabberData.h"
#include "TVKScreenGrabberElement.h"
#include "TVKScreenGrabberImage.h"
#include "TVKTimestampProvider.h"
#include "TVKVisibleMutexLocker.h"

#include <QMutex>
#include <QStringList>
#include <QThread>

#include <atomic>

// A copy with storage of its own: Qt's implicit sharing hands lists over through reference counts
// that ThreadSanitizer cannot see in Debian's Qt, so a shared copy read here while another thread
// appends to the original shows up as a race.
template <typename T> QList<T> unshared(const QList<T> &list)
{
    return QList<T>(list.begin(), list.end());
}

// Records what reaches it: the item, the thread, and who held the item at that moment.
class RecordingElement : public TVKScreenGrabberElement
{
public:
    explicit RecordingElement(const QString &name = QStringLiteral("RecordingElement"))
        : TVKScreenGrabberElement(name)
    {
    }

    void mpProcessData(TVKScreenGrabberDataBase *item) override
    {
        TVKVisibleMutexLocker locker(&mvMutex);
        mvItems.append(item);
        mvOwners.append(item->mpGetLockOwners().join(QLatin1Char(',')));
        mvThreads.append(QThread::currentThread());
        ++mvCount;
    }

    void mpPrepareAhead(TVKScreenGrabberDataBase *item) override
    {
        TVKVisibleMutexLocker locker(&mvMutex);
        mvPrepared.append(item->mpGetLockOwners().join(QLatin1Char(',')) + QLatin1Char('@') +
                          QString::number(quintptr(QThread::currentThread()), 16));
    }

    int count() const { return mvCount; }
    QStringList owners()
    {
        TVKVisibleMutexLocker locker(&mvMutex);
        return unshared(mvOwners);
    }
    // Who held each item handed to mpPrepareAhead, and on which thread: "owners@thread".
    QStringList prepared()
    {
        TVKVisibleMutexLocker locker(&mvMutex);
        return unshared(mvPrepared);
    }
    QList<QThread *> threads()
    {
        TVKVisibleMutexLocker locker(&mvMutex);
        return unshared(mvThreads);
    }

private:
    QMutex mvMutex;
    QList<TVKScreenGrabberDataBase *> mvItems;
    QStringList mvOwners;
    QStringList mvPrepared;
    QList<QThread *> mvThreads;
    std::atomic<int> mvCount{0};
};

// A clock the test sets by hand.
class ManualClock : public TVKTimestampProvider
{
public:
    quint32 mpGetTimestamp() override { return mvNow; }
    std::atomic<quint32> mvNow{0};
};

// A frame item with a current and a spare image of the given size, held by the test under "test"
// until the fixture goes.
class HeldItem
{
public:
    HeldItem(int width, int height, TVKTimestampProvider *clock = nullptr)
        : mvItem(new TVKScreenGrabberData(1, clock))
    {
        mvItem->mpLock(QStringLiteral("test"));
        auto *current = new TVKScreenGrabberImage(1);
        current->mpSetProperties(width, height, QImage::Format_RGB32);
        auto *spare = new TVKScreenGrabberImage(2);
        mvItem->mpSetCurrentImage(current);
        mvItem->mpSetSpareImage(spare);
    }
    ~HeldItem() { mvItem->mpUnlock(QStringLiteral("test")); }
    HeldItem(const HeldItem &) = delete;
    HeldItem &operator=(const HeldItem &) = delete;

    TVKScreenGrabberData *operator->() const { return mvItem; }
    TVKScreenGrabberData *get() const { return mvItem; }

private:
    TVKScreenGrabberData *mvItem;
};
