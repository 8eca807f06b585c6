#pragma once

#include "platform/DisplayDevices.h"

namespace platform {

class FakeDisplayDevices : public DisplayDevices
{
public:
    FakeDisplayDevices(std::vector<DisplayDevice> devices, bool monitorList = true, QSize screen = QSize())
        : mvDevices(std::move(devices)), mvMonitorList(monitorList), mvScreen(screen)
    {
    }
    bool list(std::vector<DisplayDevice> *devices) override
    {
        if (mvMonitorList)
            *devices = mvDevices;
        return mvMonitorList;
    }
    QSize screenSize() override { return mvScreen; }
    int screenDepth() override { return 32; }

private:
    std::vector<DisplayDevice> mvDevices;
    bool mvMonitorList;
    QSize mvScreen;
};

} // namespace platform
