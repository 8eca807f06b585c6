#pragma once

#include <QString>
#include <QtGlobal>

// One step of the "-batterymonitor" statistics: the charge at the first update, the discharge rate in
// percent per minute since the start, and the minute at which the charge first reached the alarm
// threshold. Pure: the caller keeps the running values and supplies the time and the status.
struct BatteryStatistics
{
    // Kept between updates: -1 until the first update, and until the charge reached the threshold.
    int percentageAtStart = -1;
    int minutesToThreshold = -1;

    struct Update
    {
        int minutes = 0;
        // Percent per minute; 0 within the first minute.
        float rate = 0;
        // The popup's text.
        QString text;
    };

    // One status change, aElapsedMs after the statistics started.
    Update mpUpdate(int aThreshold, qint64 aElapsedMs, bool aPluggedIn, int aPercentage);
};
