#include "platform/DesktopComposition.h"
#include "platform/linux/X11Display.h"

#include <X11/Xlib.h>

#include <string>

namespace platform {

namespace {

// A compositing manager owns the selection _NET_WM_CM_S<screen> while it runs.
class X11DesktopComposition : public DesktopComposition
{
public:
    int state() override
    {
        DisplayPtr connection = openDisplay();
        if (!connection)
            return 9;
        Display *d = connection.get();
        const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(d));
        const Atom selection = XInternAtom(d, name.c_str(), False);
        return XGetSelectionOwner(d, selection) != None ? 1 : 0;
    }
    bool setEnabled(bool enabled) override { return state() == (enabled ? 1 : 0); }
};

} // namespace

std::unique_ptr<DesktopComposition> createDesktopComposition()
{
    return std::unique_ptr<DesktopComposition>(new X11DesktopComposition);
}

} // namespace platform
