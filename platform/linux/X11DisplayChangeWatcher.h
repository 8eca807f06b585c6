#pragma once

#include <QObject>
#include <QTimer>

class QSocketNotifier;
struct _XDisplay;

namespace platform {

// Watches the X display on a connection of its own: its RandR screen-change notifications, each
// change reported once (the notifications one change sends arrive in a burst, which is coalesced),
// and through XFixes the owner of the compositing manager's selection, reported as composition on
// (an owner exists) or off whenever that changes. Lives in the thread that created it, which must
// run an event loop.
class X11DisplayChangeWatcher : public QObject
{
    Q_OBJECT
public:
    explicit X11DisplayChangeWatcher(QObject *parent = nullptr);
    ~X11DisplayChangeWatcher() override;

    // Connects and selects the notifications; false when there is no display, or neither RandR nor
    // XFixes.
    bool start();
    bool watchesLayout() const { return mvLayoutEventBase >= 0; }
    bool watchesComposition() const { return mvFixesEventBase >= 0; }

signals:
    void changed();
    void compositionChanged(bool enabled);

private:
    void mfDrain();

    // Our own connection, closed with the watcher.
    _XDisplay *mvDisplay = nullptr;
    // -1 when the server lacks the extension.
    int mvLayoutEventBase = -1;
    int mvFixesEventBase = -1;
    unsigned long mvSelection = 0;
    bool mvComposited = false;
    QSocketNotifier *mvNotifier = nullptr;
    QTimer mvQuiet;
};

} // namespace platform
