#pragma once

#include "platform/DisplayDevices.h"

#include "X11Connection.h"

namespace platform {

class X11DisplayDevices : public DisplayDevices
{
public:
    explicit X11DisplayDevices(X11Connection connection) : mvDisplay(std::move(connection)) {}

    bool list(std::vector<DisplayDevice> *devices) override;
    QSize screenSize() override;
    int screenDepth() override { return 32; }

private:
    X11Connection mvDisplay;
};

} // namespace platform
