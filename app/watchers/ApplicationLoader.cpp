/*
 * Checks in a pool thread whether a program file can be opened again and logs how that went.
 * loadCurrentApplication supplies the path, loadApplication wraps it in a task, and blockingLoad
 * polls until the file opens or the time is up. The outcome goes to the log alone, so callers
 * learn nothing from it.
 */
#include "ApplicationLoader.h"

#include "ICLoggerModel.h"
#include "TVKVisibleMutexLocker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QThreadPool>

#include <functional>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kRetryMs = 500;
constexpr int kGiveUpMs = 10000;

// The address that marks the hand-over of tasks to the pool.
char gPoolHandOver;

bool mfCanOpen(const QString &aPath)
{
    // O_CLOEXEC keeps a child process started in the meantime from inheriting the descriptor.
    const int fd = ::open(QFile::encodeName(aPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

void ApplicationLoader::loadCurrentApplication()
{
    loadApplication(QCoreApplication::applicationFilePath());
}

void ApplicationLoader::loadApplication(const QString &aApplicationPath)
{
    // Qt's pool hands the task over on futexes ThreadSanitizer cannot see; the task is marked as
    // handed over once it is built.
    std::function<void()> task = [aApplicationPath] {
        gfVisibleHandOverAcquire(&gPoolHandOver);
        blockingLoad(aApplicationPath);
    };
    // Has to come before start, since the pool may run the task at once; the acquire inside the
    // task pairs with it.
    gfVisibleHandOverRelease(&gPoolHandOver);
    QThreadPool::globalInstance()->start(std::move(task));
}

void ApplicationLoader::blockingLoad(const QString &aApplicationPath)
{
    if (aApplicationPath.isEmpty()) {
        gfLog(gLogWarn,
              QStringLiteral("[ApplicationLoader::blockingLoad] Can't get module name, ret value %1").arg(0));
        return;
    }
    QElapsedTimer timer;
    timer.start();
    gfLog(gLogDebug, QStringLiteral("[ApplicationLoader::blockingLoad] loop CreateFile() started"));
    int tries = 0;
    QString outcome;
    for (;;) {
        ++tries;
        if (mfCanOpen(aApplicationPath)) {
            outcome = QStringLiteral("succesfully");
            break;
        }
        // The time is checked only after a failed try and its pause: tries at about 0, 500 ...
        // 9500 ms, then the pause ends at 10000 and the loop gives up after some 20 tries.
        QThread::msleep(kRetryMs);
        if (timer.elapsed() >= kGiveUpMs) {
            outcome = QStringLiteral("unsuccesfully");
            break;
        }
    }
    gfLog(gLogDebug, QStringLiteral("[ApplicationLoader::blockingLoad] loop finished %1 after %2 tries")
                         .arg(outcome)
                         .arg(tries));
}
