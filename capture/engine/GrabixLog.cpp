#include "GrabixLog.h"

#include "platform/PrivateFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

GrabixLog::~GrabixLog()
{
    Close();
}

void GrabixLog::Open(const char *name)
{
    std::lock_guard<std::mutex> lock(mvLock);
    if (mvFile)
        std::fclose(mvFile);
    mvFile = nullptr;
    std::strncpy(mvName, name, sizeof(mvName) - 1);
    mvName[sizeof(mvName) - 1] = '\0';
    // Append only to a file that is already there, and never through a link planted in its place.
    const int fd = platform::openPrivateFile(mvName, platform::PrivateFileMode::AppendExisting);
    if (fd < 0) {
        if (errno == ELOOP)
            std::fprintf(stderr, "%s is a symbolic link: the capture engine does not log through it\n",
                         mvName);
        return;
    }
    mvFile = ::fdopen(fd, "a");
    if (!mvFile)
        ::close(fd);
}

void GrabixLog::Close()
{
    std::lock_guard<std::mutex> lock(mvLock);
    if (mvFile)
        std::fclose(mvFile);
    mvFile = nullptr;
}

void GrabixLog::Write(const char *format, ...)
{
    std::lock_guard<std::mutex> lock(mvLock);
    if (!mvFile)
        return;
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    std::fprintf(mvFile, "%02d:%02d:%02d.%03d | ", local.tm_hour, local.tm_min, local.tm_sec,
                 int(now.tv_usec / 1000));
    va_list args;
    va_start(args, format);
    std::vfprintf(mvFile, format, args);
    va_end(args);
    std::fputc('\n', mvFile);
    std::fflush(mvFile);
}
