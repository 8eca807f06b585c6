#pragma once

#include <QObject>

#include <memory>

namespace platform {

// Changes of the user's session and of the displays, as notifications in the thread the source
// lives in (the GUI thread).
class SessionEventSource : public QObject
{
    Q_OBJECT
public:
    // The codes of sessionChanged.
    enum SessionChange
    {
        ConsoleConnect = 1,
        ConsoleDisconnect = 2,
        RemoteConnect = 3,
        RemoteDisconnect = 4,
        SessionLogon = 5,
        SessionLogoff = 6,
        SessionLock = 7,
        SessionUnlock = 8,
    };

    using QObject::QObject;

    // Starts listening. False when session changes cannot be followed; display changes are then
    // still reported where the display allows it.
    virtual bool start() = 0;

signals:
    void sessionChanged(int code);
    // Once per change of the display layout.
    void displayChanged();
    void compositionChanged(bool enabled);
};

// The source of the running system: the system bus's session manager for session changes and the
// X display's RandR notifications for display changes.
std::unique_ptr<SessionEventSource> createSessionEventSource();

} // namespace platform
