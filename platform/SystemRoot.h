#pragma once

#include <QString>

namespace platform {

// The folder the system's device tables (sys/, proc/) are read below: "/", unless the environment
// variable LUMICASTER_SYSTEM_ROOT names another (for end-to-end runs on a prepared tree). Read on
// the first call, which the program makes at start; later changes of the variable have no effect.
QString systemRoot();

} // namespace platform
