#include "platform/ThreadId.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

qint64 currentThreadId()
{
    // Thread ids are positive 32-bit numbers; keep them unsigned when widening.
    return static_cast<qint64>(static_cast<quint32>(::syscall(SYS_gettid)));
}

} // namespace platform
