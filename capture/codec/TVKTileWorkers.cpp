#include "TVKTileWorkers.h"

#include <atomic>

struct TVKTileWorkers::Batch
{
    std::function<void(int)> mvJob;
    int mvCount = 0;
    std::atomic<int> mvNext{0};
    std::atomic<int> mvCompleted{0};
    std::mutex *mvMutex = nullptr;
    std::condition_variable *mvDone = nullptr;
};

TVKTileWorkers::TVKTileWorkers(int threads, std::chrono::microseconds keepAwake) : mvKeepAwake(keepAwake)
{
    for (int i = 1; i < threads; ++i)
        mvThreads.emplace_back([this] { mfWork(); });
}

TVKTileWorkers::~TVKTileWorkers()
{
    {
        std::lock_guard<std::mutex> locker(mvMutex);
        mvStopping = true;
        // Threads that stay awake look at this count only.
        mvBatches.fetch_add(1, std::memory_order_release);
    }
    mvWake.notify_all();
    for (std::thread &thread : mvThreads)
        thread.join();
}

void TVKTileWorkers::mpRun(int count, const std::function<void(int)> &job)
{
    if (count <= 0)
        return;
    if (mvThreads.empty() || count == 1) {
        for (int i = 0; i < count; ++i)
            job(i);
        return;
    }
    // A batch of its own: a thread that wakes late for it finds no job left and never calls one
    // whose caller has returned.
    auto batch = std::make_shared<Batch>();
    batch->mvJob = job;
    batch->mvCount = count;
    batch->mvMutex = &mvMutex;
    batch->mvDone = &mvDone;
    {
        std::lock_guard<std::mutex> locker(mvMutex);
        mvBatch = batch;
        mvBatches.fetch_add(1, std::memory_order_release);
    }
    mvWake.notify_all();
    mfDrain(*batch);
    mfStayAwake([&] { return batch->mvCompleted.load(std::memory_order_acquire) == count; });
    std::unique_lock<std::mutex> locker(mvMutex);
    mvDone.wait(locker, [&] { return batch->mvCompleted.load() == count; });
    mvBatch.reset();
}

void TVKTileWorkers::mfDrain(Batch &batch)
{
    for (int i = batch.mvNext.fetch_add(1); i < batch.mvCount; i = batch.mvNext.fetch_add(1)) {
        batch.mvJob(i);
        if (batch.mvCompleted.fetch_add(1) + 1 == batch.mvCount) {
            std::lock_guard<std::mutex> locker(*batch.mvMutex);
            batch.mvDone->notify_all();
        }
    }
}

template <typename Ready> bool TVKTileWorkers::mfStayAwake(Ready ready) const
{
    if (mvKeepAwake.count() <= 0)
        return false;
    const auto until = std::chrono::steady_clock::now() + mvKeepAwake;
    for (int polls = 0;; ++polls) {
        if (ready())
            return true;
        // The clock is read now and then only; the processor is told this is a wait loop.
        if (polls % 64 == 63 && std::chrono::steady_clock::now() >= until)
            return false;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

void TVKTileWorkers::mfWork()
{
    std::shared_ptr<Batch> seen;
    unsigned batches = 0;
    std::unique_lock<std::mutex> locker(mvMutex);
    for (;;) {
        mvWake.wait(locker, [&] { return mvStopping || (mvBatch && mvBatch != seen); });
        if (mvStopping)
            return;
        seen = mvBatch;
        batches = mvBatches.load(std::memory_order_relaxed);
        locker.unlock();
        mfDrain(*seen);
        mfStayAwake([&] { return mvBatches.load(std::memory_order_acquire) != batches; });
        locker.lock();
    }
}
