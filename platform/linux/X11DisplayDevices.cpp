#include "X11DisplayDevices.h"

#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <map>
#include <set>

namespace platform {

namespace {

QString atomName(Display *d, Atom atom)
{
    char *name = XGetAtomName(d, atom);
    const QString text = name ? QString::fromLocal8Bit(name) : QString();
    if (name)
        XFree(name);
    return text;
}

} // namespace

bool X11DisplayDevices::list(std::vector<DisplayDevice> *devices)
{
    devices->clear();
    Display *d = mvDisplay.get();
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(d, &event, &error) || !XRRQueryVersion(d, &major, &minor) ||
        (major == 1 && minor < 5))
        return false;
    const Window root = DefaultRootWindow(d);
    int count = 0;
    XRRMonitorInfo *monitors = XRRGetMonitors(d, root, True, &count);
    if (!monitors)
        return false;
    XRRScreenResources *resources = XRRGetScreenResourcesCurrent(d, root);
    std::set<RROutput> shown;
    std::map<RRCrtc, int> crtcOfMonitor;
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo &m = monitors[i];
        DisplayDevice device;
        device.name = atomName(d, m.name);
        device.geometry = QRect(m.x, m.y, m.width, m.height);
        device.primary = m.primary;
        devices->push_back(device);
        for (int o = 0; o < m.noutput; ++o) {
            shown.insert(m.outputs[o]);
            XRROutputInfo *info = resources ? XRRGetOutputInfo(d, resources, m.outputs[o]) : nullptr;
            if (info && info->crtc)
                crtcOfMonitor[info->crtc] = i;
            if (info)
                XRRFreeOutputInfo(info);
        }
    }
    // An output that shows another monitor's CRTC without being part of that monitor mirrors it.
    for (int o = 0; resources && o < resources->noutput; ++o) {
        const RROutput output = resources->outputs[o];
        XRROutputInfo *info = XRRGetOutputInfo(d, resources, output);
        if (info && info->crtc && !shown.count(output) && crtcOfMonitor.count(info->crtc)) {
            DisplayDevice device;
            device.name = QString::fromLocal8Bit(info->name, info->nameLen);
            device.geometry = (*devices)[std::size_t(crtcOfMonitor[info->crtc])].geometry;
            device.mirroring = true;
            devices->push_back(device);
        }
        if (info)
            XRRFreeOutputInfo(info);
    }
    if (resources)
        XRRFreeScreenResources(resources);
    XRRFreeMonitors(monitors);
    return true;
}

QSize X11DisplayDevices::screenSize()
{
    Display *d = mvDisplay.get();
    const int screen = DefaultScreen(d);
    return QSize(DisplayWidth(d, screen), DisplayHeight(d, screen));
}

std::unique_ptr<DisplayDevices> createDisplayDevices()
{
    DisplayPtr connection = openDisplay();
    if (!connection)
        return nullptr;
    return std::unique_ptr<DisplayDevices>(new X11DisplayDevices(std::move(connection)));
}

} // namespace platform
