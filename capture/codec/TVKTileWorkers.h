#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A fixed set of threads of one codec that run a batch of numbered jobs together with the calling
// thread. A codec of its own rather than the global pool, so that its tiles neither wait behind nor
// oversubscribe other work. One caller at a time; the hand-overs are standard locks and atomics.
class TVKTileWorkers
{
public:
    // threads counts the calling thread too: 1 runs every job on the caller. After a batch the threads,
    // and a caller waiting for the last job, stay awake for keepAwake looking for more work before they
    // sleep: batches that follow each other closely then start without waiting for threads to wake.
    explicit TVKTileWorkers(int threads, std::chrono::microseconds keepAwake = std::chrono::microseconds(0));
    ~TVKTileWorkers();
    TVKTileWorkers(const TVKTileWorkers &) = delete;
    TVKTileWorkers &operator=(const TVKTileWorkers &) = delete;

    int mpGetThreadCount() const { return int(mvThreads.size()) + 1; }
    // Runs job(0) … job(count - 1), each once, spread over the threads; returns when all have ended.
    void mpRun(int count, const std::function<void(int)> &job);

private:
    struct Batch;

    void mfWork();
    static void mfDrain(Batch &batch);
    // Polls until ready answers true or keepAwake has passed; answers whether it did.
    template <typename Ready> bool mfStayAwake(Ready ready) const;

    std::mutex mvMutex;
    std::condition_variable mvWake;
    std::condition_variable mvDone;
    std::shared_ptr<Batch> mvBatch;
    // Counts the batches handed out, readable without the mutex by threads that stay awake.
    std::atomic<unsigned> mvBatches{0};
    const std::chrono::microseconds mvKeepAwake;
    bool mvStopping = false;
    std::vector<std::thread> mvThreads;
};
