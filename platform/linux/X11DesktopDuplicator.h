#pragma once

#include "platform/DesktopDuplication.h"
#include "platform/linux/X11Display.h"
#include "platform/linux/X11ScreenSource.h"

#include <memory>

#include <X11/extensions/Xdamage.h>

namespace platform {

// Damage reports on the root window say when the area changed; a screen source reads it.
class X11DesktopDuplicator : public DesktopDuplicator
{
public:
    X11DesktopDuplicator() = default;
    ~X11DesktopDuplicator() override;

    bool initialize(const QRect &area) override;
    Result captureFrame(uchar *destination, int timeoutMs) override;
    void release() override;

private:
    // True when the area was damaged; false on timeout or a lost screen.
    bool waitForDamage(int timeoutMs);
    void drainEvents();

    DisplayPtr mvDisplay;
    QRect mvArea;
    Damage mvDamage = 0;
    int mvDamageEvent = 0;
    int mvRandrEvent = 0;
    bool mvRandr = false;
    // Reads on a connection of its own, after the damage taken away has reached the server.
    std::unique_ptr<X11ScreenSource> mvReader;
    bool mvFirst = true;
    bool mvDamaged = false;
    bool mvLost = false;
};

} // namespace platform
