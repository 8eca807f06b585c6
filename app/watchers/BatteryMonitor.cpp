/*
 * Compares each reading of the power status with the last one and turns differences into log lines
 * and signals. The timer drives mpOnCheckBatteryStatus, which stores a changed reading before it
 * emits, so a slot that calls mpGetStatus already gets the new values.
 */
#include "BatteryMonitor.h"

#include "ICLoggerModel.h"
#include "platform/PowerStatus.h"

#include <QTimer>

BatteryMonitor::BatteryMonitor(QObject *apParent) : BatteryMonitor(platform::createPowerStatus(), apParent)
{
}

BatteryMonitor::BatteryMonitor(std::unique_ptr<platform::PowerStatus> apStatus, QObject *apParent)
    : QObject(apParent), mvStatus(std::move(apStatus)), mvTimer(new QTimer)
{
    mvTimer->setInterval(mvPollInterval);
    connect(mvTimer, &QTimer::timeout, this, &BatteryMonitor::mpOnCheckBatteryStatus);
}

BatteryMonitor::~BatteryMonitor()
{
    // The timer was created without a parent, so nothing else would free it.
    delete mvTimer;
}

void BatteryMonitor::mpSetThreshold(int aPercent)
{
    mvThreshold = aPercent;
}

void BatteryMonitor::mpSetPollInterval(int aMilliseconds)
{
    if (aMilliseconds == mvPollInterval)
        return;
    mvPollInterval = aMilliseconds;
    // On a running timer this begins the wait afresh with the new interval.
    mvTimer->setInterval(aMilliseconds);
}

void BatteryMonitor::mpStart()
{
    mvTimer->start();
    // Without this call the first reading would come only after a full interval, 60000 ms by
    // default.
    mpOnCheckBatteryStatus();
}

void BatteryMonitor::mpGetStatus(bool &aPluggedIn, int &aPercentage, int &aSecondsLeft) const
{
    aPluggedIn = mvPluggedIn;
    aPercentage = mvPercentage;
    aSecondsLeft = mvSecondsLeft;
}

void BatteryMonitor::mpOnCheckBatteryStatus()
{
    platform::PowerReading reading;
    if (!mvStatus->read(&reading)) {
        if (!mvReadFailing)
            gfLog(gLogWarn,
                  QStringLiteral("[BatteryMonitor::mpOnCheckBatteryStatus] The power status cannot be "
                                 "read; keeping the last values."));
        mvReadFailing = true;
        return;
    }
    mvReadFailing = false;
    // An unchanged reading ends here, so the threshold is tested only when a reading differs from
    // the last one.
    if (reading.pluggedIn == mvPluggedIn && reading.percentage == mvPercentage &&
        reading.secondsLeft == mvSecondsLeft)
        return;
    mvPluggedIn = reading.pluggedIn;
    mvPercentage = reading.percentage;
    mvSecondsLeft = reading.secondsLeft;
    gfLog(gLogDebug, QStringLiteral("Battery status: Plugged in: %1, Percentage: %2, Seconds left: %3")
                         .arg(mvPluggedIn ? QStringLiteral("yes") : QStringLiteral("no"))
                         .arg(mvPercentage)
                         .arg(mvSecondsLeft));
    // Strictly below: with the default of 20, a change to 19 percent on battery raises the alarm
    // and a change to 20 does not. The flag is set before the emit and is not cleared again here.
    if (!mvAlarmRaised && !mvPluggedIn && mvPercentage < mvThreshold) {
        mvAlarmRaised = true;
        emit sgAlarm(mvPercentage, mvSecondsLeft);
    }
    emit sgChanged();
}
