#pragma once

#include "Platform.h"

#include <exception>

namespace unifiedprotocol {

// Tells a module's listener that the module goes. Runs in destructors, so whatever the listener
// throws is logged and kept there. name is the module's name in its log lines; anyName the one its
// last line has always used.
template <class Listener>
void notifyModuleDestroyed(Platform *platform, Listener *listener, const char *name, const char *anyName)
{
    if (!listener) {
        if (platform)
            platform->log(Platform::Error, "~%s:: EventListener not configured", name);
        return;
    }
    try {
        listener->moduleDestroyedEvent();
    } catch (const std::exception &e) {
        platform->log(Platform::Error, "Error received in %s deletion: %s", name, e.what());
    } catch (...) {
        platform->log(Platform::Error, "Error received in %s deletion", anyName);
    }
}

} // namespace unifiedprotocol
