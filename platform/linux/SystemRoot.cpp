/*
 * Determines the root folder on first use and keeps it, so later changes of the environment
 * variable have no effect.
 */
#include "platform/SystemRoot.h"

namespace platform {

QString systemRoot()
{
    static const QString root = [] {
        const QString named = qEnvironmentVariable("LUMICASTER_SYSTEM_ROOT");
        return named.isEmpty() ? QStringLiteral("/") : named;
    }();
    return root;
}

} // namespace platform
