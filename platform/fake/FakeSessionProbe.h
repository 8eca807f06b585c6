#pragma once

#include "platform/SessionProbe.h"

#include <mutex>

namespace platform {

// A session whose state a test sets from its own thread while the detector reads it from another.
class FakeSessionProbe : public SessionProbe
{
public:
    QString consoleSessionId() override
    {
        std::lock_guard<std::mutex> lock(mvMutex);
        return mvConsoleSessionId;
    }
    bool isOwnSessionActive() override
    {
        std::lock_guard<std::mutex> lock(mvMutex);
        return mvActive;
    }
    bool isScreenSaverRunning() override
    {
        std::lock_guard<std::mutex> lock(mvMutex);
        return mvScreenSaver;
    }

    void setConsoleSessionId(const QString &id)
    {
        std::lock_guard<std::mutex> lock(mvMutex);
        mvConsoleSessionId = id;
    }
    void setOwnSessionActive(bool active)
    {
        std::lock_guard<std::mutex> lock(mvMutex);
        mvActive = active;
    }
    void setScreenSaverRunning(bool running)
    {
        std::lock_guard<std::mutex> lock(mvMutex);
        mvScreenSaver = running;
    }

private:
    std::mutex mvMutex;
    QString mvConsoleSessionId = QStringLiteral("1");
    bool mvActive = true;
    bool mvScreenSaver = false;
};

} // namespace platform
