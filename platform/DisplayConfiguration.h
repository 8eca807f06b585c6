#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

namespace platform {

// One active display path as the display server describes it.
struct DisplayPathInfo
{
    // The monitor's number (see Monitor): the same number everywhere in the program.
    int id = 0;
    QString deviceName;
    // Position on the desktop and the size of the mode before rotation; a path turned by 90 or
    // 270 degrees therefore covers the exchanged size.
    QRect geometry;
    int bitsPerPixel = 32;
    bool primary = false;
    QString adapterDevicePath;
    QString deviceString;
    // Both empty when no monitor is known behind the path.
    QString monitorDevicePath;
    QString monitorFriendlyName;
    // 0, 90, 180 or 270 degrees.
    int rotation = 0;
    QString outputTechnology;
    // Hz; 0 when the timing does not say.
    int refreshRate = 0;
    bool progressive = true;
    // Sizes the path can be set to, as offered (sizes may repeat).
    std::vector<QSize> modes;
};

// What drives one scan-out engine: its mode, place, rotation and outputs.
struct CrtcState
{
    unsigned long crtc = 0;
    unsigned long mode = 0;
    int x = 0;
    int y = 0;
    int rotation = 1;
    std::vector<unsigned long> outputs;

    bool operator==(const CrtcState &other) const
    {
        return crtc == other.crtc && mode == other.mode && x == other.x && y == other.y &&
               rotation == other.rotation && outputs == other.outputs;
    }
};

// The whole display layout, to be put back later.
struct DisplayState
{
    QSize screenSize;
    QSize screenSizeMm;
    std::vector<CrtcState> crtcs;

    bool operator==(const DisplayState &other) const
    {
        return screenSize == other.screenSize && screenSizeMm == other.screenSizeMm && crtcs == other.crtcs;
    }
};

// Reads and changes the display layout. Calls answer 0 on success, else the display server's error
// code, which errorText turns into words. Not thread-safe: callers serialise.
class DisplayConfiguration
{
public:
    virtual ~DisplayConfiguration() = default;

    // The active paths in monitor order.
    virtual int queryPaths(std::vector<DisplayPathInfo> *paths) = 0;
    // Whether extend() can succeed: the desktop already spans two or more monitors, or a connected
    // output stands idle while a scan-out engine is free. Changes nothing.
    virtual int validateExtend() = 0;
    // Puts every connected idle output to the right of the desktop; succeeds without change when the
    // desktop already spans two or more monitors.
    virtual int extend() = 0;
    // Sets a mode of that size on the path's output.
    virtual int setResolution(int pathId, const QSize &size) = 0;
    virtual int saveState(DisplayState *state) = 0;
    virtual int applyState(const DisplayState &state) = 0;
    // Switches off the outputs that extend() switched on, where they are still on.
    virtual int withdrawExtension() = 0;
    // Size of the primary monitor; empty without one.
    virtual QSize primaryScreenSize() = 0;
    virtual QString errorText(int code) = 0;
};

// The session's display layout through a connection of its own; null without a display or without
// a server that lists monitors.
std::unique_ptr<DisplayConfiguration> createDisplayConfiguration();

} // namespace platform
