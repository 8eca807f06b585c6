#include "GrabixPlatform.h"

namespace {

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
