#pragma once

#include <QObject>

#include <memory>

class QTimer;

namespace platform {
class PowerStatus;
} // namespace platform

// Polls the power supply in the GUI thread, logs every change, reports it with sgChanged, and
// raises sgAlarm once per run when the computer runs on battery below the threshold. The alarm is
// never re-armed. When the supply cannot be read the last values stay and one warning is logged
// until a read succeeds again.
class BatteryMonitor : public QObject
{
    Q_OBJECT
public:
    // Reads the system's power supplies.
    explicit BatteryMonitor(QObject *apParent = nullptr);
    // Reads the given power status (tests).
    explicit BatteryMonitor(std::unique_ptr<platform::PowerStatus> apStatus, QObject *apParent = nullptr);
    ~BatteryMonitor() override;

    void mpSetThreshold(int aPercent);
    void mpSetPollInterval(int aMilliseconds);
    // Starts polling and checks once at once.
    void mpStart();
    void mpGetStatus(bool &aPluggedIn, int &aPercentage, int &aSecondsLeft) const;

public slots:
    void mpOnCheckBatteryStatus();

signals:
    void sgAlarm(int aPercentage, int aLifeTimeInSeconds);
    void sgChanged();

private:
    std::unique_ptr<platform::PowerStatus> mvStatus;
    QTimer *mvTimer;
    int mvThreshold = 20;
    bool mvPluggedIn = false;
    int mvPercentage = 0;
    int mvSecondsLeft = 0;
    int mvPollInterval = 60000;
    bool mvAlarmRaised = false;
    bool mvReadFailing = false;
};
