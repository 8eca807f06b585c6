#include "Subprocess.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A pipe whose ends no started program inherits.
bool openPipe(int ends[2])
{
    if (pipe(ends) != 0) {
        return false;
    }
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    return true;
}

[[noreturn]] void reportAndExit(int reportFd)
{
    const int error = errno;
    ssize_t written;
    do {
        written = write(reportFd, &error, sizeof error);
    } while (written < 0 && errno == EINTR);
    _exit(127);
}

} // namespace

pid_t startProgram(const std::vector<std::string> &argv, int outputFd)
{
    std::vector<char *> arguments;
    for (const std::string &argument : argv) {
        arguments.push_back(const_cast<char *>(argument.c_str()));
    }
    arguments.push_back(nullptr);

    // The child writes its errno here when exec fails; a successful exec closes it empty.
    int report[2];
    if (arguments.size() < 2 || !openPipe(report)) {
        return -1;
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (outputFd >= 0 && dup2(outputFd, STDOUT_FILENO) < 0) {
            reportAndExit(report[1]);
        }
        execvp(arguments[0], arguments.data());
        reportAndExit(report[1]);
    }
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        return -1;
    }
    int error;
    ssize_t got;
    do {
        got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got != 0) {
        waitForProgram(pid);
        return -1;
    }
    return pid;
}

bool waitForProgram(pid_t pid)
{
    int status = 0;
    pid_t ended;
    do {
        ended = waitpid(pid, &status, 0);
    } while (ended < 0 && errno == EINTR);
    return ended == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::optional<std::string> readProgramOutput(const std::vector<std::string> &argv)
{
    int output[2];
    if (!openPipe(output)) {
        return std::nullopt;
    }
    const pid_t pid = startProgram(argv, output[1]);
    close(output[1]);
    if (pid < 0) {
        close(output[0]);
        return std::nullopt;
    }
    std::string text;
    bool readAll = true;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(output[0], buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            readAll = false;
            break;
        }
    }
    close(output[0]);
    const bool succeeded = waitForProgram(pid);
    if (!readAll || !succeeded) {
        return std::nullopt;
    }
    return text;
}
