#include "platform/linux/X11DisplayChangeWatcher.h"

#include <QSocketNotifier>

#include "platform/linux/X11Display.h"

#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

namespace platform {

namespace {

// One layout change (xrandr, a monitor plugged in) sends its notifications within a few
// milliseconds; a change this long after the last one is a change of its own.
constexpr int kBurstMs = 250;

} // namespace

X11DisplayChangeWatcher::X11DisplayChangeWatcher(QObject *parent) : QObject(parent)
{
    mvQuiet.setSingleShot(true);
    mvQuiet.setInterval(kBurstMs);
    connect(&mvQuiet, &QTimer::timeout, this, &X11DisplayChangeWatcher::changed);
}

X11DisplayChangeWatcher::~X11DisplayChangeWatcher()
{
    delete mvNotifier;
    DisplayPtr(mvDisplay).reset();
}

bool X11DisplayChangeWatcher::start()
{
    if (mvDisplay)
        return true;
    DisplayPtr display = openDisplay();
    if (!display)
        return false;
    Display *connection = display.get();
    const Window root = DefaultRootWindow(connection);
    int eventBase = 0;
    int errorBase = 0;
    if (XRRQueryExtension(connection, &eventBase, &errorBase)) {
        mvLayoutEventBase = eventBase;
        XRRSelectInput(connection, root, RRScreenChangeNotifyMask);
    }
    int major = 0;
    int minor = 0;
    if (XFixesQueryExtension(connection, &eventBase, &errorBase) &&
        XFixesQueryVersion(connection, &major, &minor) && major >= 1) {
        mvFixesEventBase = eventBase;
        mvSelection = compositionSelection(connection);
        // Selected before the owner is read, so that no change falls between the two.
        XFixesSelectSelectionInput(connection, root, mvSelection,
                                   XFixesSetSelectionOwnerNotifyMask |
                                       XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
        mvComposited = XGetSelectionOwner(connection, mvSelection) != None;
    }
    if (!watchesLayout() && !watchesComposition())
        return false;
    XFlush(connection);
    mvDisplay = display.release();
    mvNotifier = new QSocketNotifier(ConnectionNumber(mvDisplay), QSocketNotifier::Read);
    connect(mvNotifier, &QSocketNotifier::activated, this, &X11DisplayChangeWatcher::mfDrain);
    mfDrain();
    return true;
}

void X11DisplayChangeWatcher::mfDrain()
{
    bool sawChange = false;
    bool composited = mvComposited;
    while (XPending(mvDisplay) > 0) {
        XEvent event;
        XNextEvent(mvDisplay, &event);
        if (watchesLayout() && event.type == mvLayoutEventBase + RRScreenChangeNotify) {
            sawChange = true;
        } else if (watchesComposition() && event.type == mvFixesEventBase + XFixesSelectionNotify) {
            // The new owner; none when the owner let go, its window went or its client left.
            const auto &notify = reinterpret_cast<const XFixesSelectionNotifyEvent &>(event);
            if (notify.selection == mvSelection)
                composited = notify.owner != None;
        }
    }
    if (sawChange)
        mvQuiet.start();
    if (composited != mvComposited) {
        mvComposited = composited;
        emit compositionChanged(composited);
    }
}

} // namespace platform
