#include "MarkerFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex sgOverridesMutex;
std::map<std::string, std::string> &overrides()
{
    static std::map<std::string, std::string> map;
    return map;
}

std::string parentOf(const std::string &path)
{
    size_t slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Walks up from the working directory until the parent lies on another device.
std::string mountRootOfWorkingDirectory()
{
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer))
        return "/";
    std::string path = buffer;
    struct stat here;
    if (stat(path.c_str(), &here) != 0)
        return "/";
    while (path != "/") {
        std::string parent = parentOf(path);
        struct stat up;
        if (stat(parent.c_str(), &up) != 0 || up.st_dev != here.st_dev)
            break;
        path = parent;
    }
    return path;
}

bool makeOwnedFolder(const std::string &path)
{
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

} // namespace

std::string gfMarkerFilePath(const std::string &marker)
{
    {
        std::lock_guard<std::mutex> lock(sgOverridesMutex);
        auto it = overrides().find(marker);
        if (it != overrides().end())
            return it->second;
    }
    std::string root = mountRootOfWorkingDirectory();
    if (root == "/")
        return marker;
    return root + marker;
}

bool gfMarkerFileExists(const std::string &marker)
{
    int fd = open(gfMarkerFilePath(marker).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

void gfSetMarkerFileOverride(const std::string &marker, const std::string &path)
{
    std::lock_guard<std::mutex> lock(sgOverridesMutex);
    if (path.empty())
        overrides().erase(marker);
    else
        overrides()[marker] = path;
}

std::string gfUserStateFolder()
{
    std::string base;
    if (const char *state = getenv("XDG_STATE_HOME"); state && *state == '/') {
        base = state;
    } else if (const char *home = getenv("HOME"); home && *home == '/') {
        base = std::string(home) + "/.local";
        mkdir(base.c_str(), 0700);
        base += "/state";
    } else {
        return std::string();
    }
    mkdir(base.c_str(), 0700);
    std::string folder = base + "/lumicaster";
    return makeOwnedFolder(folder) ? folder + "/" : std::string();
}
