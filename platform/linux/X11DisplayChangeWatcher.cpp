#include "platform/linux/X11DisplayChangeWatcher.h"

#include <QSocketNotifier>

#include "platform/linux/X11Display.h"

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
    int errorBase = 0;
    if (!display || !XRRQueryExtension(display.get(), &mvEventBase, &errorBase))
        return false;
    XRRSelectInput(display.get(), DefaultRootWindow(display.get()), RRScreenChangeNotifyMask);
    XFlush(display.get());
    mvDisplay = display.release();
    mvNotifier = new QSocketNotifier(ConnectionNumber(mvDisplay), QSocketNotifier::Read);
    connect(mvNotifier, &QSocketNotifier::activated, this, &X11DisplayChangeWatcher::mfDrain);
    mfDrain();
    return true;
}

void X11DisplayChangeWatcher::mfDrain()
{
    bool sawChange = false;
    while (XPending(mvDisplay) > 0) {
        XEvent event;
        XNextEvent(mvDisplay, &event);
        if (event.type == mvEventBase + RRScreenChangeNotify)
            sawChange = true;
    }
    if (sawChange)
        mvQuiet.start();
}

} // namespace platform
