#include "TVKThread.h"

#include "ICLoggerModel.h"
#include "TVKVisibleMutexLocker.h"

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
