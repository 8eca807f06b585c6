#pragma once

#include "platform/Monitors.h"

#include <X11/Xlib.h>

namespace platform {

// The monitors of the display's default screen in XRRGetMonitors order, numbered from 1; the
// primary one shows the output of XRRGetOutputPrimary, else it is the first. Without RandR 1.5
// the whole screen is monitor 1.
std::vector<Monitor> x11Monitors(Display *display);

} // namespace platform
