#include "GrabixPlatform.h"

#include <ctime>

namespace {

std::uint32_t monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint32_t(std::uint64_t(now.tv_sec) * 1000 + std::uint64_t(now.tv_nsec) / 1000000);
}

GrabixPlatform realPlatform()
{
    GrabixPlatform p;
    p.screenReader = [] { return platform::createScreenReader(); };
    p.duplicator = [] { return platform::createDesktopDuplicator(); };
    p.displays = [] { return platform::createDisplayDevices(); };
    p.composition = [] { return platform::createDesktopComposition(); };
    p.registry = []() -> platform::RegistryStore * {
        static std::unique_ptr<platform::RegistryStore> store = platform::createRegistryStore();
        return store.get();
    };
    p.clock = monotonicMs;
    return p;
}

GrabixPlatform &instance()
{
    static GrabixPlatform platform = realPlatform();
    return platform;
}

} // namespace

GrabixPlatform &GrabixGetPlatform()
{
    return instance();
}

void GrabixResetPlatform()
{
    instance() = realPlatform();
}
