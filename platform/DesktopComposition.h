#pragma once

#include <memory>

namespace platform {

// Whether a compositing manager draws the desktop. Nothing here can switch one on or off: a
// request succeeds only when the state already is the requested one.
class DesktopComposition
{
public:
    virtual ~DesktopComposition() = default;

    // 1 on, 0 off, 9 unknown (no display).
    virtual int state() = 0;
    virtual bool setEnabled(bool enabled) = 0;
    // Whether setEnabled can change the state at all: when not, nothing the program does changes
    // the composition, and every change seen is made elsewhere.
    virtual bool switchable() const = 0;
};

std::unique_ptr<DesktopComposition> createDesktopComposition();

} // namespace platform
