#pragma once

#include "platform/DesktopDuplication.h"

#include "X11Connection.h"

#include <X11/extensions/Xdamage.h>

namespace platform {

// Damage reports on the root window say when the area changed; MIT-SHM reads it.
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

    X11Connection mvDisplay;
    QRect mvArea;
    Damage mvDamage = 0;
    int mvDamageEvent = 0;
    int mvRandrEvent = 0;
    bool mvRandr = false;
    X11ShmImage mvShm;
    bool mvFirst = true;
    bool mvDamaged = false;
    bool mvLost = false;
};

} // namespace platform
