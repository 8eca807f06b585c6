// Qt's headers before Xlib's (through our own header): Xlib's macros (CursorShape, None, Bool) break Qt's.
#include <QByteArray>

#include "X11Display.h"

#include <map>
#include <mutex>
#include <string>

namespace platform {
namespace {

struct TrapState
{
    int depth = 0;
    int firstError = 0;
};

std::mutex gTrapMutex;
std::map<Display *, TrapState> gTraps;
XErrorHandler gPreviousHandler = nullptr;
std::once_flag gInitOnce;

int trapHandler(Display *display, XErrorEvent *event)
{
    {
        std::lock_guard<std::mutex> lock(gTrapMutex);
        auto it = gTraps.find(display);
        if (it != gTraps.end()) {
            if (it->second.firstError == 0)
                it->second.firstError = event->error_code;
            return 0;
        }
    }
    return gPreviousHandler ? gPreviousHandler(display, event) : 0;
}

void initialiseXlib()
{
    std::call_once(gInitOnce, [] {
        XInitThreads();
        gPreviousHandler = XSetErrorHandler(trapHandler);
    });
}

// Waits until the server has handled every request sent so far, so that their errors have reached
// the handler. Skipped when the last reply already answered the latest request: a capture loop's
// image read is such a reply, and each extra round trip wakes the server once more per frame.
void settle(Display *display)
{
    XLockDisplay(display);
    const bool answered = LastKnownRequestProcessed(display) == XNextRequest(display) - 1;
    XUnlockDisplay(display);
    if (!answered)
        XSync(display, False);
}

} // namespace

Atom compositionSelection(Display *display)
{
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    return XInternAtom(display, name.c_str(), False);
}

void DisplayCloser::operator()(Display *display) const
{
    if (display)
        XCloseDisplay(display);
}

DisplayPtr openDisplay()
{
    initialiseXlib();
    // A busy X server now and then resets a connection while setting it up, and the capture engine
    // opens several per start: one such reset made it see a 0x0 screen and refuse to open. Another
    // attempt succeeds at once; without a display there is nothing to try again.
    DisplayPtr display(XOpenDisplay(nullptr));
    const QByteArray name = qgetenv("DISPLAY");
    for (int attempt = 1; attempt < 3 && !display && !name.isEmpty(); ++attempt)
        display.reset(XOpenDisplay(nullptr));
    return display;
}

Display *threadDisplay()
{
    thread_local DisplayPtr display = openDisplay();
    return display.get();
}

X11ErrorTrap::X11ErrorTrap(Display *display) : mvDisplay(display)
{
    initialiseXlib();
    settle(mvDisplay);
    std::lock_guard<std::mutex> lock(gTrapMutex);
    TrapState &state = gTraps[mvDisplay];
    if (state.depth++ == 0)
        state.firstError = 0;
}

X11ErrorTrap::~X11ErrorTrap()
{
    settle(mvDisplay);
    std::lock_guard<std::mutex> lock(gTrapMutex);
    auto it = gTraps.find(mvDisplay);
    if (it != gTraps.end() && --it->second.depth == 0)
        gTraps.erase(it);
}

int X11ErrorTrap::check()
{
    settle(mvDisplay);
    std::lock_guard<std::mutex> lock(gTrapMutex);
    TrapState &state = gTraps[mvDisplay];
    const int error = state.firstError;
    state.firstError = 0;
    return error;
}

bool embeddedWindowGeometry(unsigned long window, int *x, int *y, int *width, int *height)
{
    Display *display = threadDisplay();
    if (!display || window == 0)
        return false;
    X11ErrorTrap trap(display);
    Window root = 0, parent = 0, child = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    const bool queried = XQueryTree(display, window, &root, &parent, &children, &count) != 0;
    if (children)
        XFree(children);
    XWindowAttributes attributes;
    if (!queried || parent == root || !XGetWindowAttributes(display, window, &attributes) ||
        !XTranslateCoordinates(display, window, root, 0, 0, x, y, &child))
        return false;
    *width = attributes.width;
    *height = attributes.height;
    return trap.check() == 0;
}

} // namespace platform
