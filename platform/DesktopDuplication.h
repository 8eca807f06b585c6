#pragma once

#include <QRect>
#include <QtGlobal>

#include <memory>

namespace platform {

// Hands out the picture of one area of the desktop each time it changes.
class DesktopDuplicator
{
public:
    enum class Result
    {
        Frame,
        Timeout,
        AccessLost,
        Failed
    };

    virtual ~DesktopDuplicator() = default;

    // Starts watching the area (desktop coordinates); false when it cannot be watched.
    virtual bool initialize(const QRect &area) = 0;
    // Waits up to timeoutMs for a change since the last frame (the first call never waits), then
    // copies the whole area as 32-bit pixels, rows packed, into the destination. AccessLost when the
    // screen's layout changed or the display failed: initialize again before the next frame.
    virtual Result captureFrame(uchar *destination, int timeoutMs) = 0;
    virtual void release() = 0;
};

// A duplicator with a display connection of its own; null when there is no display.
std::unique_ptr<DesktopDuplicator> createDesktopDuplicator();

} // namespace platform
