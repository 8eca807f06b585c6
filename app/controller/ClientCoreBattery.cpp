// Placeholder for the battery alarm and statistics: the monitor is made but never started. The complete
// handling replaces this file.
#include "ClientCore.h"

void ClientCore::mfSetUpBatteryMonitor() {}

qint64 ClientCore::mfBatteryElapsedMs() const
{
    return mvEnvironment.batteryClock ? mvEnvironment.batteryClock() : mvBatteryClock.elapsed();
}

void ClientCore::mpOnBatteryMonitorAlarm(int, int) {}

void ClientCore::mpOnBatteryMonitorChanged() {}
