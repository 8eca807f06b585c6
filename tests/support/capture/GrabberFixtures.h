#pragma once

#include "ChainFixtures.h"
#include "TVKCodec.h"
#include "TVKScreenGrabber.h"
#include "TVKScreenGrabberData.h"
#include "TVKScreenGrabberElement.h"
#include "TVKScreenGrabberImage.h"
#include "TVKScreenGrabberThread.h"
#include "TVKVisibleMutexLocker.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <cstring>
#include <functional>

// What the grabber did to its capturing element, shared by every element a test's runs create.
struct CaptureProbe
{
    struct Push
    {
        qint64 at = 0;
        int budget = 0;
        int dataId = 0;
        int imageId = 0;
    };

    QMutex mutex;
    QElapsedTimer clock;
    QList<Push> pushes;
    QList<bool> pauses;
    std::atomic<int> refreshes{0};
    std::atomic<int> elements{0};
    // Hold every current image, as a slow consumer elsewhere would.
    std::atomic<bool> holdImages{false};
    QList<TVKScreenGrabberImage *> held;
    // How long the element's stop takes.
    std::atomic<int> stopDelayMs{0};
    // Called when the element is stopped, the first step of a run's tear-down.
    std::function<void()> onStop;
    // With a paced clock the grabber's pacing runs on `now` instead of wall time: each pushed frame
    // takes `workMs` of it and each pacing sleep is noted and passes at once.
    std::atomic<bool> pacedClock{false};
    std::atomic<qint64> now{0};
    std::atomic<int> workMs{0};
    QList<int> sleeps;

    CaptureProbe() { clock.start(); }
    QList<Push> pushList()
    {
        TVKVisibleMutexLocker locker(&mutex);
        return unshared(pushes);
    }
    int pushCount()
    {
        TVKVisibleMutexLocker locker(&mutex);
        return pushes.size();
    }
    QList<int> sleepList()
    {
        TVKVisibleMutexLocker locker(&mutex);
        return unshared(sleeps);
    }
    QList<bool> pauseList()
    {
        TVKVisibleMutexLocker locker(&mutex);
        return unshared(pauses);
    }
    void releaseHeld()
    {
        TVKVisibleMutexLocker locker(&mutex);
        for (TVKScreenGrabberImage *image : qAsConst(held))
            image->mpUnlock(QStringLiteral("SlowConsumer"));
        held.clear();
    }
};

// Passes items on at once, on the grabber's thread, with a picture of the capture region's size.
class FakeCapturingElement : public TVKCapturingElementBase
{
public:
    explicit FakeCapturingElement(CaptureProbe *probe)
        : TVKCapturingElementBase(QStringLiteral("TVKCapturingElement")), mvProbe(probe)
    {
        ++mvProbe->elements;
    }

    void mpPushData(TVKScreenGrabberDataBase *base) override
    {
        auto *item = static_cast<TVKScreenGrabberData *>(base);
        {
            TVKVisibleMutexLocker locker(&mvProbe->mutex);
            mvProbe->pushes.append({mvProbe->clock.elapsed(), item->mvFrameBudget, item->mpGetId(),
                                    item->mpGetCurrentImage()->mpGetId()});
            mvProbe->now += mvProbe->workMs;
            if (mvProbe->holdImages) {
                item->mpGetCurrentImage()->mpLock(QStringLiteral("SlowConsumer"));
                mvProbe->held.append(item->mpGetCurrentImage());
            }
        }
        item->mvTimestamp = static_cast<quint32>(item->mvFrameNumber);
        TVKScreenGrabberImage *image = item->mpGetCurrentImage();
        image->mpSetProperties(qMax(1, mvCaptureWidth), qMax(1, mvCaptureHeight), QImage::Format_RGB32);
        // Every frame differs from the one before, so every frame has bytes to send.
        std::memset(image->mpGetBuffer(), item->mvFrameNumber & 0xff, image->mpGetByteSize());
        TVKScreenGrabberElement::mpPushData(item);
    }
    void mpRefresh() override { ++mvProbe->refreshes; }
    void mpSetPaused(bool paused) override
    {
        TVKVisibleMutexLocker locker(&mvProbe->mutex);
        mvProbe->pauses.append(paused);
    }
    void mpStop() override
    {
        if (mvProbe->onStop)
            mvProbe->onStop();
        QThread::msleep(static_cast<unsigned long>(mvProbe->stopDelayMs.load()));
    }

private:
    CaptureProbe *mvProbe;
};

