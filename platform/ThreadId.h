#pragma once

#include <QtGlobal>

namespace platform {

// The operating system's id of the calling thread, zero-extended to 64 bits.
qint64 currentThreadId();

} // namespace platform
