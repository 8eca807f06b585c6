#pragma once

#include "platform/SessionProbe.h"

#include <QDBusConnection>

namespace platform {

// Asks logind on the given bus about this process's session, and the X display's screen saver
// extension about the screen saver. Without a bus, or when this process belongs to no session, the
// session counts as active and unlocked with the id "console" (logged once). Used by one thread.
class LogindSessionProbe : public SessionProbe
{
public:
    explicit LogindSessionProbe(const QDBusConnection &bus);

    QString consoleSessionId() override;
    bool isOwnSessionActive() override;
    bool isScreenSaverRunning() override;

private:
    // Finds the own session on first use; false when there is none to ask about.
    bool mfHasSession();
    void mfWarnOnce(const QString &text);

    QDBusConnection mvBus;
    bool mvLookedUp = false;
    QString mvSessionPath;
    bool mvWarned = false;
};

} // namespace platform
