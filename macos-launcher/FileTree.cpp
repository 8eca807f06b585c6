#include "FileTree.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool removeEntry(int parentFd, const char *name);

// Takes ownership of directoryFd.
bool emptyDirectory(int directoryFd)
{
    DIR *directory = fdopendir(directoryFd);
    if (directory == nullptr) {
        close(directoryFd);
        return false;
    }
    // Names are collected first: removing entries while reading the directory may skip some.
    std::vector<std::string> names;
    while (const dirent *entry = readdir(directory)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    bool removedAll = true;
    for (const std::string &name : names) {
        removedAll = removeEntry(dirfd(directory), name.c_str()) && removedAll;
    }
    closedir(directory);
    return removedAll;
}

bool removeEntry(int parentFd, const char *name)
{
    struct stat status;
    if (fstatat(parentFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        return unlinkat(parentFd, name, 0) == 0;
    }
    // O_NOFOLLOW: a directory swapped for a link after the check is not entered.
    const int directoryFd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (directoryFd < 0) {
        return false;
    }
    const bool emptied = emptyDirectory(directoryFd);
    return unlinkat(parentFd, name, AT_REMOVEDIR) == 0 && emptied;
}

} // namespace

bool isDirectory(const std::string &path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool removeTree(const std::string &path)
{
    return removeEntry(AT_FDCWD, path.c_str());
}
