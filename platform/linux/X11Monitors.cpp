#include "X11Monitors.h"

#include "X11Display.h"

#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace platform {
namespace {

bool hasMonitorList(Display *display)
{
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    return XRRQueryExtension(display, &eventBase, &errorBase) && XRRQueryVersion(display, &major, &minor) &&
           (major > 1 || (major == 1 && minor >= 5));
}

Monitor wholeScreen(Display *display)
{
    Monitor monitor;
    monitor.number = 1;
    monitor.primary = true;
    monitor.geometry = QRect(0, 0, DisplayWidth(display, DefaultScreen(display)),
                             DisplayHeight(display, DefaultScreen(display)));
    return monitor;
}

} // namespace

std::vector<Monitor> x11Monitors(Display *display)
{
    std::vector<Monitor> monitors;
    if (!display)
        return monitors;
    if (!hasMonitorList(display)) {
        monitors.push_back(wholeScreen(display));
        return monitors;
    }
    X11ErrorTrap trap(display);
    const Window root = DefaultRootWindow(display);
    const RROutput primaryOutput = XRRGetOutputPrimary(display, root);
    int count = 0;
    XRRMonitorInfo *infos = XRRGetMonitors(display, root, True, &count);
    for (int i = 0; i < count; ++i) {
        Monitor monitor;
        monitor.number = i + 1;
        monitor.geometry = QRect(infos[i].x, infos[i].y, infos[i].width, infos[i].height);
        char *name = infos[i].name ? XGetAtomName(display, infos[i].name) : nullptr;
        if (name) {
            monitor.name = QString::fromLocal8Bit(name);
            XFree(name);
        }
        for (int o = 0; o < infos[i].noutput; ++o)
            monitor.primary = monitor.primary || (primaryOutput != 0 && infos[i].outputs[o] == primaryOutput);
        monitors.push_back(monitor);
    }
    if (infos)
        XRRFreeMonitors(infos);
    if (monitors.empty()) {
        monitors.push_back(wholeScreen(display));
        return monitors;
    }
    const bool anyPrimary =
        std::any_of(monitors.begin(), monitors.end(), [](const Monitor &monitor) { return monitor.primary; });
    if (!anyPrimary)
        monitors.front().primary = true;
    return monitors;
}

std::vector<Monitor> listMonitors()
{
    return x11Monitors(threadDisplay());
}

bool primaryMonitor(Monitor *monitor)
{
    for (const Monitor &candidate : listMonitors()) {
        if (candidate.primary) {
            *monitor = candidate;
            return true;
        }
    }
    return false;
}

} // namespace platform
