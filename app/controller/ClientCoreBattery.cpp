/*
 * Turns battery readings into a low-battery warning on the room display and, when statistics are
 * switched on, a running popup for the local user. Set-up wires the monitor's signals and starts
 * it; from then on its signals drive the two handlers. The statistics outlive each update in two
 * members, the percentage at start and the minutes to the threshold.
 */
#include "ClientCore.h"

#include "BaseUnitConnectionThread.h"
#include "BatteryMonitor.h"
#include "BatteryStatistics.h"
#include "ICLoggerModel.h"
#include "UserMessageManager.h"

namespace {

const QString kBatteryId = QStringLiteral("battery");
constexpr int kStatisticsPollMs = 10000;
constexpr int kAlarmOnlyPollMs = 60000;

} // namespace

void ClientCore::mfSetUpBatteryMonitor()
{
    connect(mvBatteryMonitor, &BatteryMonitor::sgAlarm, this, &ClientCore::mpOnBatteryMonitorAlarm);
    mvBatteryMonitor->mpSetThreshold(mvBatteryThreshold);
    if (mvBatteryStatistics) {
        connect(mvBatteryMonitor, &BatteryMonitor::sgChanged, this, &ClientCore::mpOnBatteryMonitorChanged);
        mvUserMessageManager->mpShowMessage(QStringLiteral("Battery..."), kBatteryId, -1);
        mvUserMessageManager->mpSetMessageProgress(kBatteryId, 0);
        mvBatteryMonitor->mpSetPollInterval(kStatisticsPollMs);
        // Started only in this branch, which is also the only one connecting the handler that
        // reads it, and before the monitor, so the first update already has a running clock.
        mvBatteryClock.start();
    } else {
        mvBatteryMonitor->mpSetPollInterval(kAlarmOnlyPollMs);
    }
    mvBatteryMonitor->mpStart();
}

qint64 ClientCore::mfBatteryElapsedMs() const
{
    return mvEnvironment.batteryClock ? mvEnvironment.batteryClock() : mvBatteryClock.elapsed();
}

// The alarm goes to the room display only; without a connection thread it is lost.
void ClientCore::mpOnBatteryMonitorAlarm(int aPercentage, int)
{
    // For example, 9 gives "Your battery is low! 9% left."; the second percent sign has no digit
    // after it and stays literal.
    if (!mvConnectionThread)
        return;
    mvConnectionThread->mpShowMessageOnDisplay(mvUserName,
                                               tr("Your battery is low! %1% left.").arg(aPercentage));
}

void ClientCore::mpOnBatteryMonitorChanged()
{
    bool pluggedIn = false;
    int percentage = 0;
    int secondsLeft = 0;
    mvBatteryMonitor->mpGetStatus(pluggedIn, percentage, secondsLeft);
    BatteryStatistics statistics{mvBatteryPercentageAtStart, mvBatteryMinutesToThreshold};
    const BatteryStatistics::Update update =
        statistics.mpUpdate(mvBatteryThreshold, mfBatteryElapsedMs(), pluggedIn, percentage);
    // The statistics object is rebuilt on every change, so its results must be copied back or the
    // next update would begin again from the old values.
    mvBatteryPercentageAtStart = statistics.percentageAtStart;
    mvBatteryMinutesToThreshold = statistics.minutesToThreshold;
    gfLog(gLogDebug, QStringLiteral("Battery statistics. Minutes since start: %1 m. Percentage at start: %2. "
                                    "Percentage now: %3.")
                         .arg(update.minutes)
                         .arg(mvBatteryPercentageAtStart)
                         .arg(percentage));
    mvUserMessageManager->mpShowMessage(update.text, kBatteryId, -1);
    mvUserMessageManager->mpSetMessageProgress(kBatteryId, float(percentage));
}
