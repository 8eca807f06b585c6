#pragma once

#include <X11/Xlib.h>

#include <memory>

namespace platform {

struct DisplayCloser
{
    void operator()(Display *display) const;
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// A new connection to the session's display ($DISPLAY), tried again when a setup fails; null when
// there is none. The first call makes Xlib thread-safe and installs the process-wide error handler
// that X11ErrorTrap relies on.
DisplayPtr openDisplay();

// The selection a compositing manager owns while it draws the given connection's default screen
// (_NET_WM_CM_S<screen>).
Atom compositionSelection(Display *display);

// The calling thread's own connection, opened on first use and closed when the thread ends;
// null when there is no display.
Display *threadDisplay();

// Where the window shows once another client (a tray host embedding an icon) has taken it into a
// window of its own, in root coordinates. False while it still hangs off the root window, while the
// server does not know it (yet, or any more) and without a display. Uses the calling thread's
// connection, so it sees the server's state of now.
bool embeddedWindowGeometry(unsigned long window, int *x, int *y, int *width, int *height);

// Turns X errors on one connection into results instead of Xlib's fatal default. Xlib's handler is
// process-wide, so errors are recorded per connection under a lock; connections nobody traps keep
// the handler that was there before. Traps of one connection may nest.
class X11ErrorTrap
{
public:
    explicit X11ErrorTrap(Display *display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap &) = delete;
    X11ErrorTrap &operator=(const X11ErrorTrap &) = delete;

    // Waits for the server to handle every request so far; the first error code since the trap
    // was set (or since the last call), 0 when there was none.
    int check();

private:
    Display *mvDisplay;
};

} // namespace platform
