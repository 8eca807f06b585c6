// The capture engine alone on a still 1080p screen (settings of the basic method, a callback that
// only counts): our CPU time and the X server's, each as a share of one core.
// Usage: bench_engine_still [seconds]   (default 60; starts its own Xvfb)
#include "CGrabix.h"
#include "GrabixPlatform.h"
#include "Targets.h"

#include "platform/fake/FakeRegistryStore.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<long> sgBlocks{0};

int countBlock(const GrabixImageBlock *, void *, unsigned int)
{
    ++sgBlocks;
    return 0;
}

// Starts Xvfb on a free display number; its pid, or -1.
pid_t startXvfb(std::string *display)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
               static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty())
        return -1;
    *display = ":" + number;
    return pid;
}

double processSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            user = std::stoull(field);
        if (i == 15) {
            system = std::stoull(field);
            break;
        }
    }
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

double ownSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    std::string display;
    const pid_t xvfb = startXvfb(&display);
    if (xvfb < 0) {
        std::fprintf(stderr, "engine_still: cannot start Xvfb\n");
        return 1;
    }
    setenv("DISPLAY", display.c_str(), 1);
    platform::FakeRegistryStore registry;
    GrabixGetPlatform().registry = [&registry] { return &registry; };

    int result = 0;
    {
        CGrabix engine;
        engine.SetRasterOp(GRABIX_SRCCOPY);
        engine.SetScreenCapture(0);
        int width = 0, height = 0;
        engine.GetWindowSize(&width, &height);
        engine.SetRotation(0);
        engine.SetRectDist(10000);
        engine.SetCursorMode(0);
        engine.SetMaxFPS(30);
        engine.SetBitCount(4);
        engine.SetSourceSizeFromWindow(0);
        if (engine.Open(&countBlock, nullptr, width, height) != 0 || !engine.Start()) {
            std::fprintf(stderr, "engine_still: the engine did not start\n");
            result = 1;
        } else {
            std::this_thread::sleep_for(std::chrono::seconds(2)); // past the first whole frames
            const double ownStart = ownSeconds(), serverStart = processSeconds(xvfb);
            const long blocksStart = sgBlocks.load();
            const auto start = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double own = (ownSeconds() - ownStart) / wall * 100;
            const double server = (processSeconds(xvfb) - serverStart) / wall * 100;
            engine.Close();
            bench::Targets targets;
            targets.check(own < 2.0,
                          "engine_still %dx%d, %d s: engine CPU %.2f%% of one core, X server %.2f%%, "
                          "%.1f blocks/s (target < 2%%)",
                          width, height, seconds, own, server, double(sgBlocks.load() - blocksStart) / wall);
            result = targets.finish();
        }
    }
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    return result;
}
