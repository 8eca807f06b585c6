#pragma once

#include "TVKScreenGrabberData.h"
#include "TVKScreenGrabberElement.h"
#include "TVKScreenGrabberImage.h"
#include "TVKTimestampProvider.h"

#include <QMutex>
#include <QStringList>
#include <QThread>

#include <atomic>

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
        QMutexLocker locker(&mvMutex);
        mvItems.append(item);
        mvOwners.append(item->mpGetLockOwners().join(QLatin1Char(',')));
        mvThreads.append(QThread::currentThread());
        ++mvCount;
    }

    int count() const { return mvCount; }
    QStringList owners()
    {
        QMutexLocker locker(&mvMutex);
        return mvOwners;
    }
    QList<QThread *> threads()
    {
        QMutexLocker locker(&mvMutex);
        return mvThreads;
    }

private:
    QMutex mvMutex;
    QList<TVKScreenGrabberDataBase *> mvItems;
    QStringList mvOwners;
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
