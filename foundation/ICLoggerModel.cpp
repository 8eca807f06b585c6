/*
 * Filters log calls by type and hands the accepted ones to the attached sinks through a Qt signal.
 * mpLog compares the type with mvMinimumLevel, builds an ICLoggerItem with thread and time, and
 * emits it. Adding, removing and re-levelling sinks adjust mvMinimumLevel, so types below it are
 * dropped before an item is built. Where both locks are needed, mvObserverMutex is taken before
 * mvLogMutex. Models are created on demand under gInstanceMutex and deleted through an exit
 * handler.
 */
#include "ICLoggerModel.h"

#include "ICLoggerObserver.h"
#include "TVKVisibleMutexLocker.h"
#include "platform/ThreadId.h"

#include <QMap>
#include <QThread>

#include <cstdlib>
#include <mutex>

namespace {

// The order is fixed: entry i names type i - 1, and both conversion functions rely on that shift.
const char *const gTypeWords[] = {"status", "debug", "diag", "info", "warn", "error", "fatal"};

QMutex gInstanceMutex;
ICLoggerModel *gDefaultModel = nullptr;
QMap<QString, ICLoggerModel *> *gNamedModels = nullptr;

void gfCleanUpModels()
{
    ICLoggerModel *model;
    {
        TVKVisibleMutexLocker lock(&gInstanceMutex);
        // Detached under the lock but deleted after its release: the destructor waits for sink
        // threads, and one of them could need gInstanceMutex through mpGetInstance.
        model = gDefaultModel;
        gDefaultModel = nullptr;
    }
    delete model;
    TVKVisibleMutexLocker lock(&gInstanceMutex);
    if (gNamedModels) {
        qDeleteAll(*gNamedModels);
        delete gNamedModels;
        gNamedModels = nullptr;
    }
}

void gfRegisterCleanUpOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(gfCleanUpModels); });
}

} // namespace

ICLoggerModel::ICLoggerModel() : QObject(nullptr)
{
}

ICLoggerModel::~ICLoggerModel()
{
    mpRemoveObserver(nullptr);
}

ICLoggerModel *ICLoggerModel::mpGetInstance(const QString &name)
{
    TVKVisibleMutexLocker lock(&gInstanceMutex);
    if (name.isEmpty()) {
        if (!gDefaultModel) {
            gDefaultModel = new ICLoggerModel;
            gfRegisterCleanUpOnce();
        }
        return gDefaultModel;
    }
    if (!gNamedModels)
        gNamedModels = new QMap<QString, ICLoggerModel *>;
    // A new name gets a null entry from operator[], which the reference then fills in.
    ICLoggerModel *&model = (*gNamedModels)[name];
    if (!model) {
        model = new ICLoggerModel;
        gfRegisterCleanUpOnce();
    }
    return model;
}

void ICLoggerModel::mpLog(int type, const QString &message, qint64 classId)
{
    TVKVisibleMutexLocker lock(&mvLogMutex);
    // With one sink at level 4, type 3 stops here. Without sinks the minimum is 5, so only -1 and
    // 5 go further.
    if (type != -1 && type < mvMinimumLevel)
        return;
    ICLoggerItem item(platform::currentThreadId(), classId, type, message, QDateTime::currentDateTime(),
                      QThread::currentThread()->objectName());
    // Threaded sinks receive the item through Qt's event queue (mpSlotLogEvent takes it over).
    gfVisibleHandOverRelease(const_cast<QMetaObject *>(&staticMetaObject));
    // Emitted with mvLogMutex held, so a sink that runs directly must not call mpLog on this
    // model: the mutex is not recursive.
    emit mpSignalLogItem(item);
}

bool ICLoggerModel::mpHasObservers()
{
    TVKVisibleMutexLocker lock(&mvObserverMutex);
    return !mvObservers.isEmpty();
}

int ICLoggerModel::mpGetMinimumLevel()
{
    TVKVisibleMutexLocker lock(&mvLogMutex);
    return mvMinimumLevel;
}

void ICLoggerModel::mpAddObserver(ICLoggerObserver *observer, bool ownThread)
{
    if (!observer)
        return;
    TVKVisibleMutexLocker listLock(&mvObserverMutex);
    if (mvObservers.contains(observer))
        return;
    mvObservers.append(observer);
    // A sink that already has a model keeps it.
    if (!observer->mpGetModel())
        observer->mpSetModel(this);
    {
        TVKVisibleMutexLocker logLock(&mvLogMutex);
        mvMinimumLevel = qMin(mvMinimumLevel, observer->mpGetLevel());
    }
    if (ownThread) {
        auto *thread = new QThread;
        thread->setObjectName(observer->mpGetName());
        observer->mpSetThread(thread);
        observer->moveToThread(thread);
        connect(thread, &QThread::started, observer, &ICLoggerObserver::mpSlotInitialize);
        connect(thread, &QThread::finished, observer, &ICLoggerObserver::mpSlotFinalize);
        // Connected before the start, so the thread sees the connection made.
        connect(this, &ICLoggerModel::mpSignalLogItem, observer, &ICLoggerObserver::mpSlotLogEvent,
                Qt::QueuedConnection);
        // Items logged from here on wait in the sink's event queue; started is emitted before the
        // event loop runs, so mpSlotInitialize comes ahead of them.
        thread->start(QThread::InheritPriority);
    } else {
        // Initialised before it is connected, so no item reaches a sink that isn't ready.
        observer->mpInitialize();
        // A sink without a thread of its own runs inside mpLog, in whichever thread logs.
        connect(this, &ICLoggerModel::mpSignalLogItem, observer, &ICLoggerObserver::mpSlotLogEvent,
                Qt::DirectConnection);
    }
}

