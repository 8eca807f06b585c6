#include "ICLoggerObserver.h"

#include "ICLoggerModel.h"
#include "TVKVisibleMutexLocker.h"

#include <QThread>

ICLoggerObserver::ICLoggerObserver(int level, const QString &name) : mvLevel(level), mvName(name)
{
}

ICLoggerObserver::~ICLoggerObserver() = default;

void ICLoggerObserver::mpSetLevel(int level)
{
    int oldLevel;
    ICLoggerModel *model;
    {
        TVKVisibleMutexLocker lock(&mvMutex);
        oldLevel = mvLevel;
        mvLevel = level;
        model = mvModel.data();
    }
    // Our own mutex is released before the model's mutexes are taken.
    if (model)
        model->mfUpdateMinimumType(oldLevel, level);
}

int ICLoggerObserver::mpGetLevel() const
{
    TVKVisibleMutexLocker lock(&mvMutex);
    return mvLevel;
}

QString ICLoggerObserver::mpGetName() const
{
    TVKVisibleMutexLocker lock(&mvMutex);
    return mvName;
}

void ICLoggerObserver::mfSetName(const QString &name)
{
    TVKVisibleMutexLocker lock(&mvMutex);
    mvName = name;
}

void ICLoggerObserver::mpSetThread(QThread *thread)
{
    mvThread = thread;
}
QThread *ICLoggerObserver::mpGetThread() const
{
    return mvThread;
}

void ICLoggerObserver::mpSetModel(ICLoggerModel *model)
{
    TVKVisibleMutexLocker lock(&mvMutex);
    mvModel = model;
}

ICLoggerModel *ICLoggerObserver::mpGetModel() const
{
    TVKVisibleMutexLocker lock(&mvMutex);
    return mvModel.data();
}

void ICLoggerObserver::mpSlotInitialize()
{
    mpInitialize();
}
void ICLoggerObserver::mpSlotLogEvent(const ICLoggerItem &item)
{
    gfVisibleHandOverAcquire(const_cast<QMetaObject *>(&ICLoggerModel::staticMetaObject));
    gfVisibleHandOverAcquire(const_cast<ICLoggerItem *>(&item));
    mpLogEvent(item);
}
void ICLoggerObserver::mpSlotFinalize()
{
    mpFinalize();
    // The last step of this observer in its thread; the model deletes it after QThread::wait.
    gfVisibleHandOverRelease(this);
}

void ICLoggerObserver::mpSlotPrepareForFinalization()
{
    if (mvThread)
        mvThread->quit();
}
