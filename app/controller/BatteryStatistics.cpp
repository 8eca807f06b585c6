/*
 * Turns one battery status into elapsed minutes, charge rate and popup text, remembering the first
 * charge and the minute the threshold was reached.
 */
#include "BatteryStatistics.h"

BatteryStatistics::Update BatteryStatistics::mpUpdate(int aThreshold, qint64 aElapsedMs, bool aPluggedIn,
                                                      int aPercentage)
{
    Update update;
    // Whole minutes, rounded down: 119999 ms counts as 1.
    update.minutes = int(aElapsedMs / 60000);
    if (minutesToThreshold < 0 && aThreshold >= aPercentage)
        minutesToThreshold = update.minutes;
    if (percentageAtStart == -1)
        percentageAtStart = aPercentage;
    // Negative while discharging: from 80 to 74 percent in 3 minutes is -2. The test avoids
    // dividing by zero.
    if (update.minutes != 0)
        update.rate = float(aPercentage - percentageAtStart) / float(update.minutes);

    update.text = QStringLiteral("Battery\n\nPlugged in: %1\nPercentage: %2 %")
                      .arg(aPluggedIn ? QStringLiteral("yes") : QStringLiteral("no"))
                      .arg(aPercentage);
    update.text += QStringLiteral("\nRate: %1 %/m").arg(QString::number(double(update.rate)));
    if (minutesToThreshold >= 0)
        update.text += QStringLiteral("\nTime to reach %1 %: %2 m").arg(aThreshold).arg(minutesToThreshold);
    return update;
}
