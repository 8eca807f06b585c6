#pragma once

#include <QRect>
#include <QString>

#include <memory>
#include <vector>

namespace platform {

// One entry of the display-device list the capture engine numbers its displays by.
struct DisplayDevice
{
    QString name;
    QRect geometry;
    int bitsPerPixel = 32;
    bool attached = true;
    bool primary = false;
    // Shows the same picture as another entry (an output driven by another monitor's CRTC).
    bool mirroring = false;
};

// The displays of the session: the monitors in the display server's order (so entry n - 1 is the
// display numbered n everywhere in the program), then the outputs that mirror one of them.
class DisplayDevices
{
public:
    virtual ~DisplayDevices() = default;

    // False when the display server offers no monitor list; the list is then empty.
    virtual bool list(std::vector<DisplayDevice> *devices) = 0;
    // Size and depth of the whole screen, for when there is no monitor list.
    virtual QSize screenSize() = 0;
    virtual int screenDepth() = 0;
};

// The session's displays through a connection of their own; null when there is no display.
std::unique_ptr<DisplayDevices> createDisplayDevices();

} // namespace platform
