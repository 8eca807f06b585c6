// The capture engine alone on a still 1080p screen (settings of the basic method, a callback that
// only counts): our CPU time and the X server's, each as a share of one core, and where it went (per
// thread: user and system time, wake-ups), so that a host that misses the target shows why; and how
// often the screen was read afresh, which a still screen should need about once a second.
// Usage: bench_engine_still [seconds]   (default 60; starts its own Xvfb)
#include "CGrabix.h"
#include "GrabixPlatform.h"
#include "Host.h"
#include "Targets.h"

#include "platform/ScreenReader.h"
#include "platform/fake/FakeRegistryStore.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<long> sgBlocks{0};
std::atomic<long> sgScreenReads{0};

// The real reader, counting the engine's reads of the screen (whole areas and windows alike).
class CountingReader : public platform::ScreenReader
{
public:
    explicit CountingReader(std::unique_ptr<platform::ScreenReader> reader) : mvReader(std::move(reader)) {}

    bool readArea(const QRect &area, uchar *destination, int bytesPerLine) override
    {
        ++sgScreenReads;
        return mvReader->readArea(area, destination, bytesPerLine);
    }
    bool areaUnchanged(const QRect &area) override { return mvReader->areaUnchanged(area); }
    bool readWindow(quint64 window, uchar *destination, int bytesPerLine) override
    {
        ++sgScreenReads;
        return mvReader->readWindow(window, destination, bytesPerLine);
    }
    bool windowRect(quint64 window, QRect *rect) override { return mvReader->windowRect(window, rect); }
    quint64 windowAt(const QPoint &point) override { return mvReader->windowAt(point); }
    quint64 desktopWindow() override { return mvReader->desktopWindow(); }
    bool pointerPosition(QPoint *position) override { return mvReader->pointerPosition(position); }
    bool pointerImage(platform::PointerImage *pointer) override { return mvReader->pointerImage(pointer); }

private:
    std::unique_ptr<platform::ScreenReader> mvReader;
};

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

// One thread's CPU time and context switches so far, from /proc.
struct TaskCounts
{
    std::string name;
    double user = 0;
    double system = 0;
    long voluntary = 0; // the thread gave up the core: it sleeps or waits, and was woken again
    long involuntary = 0;
};
using Tasks = std::map<long, TaskCounts>;

// User and system seconds of a stat file (a process's or one thread's), and the command's name.
bool readStat(const std::string &path, TaskCounts *counts)
{
    std::ifstream stat(path);
    std::string line;
    if (!std::getline(stat, line) || line.find('(') == std::string::npos ||
        line.rfind(')') == std::string::npos)
        return false;
    const std::size_t open = line.find('('), close = line.rfind(')');
    counts->name = line.substr(open + 1, close - open - 1);
    // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    for (int i = 3; fields >> field && i <= 15; ++i) {
        if (i == 14)
            counts->user = std::stod(field) / double(sysconf(_SC_CLK_TCK));
        if (i == 15)
            counts->system = std::stod(field) / double(sysconf(_SC_CLK_TCK));
    }
    return true;
}

void readSwitches(const std::string &path, TaskCounts *counts)
{
    std::ifstream status(path);
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "voluntary_ctxt_switches:" && status >> value)
            counts->voluntary = value;
        else if (key == "nonvoluntary_ctxt_switches:" && status >> value)
            counts->involuntary = value;
    }
}

Tasks readTasks(pid_t pid)
{
    Tasks tasks;
    std::error_code error;
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
        TaskCounts counts;
        const std::string path = entry.path().string();
        if (!readStat(path + "/stat", &counts))
            continue;
        readSwitches(path + "/status", &counts);
        tasks[std::stol(entry.path().filename().string())] = counts;
    }
    return tasks;
}

double processSeconds(pid_t pid)
{
    TaskCounts counts;
    readStat("/proc/" + std::to_string(pid) + "/stat", &counts);
    return counts.user + counts.system;
}

// Where a process's CPU went between two readings, per thread: shares of one core and how often per
// second each thread slept and was woken (voluntary switches) or was taken off its core.
void printTasks(const char *what, pid_t pid, const Tasks &before, const Tasks &after, double wall)
{
    TaskCounts total;
    std::ostringstream lines;
    for (const auto &[tid, end] : after) {
        const auto found = before.find(tid);
        const TaskCounts start = found == before.end() ? TaskCounts{} : found->second;
        const double user = end.user - start.user, system = end.system - start.system;
        const long woken = end.voluntary - start.voluntary, taken = end.involuntary - start.involuntary;
        total.user += user;
        total.system += system;
        total.voluntary += woken;
        total.involuntary += taken;
        char line[256];
        std::snprintf(line, sizeof line,
                      "  thread %ld (%s%s): user %.2f%%, system %.2f%%, %.1f wake-ups/s, %.1f preempted/s\n",
                      tid, end.name.c_str(), tid == pid ? ", main" : "", user / wall * 100,
                      system / wall * 100, double(woken) / wall, double(taken) / wall);
        lines << line;
    }
    const auto ended = std::count_if(before.begin(), before.end(),
                                     [&after](const auto &task) { return after.count(task.first) == 0; });
    std::printf("%s: user %.2f%%, system %.2f%% of one core, %.1f wake-ups/s, %.1f preempted/s, %zu threads"
                "%s\n%s",
                what, total.user / wall * 100, total.system / wall * 100, double(total.voluntary) / wall,
                double(total.involuntary) / wall, after.size(),
                ended > 0 ? " (some ended: not counted here)" : "", lines.str().c_str());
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
    GrabixGetPlatform().screenReader = []() -> std::unique_ptr<platform::ScreenReader> {
        std::unique_ptr<platform::ScreenReader> reader = platform::createScreenReader();
        if (!reader)
            return nullptr;
        return std::make_unique<CountingReader>(std::move(reader));
    };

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
            const Tasks ownTasksStart = readTasks(getpid()), serverTasksStart = readTasks(xvfb);
            const double ownStart = ownSeconds(), serverStart = processSeconds(xvfb);
            const long blocksStart = sgBlocks.load(), readsStart = sgScreenReads.load();
            const auto start = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double own = (ownSeconds() - ownStart) / wall * 100;
            const double server = (processSeconds(xvfb) - serverStart) / wall * 100;
            const Tasks ownTasksEnd = readTasks(getpid()), serverTasksEnd = readTasks(xvfb);
            const double reads = double(sgScreenReads.load() - readsStart) / wall;
            engine.Close();
            bench::printHost();
            printTasks("engine process", getpid(), ownTasksStart, ownTasksEnd, wall);
            printTasks("X server", xvfb, serverTasksStart, serverTasksEnd, wall);
            bench::Targets targets;
            targets.check(own < 2.0,
                          "engine_still %dx%d, %d s: engine CPU %.2f%% of one core, X server %.2f%%, "
                          "%.1f blocks/s, %.2f screen reads/s (target < 2%%)",
                          width, height, seconds, own, server, double(sgBlocks.load() - blocksStart) / wall,
                          reads);
            result = targets.finish();
        }
    }
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    return result;
}
