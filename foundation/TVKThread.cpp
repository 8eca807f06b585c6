#include "TVKThread.h"

#include "ICLoggerModel.h"
#include "TVKVisibleMutexLocker.h"

#include <QMetaMethod>
#include <QTimer>

TVKThread::TVKThread(const QString &name) : QThread(nullptr), mvName(name)
{
}

TVKThread::~TVKThread()
{
    if (isRunning())
        gfLog(gLogError,
              QStringLiteral("[TVKThread::~TVKThread] Thread <<%1>> is deleted while it is still running!")
                  .arg(mvName));
}

void gfDeleteThreadOnceEnded(QThread *thread, int pollMs)
{
    auto *poll = new QTimer(thread);
    QObject::connect(poll, &QTimer::timeout, thread, [thread, poll] {
        if (!thread->isFinished())
            return;
        poll->stop();
        thread->wait();
        gfVisibleHandOverAcquire(thread);
        thread->deleteLater();
    });
    poll->start(pollMs);
}

void gfDeleteRunningThreadOnceEnded(QThread *thread, int pollMs)
{
    QObject::connect(
        thread, &QThread::finished, thread,
        [thread] {
            auto *marker = new QObject;
            QObject::connect(marker, &QObject::destroyed, [thread] { gfVisibleHandOverRelease(thread); });
            marker->deleteLater();
        },
        Qt::DirectConnection);
    gfDeleteThreadOnceEnded(thread, pollMs);
}

void gfDeleteWorkerAndEndThread(QObject *worker, QThread *thread)
{
    gfVisibleHandOverRelease(worker);
    // Through QObject's own meta-object: asking the worker for its meta-object would read the worker
    // here, unordered (for a race checker) with its deletion there.
    const QMetaObject &meta = QObject::staticMetaObject;
    const QMetaMethod deleteLater = meta.method(meta.indexOfSlot("deleteLater()"));
    deleteLater.invoke(worker, Qt::BlockingQueuedConnection);
    // The deletion waits for the thread's next pass over its events, and a quit asked for now could end
    // the loop before that pass. A call queued behind the deletion returns only once it has run.
    auto *behind = new QObject;
    behind->moveToThread(thread);
    deleteLater.invoke(behind, Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait();
    thread->deleteLater();
}
