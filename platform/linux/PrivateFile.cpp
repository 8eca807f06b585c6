/*
 * Opens a file for writing with flags chosen by the mode and returns the descriptor, which the
 * caller must close, or -1 with errno set.
 */
#include "platform/PrivateFile.h"

#include <fcntl.h>

namespace platform {

int openPrivateFile(const char *path, PrivateFileMode mode)
{
    // O_NOFOLLOW makes opening fail when the path's last part is a symbolic link; O_CLOEXEC keeps
    // the descriptor out of programs started by exec.
    int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC;
    switch (mode) {
    case PrivateFileMode::CreateNew:
        flags |= O_CREAT | O_EXCL;
        break;
    case PrivateFileMode::Truncate:
        flags |= O_CREAT | O_TRUNC;
        break;
    case PrivateFileMode::Append:
        flags |= O_CREAT | O_APPEND;
        break;
    case PrivateFileMode::AppendExisting:
        flags |= O_APPEND;
        break;
    }
    // The permissions apply only to a file created here; an existing one keeps its own.
    return ::open(path, flags, 0600);
}

} // namespace platform
