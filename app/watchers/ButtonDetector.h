#pragma once

#include "TVKThread.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {
class SessionProbe;
class VolumeLookup;
} // namespace platform

// Watches, about once per poll interval in its own thread "ButtonDetector", whether the Button's
// volume with the client program is present and whether this program still runs in the user's
// active, unlocked console session without a screen saver. Changes arrive as signals emitted from
// the detector thread. While off that session the Button is not looked for; a check every 2000 ms
// notices the return. The poll interval is set before the start.
class ButtonDetector : public TVKThread
{
    Q_OBJECT
public:
    // Looks through the system's volume lookup and session.
    explicit ButtonDetector(bool aRequireProgram);
    // Looks through the given lookup and session (tests); the probe is used in the detector thread.
    ButtonDetector(bool aRequireProgram, std::shared_ptr<const platform::VolumeLookup> aLookup,
                   std::unique_ptr<platform::SessionProbe> aProbe);
    // Asks the loop to stop, which wakes it from its sleep, and waits for it to end (logging a
    // warning after 5000 ms and waiting on: the thread is never terminated).
    ~ButtonDetector() override;

    void mpSetPollInterval(int aMilliseconds);
    void mpStart();
    // Asks the loop to end after the current check; returns at once.
    void mpRequestStop();

signals:
    void sgButtonInserted(QString aApplicationPath);
    void sgButtonRemoved(bool aKillClientImmediately);
    void sgNoLongerOnOriginalDesktop();
    void sgBackToOriginalDeskop();

protected:
    void run() override;

private:
    bool mfIsActive(const QString &aConsoleSession);
    bool mfDetect(QString *aPath);
    // Sleeps, waking early on a stop request; false when a stop was requested.
    bool mfSleep(int aMilliseconds);

    std::shared_ptr<const platform::VolumeLookup> mvLookup;
    std::unique_ptr<platform::SessionProbe> mvProbe;
    bool mvButtonPresent = false;
    bool mvOnInputDesktop = false;
    std::atomic<bool> mvStopRequested{false};
    int mvPollInterval = 500;
    const bool mvRequireProgram;
    std::mutex mvWakeMutex;
    std::condition_variable mvWake;
};
