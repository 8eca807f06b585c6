// The hook capture library. Nothing can hook another program's drawing here, so installing fails
// and the engine never uses hook capture; the other entry points answer as an idle library would.
#include <cstdint>

#define HOOKLET_EXPORT extern "C" __attribute__((visibility("default")))

HOOKLET_EXPORT int Hooklet_Install()
{
    return -1;
}
HOOKLET_EXPORT int Hooklet_Uninstall()
{
    return 0;
}
HOOKLET_EXPORT int Hooklet_Open(int, int, int, int)
{
    return -1;
}
HOOKLET_EXPORT int Hooklet_Start()
{
    return 0;
}
HOOKLET_EXPORT int Hooklet_Stop()
{
    return 0;
}
HOOKLET_EXPORT int Hooklet_Close()
{
    return 0;
}
// "No frame": neither a frame (0), an overlay (201) nor a failure (-1).
HOOKLET_EXPORT int Hooklet_GetFrame(void *)
{
    return 1;
}
HOOKLET_EXPORT std::uint32_t Hooklet_GetColorKey()
{
    return 0;
}
HOOKLET_EXPORT int Hooklet_SetMaxFPS(int)
{
    return 0;
}
