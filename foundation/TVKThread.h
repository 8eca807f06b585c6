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