class ProbedGrabber : public TVKScreenGrabber
{
public:
    ProbedGrabber(TVKServerPInterface *server, TVKScreenGrabberThread *thread, TVKTimestampProxy *clock,
                  CaptureProbe *probe)
        : TVKScreenGrabber(server, thread, clock), mvProbe(probe)
    {
    }

protected:
    TVKCapturingElementBase *mfCreateCapturingElement(int engineType) override
    {
        if (!mvProbe)
            return TVKScreenGrabber::mfCreateCapturingElement(engineType);
        return new FakeCapturingElement(mvProbe);
    }
    qint64 mfNow() override
    {
        return mvProbe && mvProbe->pacedClock ? mvProbe->now.load() : TVKScreenGrabber::mfNow();
    }
    void mfSleep(int milliseconds) override
    {
        if (!mvProbe || !mvProbe->pacedClock) {
            TVKScreenGrabber::mfSleep(milliseconds);
            return;
        }
        TVKVisibleMutexLocker locker(&mvProbe->mutex);
        mvProbe->sleeps.append(milliseconds);
        mvProbe->now += milliseconds;
    }

private:
    CaptureProbe *mvProbe;
};

// The screen grabber thread with a probed capturing element (or the real one without a probe).
class ProbedGrabberThread : public TVKScreenGrabberThread
{
public:
    ProbedGrabberThread(TVKServerPInterface *server, TVKTimestampProxy *clock, CaptureProbe *probe)
        : TVKScreenGrabberThread(server, clock), mvProbe(probe)
    {
    }
    ~ProbedGrabberThread() override
    {
        mpStop();
        wait();
    }

protected:
    TVKScreenGrabber *mfCreateGrabber() override
    {
        return new ProbedGrabber(mvServer, this, mvTimestampProvider, mvProbe);
    }

private:
    CaptureProbe *mvProbe;
};

// Writes a few bytes per encoded frame and notes the quality budgets it is given.
class FakeCodec : public TVKCodec
{
public:
    FakeCodec() : TVKCodec(QStringLiteral("FakeCodec")) {}

    void mpSetOutput(QByteArray *output) override { mvOutput = output ? output : &mvOwn; }
    QByteArray *mpGetOutput() override { return mvOutput; }
    void mpEncode(int, TVKScreenGrabberImage *image, const QRegion &) override
    {
        ++mvEncodes;
        if (mvHoldEncoding)
            mvGate.acquire();
        mvOutput->append(QByteArray::number(image->mpGetWidth()));
    }
    // With holdEncoding each frame's coding waits until release() lets it finish.
    void holdEncoding() { mvHoldEncoding = true; }
    void release()
    {
        mvHoldEncoding = false;
        mvGate.release(1000);
    }
    int encodes() const { return mvEncodes; }
    bool mpUpdateQuality(int budget, TVKScreenGrabberImage *) override
    {
        TVKVisibleMutexLocker locker(&mvMutex);
        mvBudgets.append(budget);
        return false;
    }
    QList<int> budgets()
    {
        TVKVisibleMutexLocker locker(&mvMutex);
        return unshared(mvBudgets);
    }

private:
    QByteArray mvOwn;
    QByteArray *mvOutput = &mvOwn;
    QMutex mvMutex;
    QList<int> mvBudgets;
    std::atomic<bool> mvHoldEncoding{false};
    std::atomic<int> mvEncodes{0};
    QSemaphore mvGate;
};
