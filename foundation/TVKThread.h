#pragma once

#include <QString>
#include <QThread>

// Named worker thread. A plain TVKThread runs an event loop that hosts worker objects.
// Owners stop and wait for the thread before deleting it.
class TVKThread : public QThread
{
public:
    explicit TVKThread(const QString &name);
    ~TVKThread() override;

    QString mpGetName() const { return mvName; }

private:
    QString mvName;
};

// Deletes a thread (deleteLater, in the calling thread) once it has ended, without waiting for it now.
// Polled every pollMs rather than told by a queued "finished": Qt still reads the thread object while
// it posts that signal, after run() has returned; wait() then lets the thread leave QThread's last
// steps, and the end its run marked (TVKVisibleThreadEnd) is taken before the deletion.
void gfDeleteThreadOnceEnded(QThread *thread, int pollMs);

// The same for a thread whose run() does not mark its end, or that may still be running: its finished
// signal leaves the mark in the thread's own last deferred deletions, after Qt's last reads of the
// object. Called in the thread object's thread, before the thread ends.
void gfDeleteRunningThreadOnceEnded(QThread *thread, int pollMs);

// Deletes the worker in its own thread (a queued deleteLater the caller waits for), then ends the
// thread, waits for it without limit and leaves the thread object to the calling thread's event loop
// (deleteLater). The caller's last use of the worker comes before; the thread must be running.
void gfDeleteWorkerAndEndThread(QObject *worker, QThread *thread);
