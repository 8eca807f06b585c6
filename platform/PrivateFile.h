#pragma once

namespace platform {

// How a log file is opened.
enum class PrivateFileMode {
    CreateNew,      // create it; an existing file (or link) of that name is an error
    Truncate,       // create it, or empty an existing one
    Append,         // create it, or append to an existing one
    AppendExisting, // append only to a file that is already there; never create one
};

// Opens a file for writing without following a symbolic link in its last component (a link there
// fails with ELOOP); a file it creates is readable and writable by its owner only. Returns the file
// descriptor (close-on-exec), or -1 with errno set.
int openPrivateFile(const char *path, PrivateFileMode mode);

} // namespace platform
