#pragma once

#include <QObject>
#include <QTimer>

class QSocketNotifier;
struct _XDisplay;

namespace platform {

// Watches the X display's RandR screen-change notifications on a connection of its own and reports
// each change once: the notifications one change sends arrive in a burst, which is coalesced.
// Lives in the thread that created it, which must run an event loop.
class X11DisplayChangeWatcher : public QObject
{
    Q_OBJECT
public:
    explicit X11DisplayChangeWatcher(QObject *parent = nullptr);
    ~X11DisplayChangeWatcher() override;

    // Connects and selects the notifications; false when there is no display or no RandR.
    bool start();

signals:
    void changed();

private:
    void mfDrain();

    // Our own connection, closed with the watcher.
    _XDisplay *mvDisplay = nullptr;
    int mvEventBase = 0;
    QSocketNotifier *mvNotifier = nullptr;
    QTimer mvQuiet;
};

} // namespace platform
