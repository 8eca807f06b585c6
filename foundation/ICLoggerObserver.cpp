#include "ICLoggerObserver.h"

#include "ICLoggerModel.h"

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
        QMutexLocker lock(&mvMutex);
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
    QMutexLocker lock(&mvMutex);
    return mvLevel;
}

QString ICLoggerObserver::mpGetName() const
{
    QMutexLocker lock(&mvMutex);
    return mvName;
}

void ICLoggerObserver::mfSetName(const QString &name)
{
    QMutexLocker lock(&mvMutex);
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
    QMutexLocker lock(&mvMutex);
    mvModel = model;
}

ICLoggerModel *ICLoggerObserver::mpGetModel() const
{
    QMutexLocker lock(&mvMutex);
    return mvModel.data();
}

void ICLoggerObserver::mpSlotInitialize()
{
    mpInitialize();
}
void ICLoggerObserver::mpSlotLogEvent(const ICLoggerItem &item)
{
    mpLogEvent(item);
}
void ICLoggerObserver::mpSlotFinalize()
{
    mpFinalize();
}

void ICLoggerObserver::mpSlotPrepareForFinalization()
{
    if (mvThread)
        mvThread->quit();
}
