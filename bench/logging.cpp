// What a log call costs the calling thread: a call below the minimum level against an uncontended
// QMutex lock and unlock, and an accepted call whose sink writes a file in its own thread, once with
// a sink that is deliberately slow, to show the caller never waits for the sink.
#include "ICLoggerFile.h"
#include "ICLoggerModel.h"
#include "Targets.h"

#include <QCoreApplication>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

constexpr int gRounds = 5;
constexpr int gCheapCalls = 2000000;
constexpr int gAcceptedCalls = 10000;
constexpr unsigned long gSlowSinkMicroseconds = 100;

using Clock = std::chrono::steady_clock;

double gfNanoseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::nano>(duration).count();
}

// Best of several rounds, in nanoseconds per call.
double gfBestPerCall(int calls, const std::function<void()> &round)
{
    double best = 1e300;
    for (int r = 0; r < gRounds; ++r) {
        const Clock::time_point start = Clock::now();
        round();
        best = std::min(best, gfNanoseconds(Clock::now() - start) / calls);
    }
    return best;
}

// A file sink on a disk that takes its time over every line.
class SlowFileSink : public ICLoggerFile
{
public:
    using ICLoggerFile::ICLoggerFile;
    void mpLogEvent(const ICLoggerItem &item) override
    {
        QThread::usleep(gSlowSinkMicroseconds);
        ICLoggerFile::mpLogEvent(item);
    }
};

struct AcceptedCost
{
    double callerNs = 0;  // per call, best round
    double drainedMs = 0; // until the sink had written the best round's lines
};

// Logs accepted items through the model while the sink is attached in its own thread.
AcceptedCost gfMeasureAccepted(ICLoggerModel *model, ICLoggerFile *sink, const QString &message)
{
    model->mpAddObserver(sink, true);
    AcceptedCost best{1e300, 0};
    for (int r = 0; r < gRounds; ++r) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < gAcceptedCalls; ++i)
            model->mpLog(2, message, 0);
        const Clock::time_point logged = Clock::now();
        // Queued behind every item, so it returns once the sink has written them all.
        QMetaObject::invokeMethod(
            sink, [] {}, Qt::BlockingQueuedConnection);
        const double callerNs = gfNanoseconds(logged - start) / gAcceptedCalls;
        if (callerNs < best.callerNs)
            best = {callerNs, gfNanoseconds(Clock::now() - logged) / 1e6};
    }
    model->mpRemoveObserver(sink);
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    ICLoggerModel *model = ICLoggerModel::mpGetInstance();
    const QString message =
        QStringLiteral("[Bench::run] a log line of the usual length, arguments filled in");

    // An info-level file sink is attached, as when the user turned the log file on.
    model->mpAddObserver(new ICLoggerFile(dir.filePath("filtered.log"), 2, 0, 0, true), true);
    const double filteredNs = gfBestPerCall(gCheapCalls, [&] {
        for (int i = 0; i < gCheapCalls; ++i)
            model->mpLog(0, message, 0);
    });
    model->mpRemoveObserver(nullptr);

    QMutex mutex;
    const double mutexNs = gfBestPerCall(gCheapCalls, [&] {
        for (int i = 0; i < gCheapCalls; ++i) {
            mutex.lock();
            mutex.unlock();
        }
    });

    const AcceptedCost file =
        gfMeasureAccepted(model, new ICLoggerFile(dir.filePath("file.log"), 2, 0, 0, true), message);
    const AcceptedCost slow =
        gfMeasureAccepted(model, new SlowFileSink(dir.filePath("slow.log"), 2, 0, 0, true), message);

    const double filteredRatio = filteredNs / mutexNs;
    const double slowRatio = slow.callerNs / file.callerNs;
    std::printf("logging (best of %d rounds; compare the ratios, absolute times depend on the machine)\n",
                gRounds);
    std::printf("  debug call below the minimum level        %8.1f ns\n", filteredNs);
    std::printf("  uncontended QMutex lock + unlock          %8.1f ns\n", mutexNs);
    bench::Targets targets;
    targets.check(filteredRatio <= 2.0, "  ratio filtered call / mutex pair          %8.2f   (target <= 2)",
                  filteredRatio);
    std::printf(
        "  accepted call, file sink in its thread    %8.1f ns at the caller; %d lines written in %.1f ms\n",
        file.callerNs, gAcceptedCalls, file.drainedMs);
    std::printf(
        "  accepted call, slow sink (%lu us a line)  %8.1f ns at the caller; %d lines written in %.1f ms\n",
        gSlowSinkMicroseconds, slow.callerNs, gAcceptedCalls, slow.drainedMs);
    std::printf("  ratio slow-sink call / file-sink call     %8.2f   (the caller does not wait for the sink: "
                "about 1)\n",
                slowRatio);
    return targets.finish();
}
