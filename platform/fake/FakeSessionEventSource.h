#pragma once

#include "platform/SessionEventSource.h"

namespace platform {

// Notifications a test raises by hand; start answers what the test chose.
class FakeSessionEventSource : public SessionEventSource
{
    Q_OBJECT
public:
    explicit FakeSessionEventSource(bool canFollowSessions = true, QObject *parent = nullptr)
        : SessionEventSource(parent), mvCanFollowSessions(canFollowSessions)
    {
    }

    bool start() override { return mvCanFollowSessions; }

    void raiseSessionChange(int code) { emit sessionChanged(code); }
    void raiseDisplayChange() { emit displayChanged(); }
    void raiseCompositionChange(bool enabled) { emit compositionChanged(enabled); }

private:
    bool mvCanFollowSessions;
};

} // namespace platform
