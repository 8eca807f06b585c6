#include "CompositorStandIn.h"

#include <X11/Xlib.h>

#include <string>

bool CompositorStandIn::take()
{
    if (!mvDisplay && !(mvDisplay = XOpenDisplay(nullptr)))
        return false;
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(mvDisplay));
    mvSelection = XInternAtom(mvDisplay, name.c_str(), False);
    mvWindow = XCreateSimpleWindow(mvDisplay, DefaultRootWindow(mvDisplay), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(mvDisplay, mvSelection, mvWindow, CurrentTime);
    XSync(mvDisplay, False);
    return XGetSelectionOwner(mvDisplay, mvSelection) == mvWindow;
}

void CompositorStandIn::release()
{
    XSetSelectionOwner(mvDisplay, mvSelection, None, CurrentTime);
    XDestroyWindow(mvDisplay, mvWindow);
    XSync(mvDisplay, False);
}

void CompositorStandIn::leave()
{
    if (mvDisplay)
        XCloseDisplay(mvDisplay);
    mvDisplay = nullptr;
}