void ICLoggerModel::mfFinalizeAndDelete(ICLoggerObserver *observer)
{
    // Stops new items. Those already queued are still delivered, ahead of the finalisation call
    // posted behind them.
    disconnect(this, nullptr, observer, nullptr);
    if (QThread *thread = observer->mpGetThread()) {
        // Quitting from inside the observer's thread lets its finished signal run mpFinalize there.
        QMetaObject::invokeMethod(observer, "mpSlotPrepareForFinalization", Qt::QueuedConnection);
        // mpRemoveObserver holds mvObserverMutex during this wait, so a sink's finalising code
        // must not call anything that takes it.
        thread->wait();
        gfVisibleHandOverAcquire(observer); // the end of mpSlotFinalize in that thread
        observer->mpSetThread(nullptr);
        delete thread;
    } else {
        observer->mpFinalize();
    }
    if (observer->mpGetModel() == this)
        observer->mpSetModel(nullptr);
}

// The caller must hold mvObserverMutex. Starting from 5 gives the right answer for an empty list.
int ICLoggerModel::mfLowestObserverLevel() const
{
    int lowest = 5;
    for (ICLoggerObserver *o : mvObservers)
        lowest = qMin(lowest, o->mpGetLevel());
    return lowest;
}

void ICLoggerModel::mpRemoveObserver(ICLoggerObserver *observer)
{
    TVKVisibleMutexLocker listLock(&mvObserverMutex);
    if (!observer) {
        const QList<ICLoggerObserver *> all = mvObservers;
        for (ICLoggerObserver *o : all)
            mfFinalizeAndDelete(o);
        mvObservers.clear();
        {
            TVKVisibleMutexLocker logLock(&mvLogMutex);
            mvMinimumLevel = 5;
        }
        // The sinks are deleted with the list already empty and the mutex free, so a sink's
        // destructor can't block on it.
        listLock.mpUnlock();
        qDeleteAll(all);
        return;
    }
    if (!mvObservers.removeOne(observer))
        return;
    mfFinalizeAndDelete(observer);
    {
        TVKVisibleMutexLocker logLock(&mvLogMutex);
        // The sink has left the list by now. With sinks at 2 and 4, removing the first raises the
        // minimum to 4; a second sink at 2 would keep it at 2.
        if (observer->mpGetLevel() == mvMinimumLevel)
            mvMinimumLevel = qMax(mvMinimumLevel, mfLowestObserverLevel());
    }
    listLock.mpUnlock();
    delete observer;
}

// The sink must store its new level before calling this, since mfLowestObserverLevel reads it
// back. With sinks at 2 and 4, moving the first to 3 gives a minimum of 3.
void ICLoggerModel::mfUpdateMinimumType(int oldLevel, int newLevel)
{
    TVKVisibleMutexLocker listLock(&mvObserverMutex);
    TVKVisibleMutexLocker logLock(&mvLogMutex);
    if (newLevel < mvMinimumLevel)
        mvMinimumLevel = newLevel;
    else if (newLevel > mvMinimumLevel && oldLevel == mvMinimumLevel)
        mvMinimumLevel = mfLowestObserverLevel();
}

int ICLoggerModel::mpTypeFromString(const QString &word)
{
    for (int i = 0; i < 7; ++i) {
        if (word.compare(QLatin1String(gTypeWords[i]), Qt::CaseInsensitive) == 0)
            return i - 1;
    }
    // An unknown word counts as error, matching the fallback in mpTypeToString.
    return 4;
}

QString ICLoggerModel::mpTypeToString(int type)
{
    if (type < -1 || type > 5)
        return QStringLiteral("error");
    return QLatin1String(gTypeWords[type + 1]);
}

void gfQtMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Concatenated rather than arg()-filled so that a "%n" in a field is never substituted.
    const QString line = QStringLiteral("[Qt] [") + QString::fromUtf8(context.file ? context.file : "") +
                         QLatin1Char(':') + QString::number(context.line) + QStringLiteral(", ") +
                         QString::fromUtf8(context.function ? context.function : "") + QStringLiteral("] ") +
                         text;
    if (line.contains(QLatin1String("QGLShader::link")))
        return;
    int logType;
    switch (type) {
    case QtDebugMsg:
        logType = 0;
        break;
    case QtWarningMsg:
        logType = 3;
        break;
    case QtCriticalMsg:
    case QtFatalMsg:
        logType = 5;
        break;
    default:
        // Other Qt types, QtInfoMsg among them, are not forwarded.
        return;
    }
    ICLoggerModel::mpGetInstance()->mpLog(logType, line, 0);
}
