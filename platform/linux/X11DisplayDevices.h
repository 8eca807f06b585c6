#pragma once

#include "platform/DisplayDevices.h"
#include "platform/linux/X11Display.h"

namespace platform {

class X11DisplayDevices : public DisplayDevices
{
public:
    explicit X11DisplayDevices(DisplayPtr connection) : mvDisplay(std::move(connection)) {}

    bool list(std::vector<DisplayDevice> *devices) override;
    QSize screenSize() override;
    int screenDepth() override { return 32; }

private:
    DisplayPtr mvDisplay;
};

} // namespace platform
