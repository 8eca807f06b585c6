#pragma once

#include "platform/DesktopComposition.h"
#include "platform/DesktopDuplication.h"
#include "platform/DisplayDevices.h"
#include "platform/RegistryStore.h"
#include "platform/ScreenReader.h"

#include <cstdint>
#include <functional>
#include <memory>

// Where the engine gets its access to the session. The defaults are the real ones; tests put
// doubles in place while no engine exists.
struct GrabixPlatform
{
    std::function<std::unique_ptr<platform::ScreenReader>()> screenReader;
    std::function<std::unique_ptr<platform::DesktopDuplicator>()> duplicator;
    std::function<std::unique_ptr<platform::DisplayDevices>()> displays;
    std::function<std::unique_ptr<platform::DesktopComposition>()> composition;
    // The store is shared by the whole process and not owned here.
    std::function<platform::RegistryStore *()> registry;
    // The engine's monotonic clock in milliseconds: it dates each pass and paces the next. Called on
    // the capture thread; an engine takes it at Open.
    std::function<std::uint32_t()> clock;
};

GrabixPlatform &GrabixGetPlatform();
// Puts the real access back.
void GrabixResetPlatform();
