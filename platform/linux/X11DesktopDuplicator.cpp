/*
 * Delivers frames of one screen area, waiting for X damage reports between them. initialize opens
 * two connections: one carries the damage and RandR events, the other belongs to the reader that
 * copies pixels. captureFrame hands out the first frame without waiting for damage and later ones
 * only after a change touches the area. A screen change or failed read sets mvLost, which sticks
 * until initialize runs again.
 */
#include "X11DesktopDuplicator.h"

#include <X11/extensions/Xrandr.h>

#include <chrono>
#include <cstring>
#include <poll.h>

namespace platform {

X11DesktopDuplicator::~X11DesktopDuplicator()
{
    release();
}

bool X11DesktopDuplicator::initialize(const QRect &area)
{
    release();
    mvDisplay = openDisplay();
    DisplayPtr readerDisplay = openDisplay();
    if (!mvDisplay || !readerDisplay) {
        release();
        return false;
    }
    Display *d = mvDisplay.get();
    const int screen = DefaultScreen(d);
    const QRect root(0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen));
    int damageError = 0, randrError = 0;
    if (!root.contains(area) || area.isEmpty() || !XDamageQueryExtension(d, &mvDamageEvent, &damageError)) {
        release();
        return false;
    }
    mvArea = area;
    mvReader.reset(new X11ScreenSource(std::move(readerDisplay)));
    const Window rootWindow = RootWindow(d, screen);
    X11ErrorTrap trap(d);
    // In this mode an event comes only when the damage turns from empty to non-empty, so further
    // changes stay silent until XDamageSubtract empties it.
    mvDamage = XDamageCreate(d, rootWindow, XDamageReportNonEmpty);
    mvRandr = XRRQueryExtension(d, &mvRandrEvent, &randrError);
    if (mvRandr)
        XRRSelectInput(d, rootWindow, RRScreenChangeNotifyMask);
    if (trap.check() != 0) {
        release();
        return false;
    }
    mvFirst = true;
    mvDamaged = false;
    mvLost = false;
    return true;
}

void X11DesktopDuplicator::drainEvents()
{
    Display *d = mvDisplay.get();
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == mvDamageEvent + XDamageNotify) {
            const auto *notify = reinterpret_cast<const XDamageNotifyEvent *>(&event);
            const QRect changed(notify->area.x, notify->area.y, notify->area.width, notify->area.height);
            // A report with an empty rectangle names no place, so it counts as a change of the
            // area.
            if (changed.intersects(mvArea) || changed.isEmpty())
                mvDamaged = true;
        } else if (mvRandr && event.type == mvRandrEvent + RRScreenChangeNotify) {
            XRRUpdateConfiguration(&event);
            mvLost = true;
        }
    }
}

bool X11DesktopDuplicator::waitForDamage(int timeoutMs)
{
    Display *d = mvDisplay.get();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        // Taking the damage away first means a change during the read reports again.
        XDamageSubtract(d, mvDamage, None, None);
        // The round trip also brings in events the server has already sent, so drainEvents sees
        // them before any sleep.
        XSync(d, False);
        drainEvents();
        if (mvLost || mvDamaged)
            return mvDamaged && !mvLost;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0)
            return false;
        // Any event ends the sleep, even one of no interest; the loop then waits just for the
        // rest. With a timeout of 100 ms and such an event after 30, at most 70 remain.
        pollfd descriptor{ConnectionNumber(d), POLLIN, 0};
        ::poll(&descriptor, 1, int(left));
    }
}

DesktopDuplicator::Result X11DesktopDuplicator::captureFrame(uchar *destination, int timeoutMs)
{
    if (!mvDisplay || mvLost)
        return Result::AccessLost;
    if (!mvFirst && !waitForDamage(timeoutMs))
        return mvLost ? Result::AccessLost : Result::Timeout;
    if (mvFirst) {
        // Damage gathered since initialize is covered by the read below; emptying it lets the next
        // change report again.
        XDamageSubtract(mvDisplay.get(), mvDamage, None, None);
        XSync(mvDisplay.get(), False);
        drainEvents();
    }
    mvFirst = false;
    mvDamaged = false;
    if (!mvReader->grab(mvArea, destination, mvArea.width() * 4)) {
        mvLost = true;
        return Result::AccessLost;
    }
    return Result::Frame;
}

void X11DesktopDuplicator::release()
{
    // The damage object must go while its connection is still open, so mvDisplay is reset last.
    mvReader.reset();
    if (mvDisplay && mvDamage)
        XDamageDestroy(mvDisplay.get(), mvDamage);
    mvDamage = 0;
    mvDisplay.reset();
}

std::unique_ptr<DesktopDuplicator> createDesktopDuplicator()
{
    return std::unique_ptr<DesktopDuplicator>(new X11DesktopDuplicator);
}

} // namespace platform
