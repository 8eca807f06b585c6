#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The frame record the hook library fills. The fields sit where the library expects them, with
// a pointer as wide as this process's.
#pragma pack(push, 1)
struct HookletFrame
{
    void *pixels;
    std::uint32_t time;
    std::uint32_t byteSize;
    std::int32_t width;
    std::int32_t height;
    std::int32_t overlayX;
    std::int32_t overlayY;
    std::uint8_t reserved1[10];
    std::uint8_t reversed;
    std::uint8_t reserved2[4];
    std::uint32_t magic; // 0x00010001, set by the engine
    std::uint32_t format;
};
#pragma pack(pop)
static_assert(offsetof(HookletFrame, reversed) == 34 + sizeof(void *), "hook frame layout");
static_assert(offsetof(HookletFrame, format) == 43 + sizeof(void *), "hook frame layout");

// The hook library's entry points; any may be missing (null).
struct HookletEntryPoints
{
    int (*Install)();
    int (*Uninstall)();
    int (*Open)(int width, int height, int colorFormat, int displayIndex);
    int (*Start)();
    int (*Stop)();
    int (*Close)();
    int (*GetFrame)(HookletFrame *frame);
    std::uint32_t (*GetColorKey)();
    int (*SetMaxFPS)(int fps);
};

typedef int (*VanscaleFunction)(const void *source, int sourceWidth, int sourceHeight, void *target,
                                int targetWidth, int targetHeight, int mode);

// Where the shipped libraries are loaded from (absolute paths only). Empty until set; then the
// folder of the running program.
void GrabixSetLibraryFolder(const std::string &folder);
std::string GrabixLibraryFolder();

// Replaces the loading of the hook library, e.g. by a table of test doubles; null restores the
// real loader. Must be set while no engine exists.
typedef bool (*HookletLoader)(HookletEntryPoints *entries);
void GrabixSetHookletLoader(HookletLoader loader);

// Hook library state of the process (install, arming, opens). Install, uninstall, arming, open and
// close run on the engines' owner threads; frames are fetched on capture threads.
bool InstallHooklet();
void UninstallHooklet();
bool SetHookletCaptureEnabled(bool enable);
bool HookletArmed();
int OpenHooklet(int width, int height, int colorFormat, int displayIndex);
void CloseHooklet();
void HookletSetMaxFPS(int fps);
void HookletStart();
void HookletStop();
int GetHookletFrame(HookletFrame *frame);
std::uint32_t HookletColorKey();

// One engine's handle on the rescaler; null entry point when the library is missing.
class VanscaleLibrary
{
public:
    VanscaleLibrary() = default;
    ~VanscaleLibrary() { Free(); }
    VanscaleLibrary(const VanscaleLibrary &) = delete;
    VanscaleLibrary &operator=(const VanscaleLibrary &) = delete;

    bool Load();
    void Free();
    VanscaleFunction Entry() const { return mvEntry; }

private:
    void *mvModule = nullptr;
    VanscaleFunction mvEntry = nullptr;
};
