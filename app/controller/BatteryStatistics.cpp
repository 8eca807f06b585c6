#include "BatteryStatistics.h"

QString BatteryStatistics::mpUpdate(qint64 aElapsedMs, bool aPluggedIn, int aPercentage)
{
    mvMinutes = int(aElapsedMs / 60000);
    if (mvMinutesToThreshold < 0 && mvThreshold >= aPercentage)
        mvMinutesToThreshold = mvMinutes;
    if (mvPercentageAtStart == -1)
        mvPercentageAtStart = aPercentage;
    mvRate = mvMinutes != 0 ? float(aPercentage - mvPercentageAtStart) / float(mvMinutes) : 0.0f;

    QString text = QStringLiteral("Battery\n\nPlugged in: %1\nPercentage: %2 %")
                       .arg(aPluggedIn ? QStringLiteral("yes") : QStringLiteral("no"))
                       .arg(aPercentage);
    text += QStringLiteral("\nRate: %1 %/m").arg(QString::number(double(mvRate)));
    if (mvMinutesToThreshold >= 0)
        text += QStringLiteral("\nTime to reach %1 %: %2 m").arg(mvThreshold).arg(mvMinutesToThreshold);
    return text;
}
