#pragma once

#include <QString>

#include <memory>

namespace platform {

// What the Button detector asks of the user's session on each pass. Calls may block briefly (a
// round trip to the session manager); an instance is used by one thread at a time.
class SessionProbe
{
public:
    virtual ~SessionProbe() = default;

    // The id of the session that owns the console (the active session of this program's seat); this
    // program's own session when it has no seat.
    virtual QString consoleSessionId() = 0;
    // Whether this program's own session is active and not locked.
    virtual bool isOwnSessionActive() = 0;
    // Whether a screen saver is showing.
    virtual bool isScreenSaverRunning() = 0;
};

// The probe of the running system (the system bus's session manager and the X display). Without a
// system bus the session counts as active and unlocked, with one fixed id.
std::unique_ptr<SessionProbe> createSessionProbe();

} // namespace platform
