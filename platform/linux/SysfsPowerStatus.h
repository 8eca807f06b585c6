#pragma once

#include "platform/PowerStatus.h"

#include <QString>

namespace platform {

// Reads the supplies below <root>/sys/class/power_supply ("/" for the running system, a prepared
// folder in tests). Plugged in: a supply of type Mains or USB* that is online. Charge: the system
// batteries' energy (or charge) now over full, summed, else their capacity. Time left: only while a
// battery discharges at a known rate. Without a battery: plugged in, 255 and -1.
class SysfsPowerStatus : public PowerStatus
{
public:
    explicit SysfsPowerStatus(const QString &root);

    bool read(PowerReading *reading) const override;

private:
    QString mvFolder;
};

} // namespace platform
