#pragma once

#include <memory>

namespace platform {

// One reading of the power supply.
struct PowerReading
{
    bool pluggedIn = true;
    // The batteries' charge, 0 to 100; 255 when there is no battery.
    int percentage = 255;
    // Estimated time left on battery; -1 when unknown or not discharging.
    int secondsLeft = -1;
};

// The computer's power supplies. Reads may block briefly.
class PowerStatus
{
public:
    virtual ~PowerStatus() = default;

    // Fills the reading; false (reading untouched) when the supplies cannot be read.
    virtual bool read(PowerReading *reading) const = 0;
};

// The power status of the running system, below systemRoot().
std::unique_ptr<PowerStatus> createPowerStatus();

} // namespace platform
