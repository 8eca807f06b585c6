/*
 * Runs a polling loop in its own thread that turns two yes-or-no states, session active and Button
 * present, into signals sent only when a state flips. Each pass of run asks mfIsActive first and
 * calls mfDetect only while the session is active, then sleeps in mfSleep. The stop flag, guarded
 * by the wake mutex and condition, is how other threads end the loop. The poll interval is a plain
 * int read by the loop, so it has to be set before mpStart.
 */
#include "ButtonDetector.h"

#include "ButtonVolumeIdentity.h"

#include "ICLoggerModel.h"
#include "TVKDesktop.h"
#include "TVKSystemHelpers.h"
#include "TVKVisibleMutexLocker.h"
#include "platform/SessionProbe.h"
#include "platform/VolumeLookup.h"

#include <QElapsedTimer>

#include <chrono>

namespace {

using namespace ButtonVolumeIdentity;

constexpr int kOffDesktopSleepMs = 2000;
constexpr int kSlowDetectionMs = 1000;
constexpr int kStopWarningMs = 5000;

// The process's lookup, not owned.
std::shared_ptr<const platform::VolumeLookup> systemLookup()
{
    // The deleter does nothing, so the last shared pointer to go leaves the process's lookup
    // alive.
    return std::shared_ptr<const platform::VolumeLookup>(&platform::systemVolumeLookup(),
                                                         [](const platform::VolumeLookup *) {});
}

} // namespace

ButtonDetector::ButtonDetector(bool aRequireProgram)
    : ButtonDetector(aRequireProgram, systemLookup(), platform::createSessionProbe())
{
}

ButtonDetector::ButtonDetector(bool aRequireProgram, std::shared_ptr<const platform::VolumeLookup> aLookup,
                               std::unique_ptr<platform::SessionProbe> aProbe)
    : TVKThread(QStringLiteral("ButtonDetector")), mvLookup(std::move(aLookup)), mvProbe(std::move(aProbe)),
      mvRequireProgram(aRequireProgram)
{
}

ButtonDetector::~ButtonDetector()
{
    mpRequestStop();
    // The thread must have ended before the members are destroyed, because the loop uses the
    // lookup, the probe and the wake condition.
    if (!wait(kStopWarningMs)) {
        gfLog(gLogWarn,
              QStringLiteral("[ButtonDetector::~ButtonDetector] Thread <<%1>> has not ended after %2 ms; "
                             "still waiting.")
                  .arg(mpGetName())
                  .arg(kStopWarningMs));
        wait();
    }
    gfVisibleHandOverAcquire(this);
}

void ButtonDetector::mpSetPollInterval(int aMilliseconds)
{
    mvPollInterval = aMilliseconds;
}

void ButtonDetector::mpStart()
{
    // Cleared before the start, or a loop that was stopped earlier would end at once when started
    // again. Call this only when no loop is running: QThread does not start a running thread
    // twice.
    mvStopRequested = false;
    start(QThread::InheritPriority);
}

void ButtonDetector::mpRequestStop()
{
    {
        // Under the lock, so a loop between its check and its wait cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(mvWakeMutex);
        mvStopRequested = true;
    }
    mvWake.notify_all();
}

bool ButtonDetector::mfSleep(int aMilliseconds)
{
    std::unique_lock<std::mutex> lock(mvWakeMutex);
    // The predicate is tested before waiting and after each wake-up, so a stop requested earlier
    // returns at once and a spurious wake-up goes back to sleep. wait_for returns the predicate's
    // value, hence the negation.
    return !mvWake.wait_for(lock, std::chrono::milliseconds(aMilliseconds),
                            [this] { return mvStopRequested.load(); });
}

bool ButtonDetector::mfIsActive(const QString &aConsoleSession)
{
    bool active = TVKDesktop::mpIsThreadOnInputDesktop() && mvProbe->isOwnSessionActive() &&
                  mvProbe->consoleSessionId() == aConsoleSession;
    // Asked even when the session is already inactive; a running screen saver overrules the other
    // three answers.
    if (mvProbe->isScreenSaverRunning()) {
        gfLog(gLogDebug, QStringLiteral("Screen saver is detected as running."));
        active = false;
    }
    return active;
}

bool ButtonDetector::mfDetect(QString *aPath)
{
    QElapsedTimer timer;
    timer.start();
    bool found = gpDetectDevice(*mvLookup, kVendorName, kVendorId, kProductName, kFirstProductId,
                                kProgramFile, aPath, mvRequireProgram);
    // The second product id is tried only when the first was not found, so with both present the
    // path of the first is reported. The time measured covers both searches.
    if (!found)
        found = gpDetectDevice(*mvLookup, kVendorName, kVendorId, kProductName, kSecondProductId,
                               kProgramFile, aPath, mvRequireProgram);
    const qint64 spent = timer.elapsed();
    if (spent > kSlowDetectionMs)
        gfLog(gLogWarn, QStringLiteral("[ButtonDetector::run] gpDetectDevice took %1 ms.").arg(spent));
    return found;
}

void ButtonDetector::run()
{
    // Taken once as the reference: the session counts as active only while the console still has
    // the id it had when the loop started.
    const QString consoleSession = mvProbe->consoleSessionId();
    while (!mvStopRequested) {
        const bool active = mfIsActive(consoleSession);
        // mvOnInputDesktop starts as false, so the first active pass emits sgBackToOriginalDeskop,
        // while a start off the session emits nothing.
        if (active != mvOnInputDesktop) {
            mvOnInputDesktop = active;
            if (active) {
                gfLog(gLogDebug, QStringLiteral("The executable is running on the input desktop."));
                emit sgBackToOriginalDeskop();
            } else {
                gfLog(gLogDebug, QStringLiteral("The executable is not running on the input desktop."));
                emit sgNoLongerOnOriginalDesktop();
            }
        }
        if (!mvOnInputDesktop) {
            mfSleep(kOffDesktopSleepMs);
            // mvButtonPresent keeps its value while detection is skipped, so a Button removed in
            // that time is reported after the return.
            continue;
        }
        QString path;
        const bool present = mfDetect(&path);
        if (present != mvButtonPresent) {
            mvButtonPresent = present;
            if (present) {
                gfLog(gLogDebug,
                      QStringLiteral("Button detector has detected that button is inserted - path %1.")
                          .arg(path));
                emit sgButtonInserted(path);
            } else {
                gfLog(gLogDebug, QStringLiteral("Button detector has detected that button is removed."));
                emit sgButtonRemoved(false);
            }
        }
        // The result is not needed here, since the loop condition tests the stop flag right after.
        mfSleep(mvPollInterval);
    }
    // The destructor frees what the loop read; QThread's join is invisible to ThreadSanitizer.
    gfVisibleHandOverRelease(this);
}
