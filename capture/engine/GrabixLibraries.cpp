#include "GrabixLibraries.h"

#include <dlfcn.h>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex sgFolderLock;
std::string sgFolder;
HookletLoader sgLoader = nullptr;

// The hook state is reached from owner and capture threads; a failed frame reopens it on the
// capture thread.
std::recursive_mutex sgHookLock;
void *sgHookModule = nullptr;
HookletEntryPoints sgHook{};
bool sgArmed = false;
int sgInstallCount = 0;
int sgOpenCount = 0;
int sgSavedOpen[4] = {0, 0, 0, 0};

std::string programFolder()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return std::string();
    std::string exe(path, std::size_t(length));
    return exe.substr(0, exe.rfind('/'));
}

void *loadFromFolder(const char *file)
{
    const std::string folder = GrabixLibraryFolder();
    if (folder.empty() || folder[0] != '/')
        return nullptr;
    return ::dlopen((folder + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
}

template <typename T> void lookUp(void *module, const char *name, T *entry)
{
    *entry = reinterpret_cast<T>(::dlsym(module, name));
}

bool loadHooklet(HookletEntryPoints *entries)
{
    if (!sgHookModule)
        sgHookModule = loadFromFolder("Hooklet.so");
    if (!sgHookModule)
        sgHookModule = loadFromFolder("HookletN.so");
    if (!sgHookModule)
        return false;
    lookUp(sgHookModule, "Hooklet_Install", &entries->Install);
    lookUp(sgHookModule, "Hooklet_Uninstall", &entries->Uninstall);
    lookUp(sgHookModule, "Hooklet_Open", &entries->Open);
    lookUp(sgHookModule, "Hooklet_Start", &entries->Start);
    lookUp(sgHookModule, "Hooklet_Stop", &entries->Stop);
    lookUp(sgHookModule, "Hooklet_Close", &entries->Close);
    lookUp(sgHookModule, "Hooklet_GetFrame", &entries->GetFrame);
    lookUp(sgHookModule, "Hooklet_GetColorKey", &entries->GetColorKey);
    lookUp(sgHookModule, "Hooklet_SetMaxFPS", &entries->SetMaxFPS);
    return true;
}

void closeLocked()
{
    if (sgHook.Close && sgArmed && sgOpenCount > 0 && --sgOpenCount == 0)
        sgHook.Close();
}

int openLocked(int width, int height, int colorFormat, int displayIndex)
{
    if (!sgHook.Open || !sgArmed)
        return -1;
    if (sgOpenCount > 0) {
        ++sgOpenCount;
        return 0;
    }
    sgSavedOpen[0] = width;
    sgSavedOpen[1] = height;
    sgSavedOpen[2] = colorFormat;
    sgSavedOpen[3] = displayIndex;
    const int result = sgHook.Open(width, height, colorFormat, displayIndex);
    if (result == 0)
        ++sgOpenCount;
    return result;
}

} // namespace

void GrabixSetLibraryFolder(const std::string &folder)
{
    std::lock_guard<std::mutex> lock(sgFolderLock);
    sgFolder = folder;
}

std::string GrabixLibraryFolder()
{
    std::lock_guard<std::mutex> lock(sgFolderLock);
    return sgFolder.empty() ? programFolder() : sgFolder;
}

void GrabixSetHookletLoader(HookletLoader loader)
{
    std::lock_guard<std::recursive_mutex> lock(sgHookLock);
    sgLoader = loader;
    sgHook = HookletEntryPoints{};
    sgArmed = false;
    sgInstallCount = 0;
    sgOpenCount = 0;
}

bool InstallHooklet()
{
    std::lock_guard<std::recursive_mutex> lock(sgHookLock);
    if (sgInstallCount > 0) {
        ++sgInstallCount;
        return true;
    }
    if (!sgHook.Install && !(sgLoader ? sgLoader(&sgHook) : loadHooklet(&sgHook)))
        return false;
    if (!sgHook.Install || sgHook.Install() != 0)
        return false;
    ++sgInstallCount;
    return true;
}

void UninstallHooklet()
{
    std::lock_guard<std::recursive_mutex> lock(sgHookLock);
    if (sgInstallCount <= 0 || --sgInstallCount > 0)
        return;
    if (sgHook.Uninstall)
        sgHook.Uninstall();
    // Every entry point lives in the module: none may outlive it.
    sgHook = HookletEntryPoints{};
    sgOpenCount = 0;
    if (sgHookModule)
        ::dlclose(sgHookModule);
    sgHookModule = nullptr;
}

bool SetHookletCaptureEnabled(bool enable)
{
    std::lock_guard<std::recursive_mutex> lock(sgHookLock);
    if (!enable && sgArmed && sgHook.Stop)
        sgHook.Stop();
    sgArmed = enable;
    return true;
}

bool HookletArmed()
{
    std::lock_guard<std::recursive_mutex> lock(sgHookLock);
    return sgArmed;
}

int OpenHooklet(int width, int height, int colorFormat, int displayIndex)
{
    std::lock_guard<std::recursive_mutex> lock(sgHookLock);
    return openLocked(width, height, colorFormat, displayIndex);
}

void CloseHooklet()
{
    std::lock_guard<std::recursive_mutex> lock(sgHookLock);
    closeLocked();
}

void HookletSetMaxFPS(int fps)
{
    std::lock_guard<std::recursive_mutex> lock(sgHookLock);
    if (sgHook.SetMaxFPS)
        sgHook.SetMaxFPS(fps);
}

void HookletStart()
{
    std::lock_guard<std::recursive_mutex> lock(sgHookLock);
    if (sgArmed && sgHook.Start)
        sgHook.Start();
}

void HookletStop()
{
    std::lock_guard<std::recursive_mutex> lock(sgHookLock);
    if (sgArmed && sgHook.Stop)
        sgHook.Stop();
}

int GetHookletFrame(HookletFrame *frame)
{
    std::lock_guard<std::recursive_mutex> lock(sgHookLock);
    if (!sgHook.GetFrame || !sgArmed)
        return -1;
    const int result = sgHook.GetFrame(frame);
    if (result == -1) {
        closeLocked();
        openLocked(sgSavedOpen[0], sgSavedOpen[1], sgSavedOpen[2], sgSavedOpen[3]);
        if (sgArmed && sgHook.Start)
            sgHook.Start();
    }
    return result;
}

std::uint32_t HookletColorKey()
{
    std::lock_guard<std::recursive_mutex> lock(sgHookLock);
    return sgHook.GetColorKey && sgArmed ? sgHook.GetColorKey() : 0;
}

bool VanscaleLibrary::Load()
{
    Free();
    mvModule = loadFromFolder("vanscale.so");
    if (mvModule)
        lookUp(mvModule, "vanscale", &mvEntry);
    return mvModule != nullptr;
}

void VanscaleLibrary::Free()
{
    if (mvModule)
        ::dlclose(mvModule);
    mvModule = nullptr;
    mvEntry = nullptr;
}
