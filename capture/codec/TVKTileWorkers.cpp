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

TVKTileWorkers::TVKTileWorkers(int threads)
{
    for (int i = 1; i < threads; ++i)
        mvThreads.emplace_back([this] { mfWork(); });
}

TVKTileWorkers::~TVKTileWorkers()
{
    {
        std::lock_guard<std::mutex> locker(mvMutex);
        mvStopping = true;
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
    }
    mvWake.notify_all();
    mfDrain(*batch);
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

void TVKTileWorkers::mfWork()
{
    std::shared_ptr<Batch> seen;
    std::unique_lock<std::mutex> locker(mvMutex);
    for (;;) {
        mvWake.wait(locker, [&] { return mvStopping || (mvBatch && mvBatch != seen); });
        if (mvStopping)
            return;
        seen = mvBatch;
        locker.unlock();
        mfDrain(*seen);
        locker.lock();
    }
}
