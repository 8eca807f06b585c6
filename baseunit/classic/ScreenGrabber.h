#pragma once

#include "TVKServer.h"

#include <QString>

// The classic sharing server with the settings that suit a Base Unit link. Lives in, and is called
// from, the Base Unit connection thread.
class ScreenGrabber : public TVKServer
{
    Q_OBJECT
public:
    // The Base Unit's host and port joined by a colon: the one outgoing connection.
    explicit ScreenGrabber(const QString &address);
    ~ScreenGrabber() override;

    // Shown while the input desktop cannot be captured: a pause sign on a red ground.
    static QString mfPauseOverlay();
};

// The password the classic server hands to its sessions: the environment variable
// LUMICASTER_CLASSIC_PASSWORD when set and not empty, else the built-in default. Read once; never
// logged.
QString gfClassicServerPassword();
