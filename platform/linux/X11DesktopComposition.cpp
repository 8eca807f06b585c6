#include "platform/DesktopComposition.h"
#include "platform/linux/X11Display.h"

#include <X11/Xlib.h>

namespace platform {

namespace {

// A compositing manager owns its selection while it runs.
class X11DesktopComposition : public DesktopComposition
{
public:
    int state() override
    {
        DisplayPtr connection = openDisplay();
        if (!connection)
            return 9;
        return XGetSelectionOwner(connection.get(), compositionSelection(connection.get())) != None ? 1 : 0;
    }
    bool setEnabled(bool enabled) override { return state() == (enabled ? 1 : 0); }
    // A compositing manager is the user's program, started and stopped by the user alone.
    bool switchable() const override { return false; }
};

} // namespace

std::unique_ptr<DesktopComposition> createDesktopComposition()
{
    return std::unique_ptr<DesktopComposition>(new X11DesktopComposition);
}

} // namespace platform
