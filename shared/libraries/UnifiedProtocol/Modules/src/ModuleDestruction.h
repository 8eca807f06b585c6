#pragma once

#include "Platform.h"

#include <exception>

namespace unifiedprotocol {

// A module's three lines about its destruction, written out whole so that each can be found in
// the source.
struct DestructionTexts
{
    const char *noListener;
    const char *failedWith; // a format with one %s: the exception's text
    const char *failed;
};

// Tells a module's listener that the module goes. Runs in destructors, so whatever the listener
// throws is logged and kept there.
template <class Listener>
void notifyModuleDestroyed(Platform *platform, Listener *listener, const DestructionTexts &texts)
{
    if (!listener) {
        if (platform)
            platform->log(Platform::Error, "%s", texts.noListener);
        return;
    }
    try {
        listener->moduleDestroyedEvent();
    } catch (const std::exception &e) {
        platform->log(Platform::Error, texts.failedWith, e.what());
    } catch (...) {
        platform->log(Platform::Error, "%s", texts.failed);
    }
}

} // namespace unifiedprotocol
