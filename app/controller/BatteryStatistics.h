#pragma once

#include <QString>
#include <QtGlobal>

// The running battery statistics of the "-batterymonitor" mode: the charge at the first update,
// the discharge rate in percent per minute since the start, and the minute at which the charge
// first reached the alarm threshold. Pure: the caller supplies the time and the status.
class BatteryStatistics
{
public:
    explicit BatteryStatistics(int aThreshold) : mvThreshold(aThreshold) {}

    // One status change, aElapsedMs after the statistics started. Returns the popup's text.
    QString mpUpdate(qint64 aElapsedMs, bool aPluggedIn, int aPercentage);

    // Whole minutes of the last update.
    int mpGetMinutes() const { return mvMinutes; }
    // -1 until the first update.
    int mpGetPercentageAtStart() const { return mvPercentageAtStart; }
    // -1 until an update found the charge at or below the threshold.
    int mpGetMinutesToThreshold() const { return mvMinutesToThreshold; }
    // Percent per minute; 0 within the first minute.
    float mpGetRate() const { return mvRate; }

private:
    int mvThreshold;
    int mvMinutes = 0;
    int mvPercentageAtStart = -1;
    int mvMinutesToThreshold = -1;
    float mvRate = 0;
};
