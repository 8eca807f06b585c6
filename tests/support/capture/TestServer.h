/*
 * Plays the server side for a grabber under test: the mfGet overrides answer from the settings,
 * while the slots and customEvent store what comes back. One mutex guards the region and the
 * recorded lists, because a test may touch them while another thread uses them; most scalar
 * settings are atomics instead. The list getters return lists with storage of their own, so a test
 * can examine them without holding the lock.
 */
#pragma once

#include "ChainFixtures.h"
#include "TVKPreviewCapturedEvent.h"
#include "TVKScreenGrabberData.h"
#include "TVKScreenGrabberImage.h"
#include "TVKServerPInterface.h"
#include "TVKVisibleMutexLocker.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMutex>

#include <atomic>

// Stands in for the classic sharing server: answers the chain's questions from settings the test
// changes at any time, and records what arrives in its thread. With keepFrames it holds on to the
// delivered items, as a server still sending them would.
class TestServer : public TVKServerPInterface
{
    Q_OBJECT
public:
    struct Frame
    {
        QByteArray payload;
        int codecType = 0;
        quint32 timestamp = 0;
        int frameNumber = 0;
        int latency = 0;
    };

    std::atomic<unsigned> mvMaxLoad{70};
    std::atomic<int> mvEngineType{1};
    std::atomic<int> mvCodecType{1};
    // Not owned here and not atomic, so set it before the chain can ask for it.
    TVKCodec *mvCodec = nullptr;
    std::atomic<float> mvFrameRate{20.0f};
    std::atomic<int> mvRotation{0};
    std::atomic<bool> mvKeepFrames{false};

    void setRegion(const QRect &region)
    {
        TVKVisibleMutexLocker locker(&mvMutex);
        mvRegion = region;
    }
    QList<Frame> frames()
    {
        TVKVisibleMutexLocker locker(&mvMutex);
        return unshared(mvFrames);
    }
    // Cheaper than frames() for polling, as no list is copied.
    int frameCount()
    {
        TVKVisibleMutexLocker locker(&mvMutex);
        return mvFrames.size();
    }
    QList<float> rates()
    {
        TVKVisibleMutexLocker locker(&mvMutex);
        return unshared(mvRates);
    }
    QList<QImage> previews()
    {
        TVKVisibleMutexLocker locker(&mvMutex);
        return unshared(mvPreviews);
    }
    // Lets go of the items kept so far.
    void releaseFrames()
    {
        TVKVisibleMutexLocker locker(&mvMutex);
        // Only the kept wrappers go; the records in mvFrames stay.
        mvKept.clear();
    }

    unsigned int mfGetMaximumCPULoad() override { return mvMaxLoad; }
    TVKCapturingEngineType mfGetCapturingEngineType() override
    {
        return static_cast<TVKCapturingEngineType>(mvEngineType.load());
    }
    TVKCodecType mfGetCodecType() override { return static_cast<TVKCodecType>(mvCodecType.load()); }
    TVKCodec *mfGetCodec() override { return mvCodec; }
    void mfGetCaptureRegion(int &x, int &y, int &width, int &height) override
    {
        // All four values are read under one lock, so a concurrent setRegion cannot leave the
        // caller with parts of two regions.
        TVKVisibleMutexLocker locker(&mvMutex);
        x = mvRegion.x();
        y = mvRegion.y();
        width = mvRegion.width();
        height = mvRegion.height();
    }
    void mfGetRotation(int &rotation) override { rotation = mvRotation; }
    float mfGetFrameRate() override { return mvFrameRate; }
    bool mfIsRunningInService() override { return false; }

public slots:
    void mpOnVideoDataAvailable(TVKScreenGrabberDataWrapper aData) override
    {
        auto *item = static_cast<TVKScreenGrabberData *>(aData.mpGetData());
        TVKVisibleMutexLocker locker(&mvMutex);
        // Items coded before the test switched codec type are dropped: with the setting now 2, an
        // item of type 1 is neither recorded nor kept.
        if (item->mvCodecType != mvCodecType)
            return;
        mvFrames.append(
            {item->mvPayload, item->mvCodecType, item->mvTimestamp, item->mvFrameNumber, item->mvLatency});
        // The flag decides about this item only; clearing it later leaves earlier items in mvKept
        // until releaseFrames or destruction.
        if (mvKeepFrames)
            mvKept.append(aData);
    }
    void mpOnActualFrameRateInfoAvailable(float aFrameRate) override
    {
        TVKVisibleMutexLocker locker(&mvMutex);
        mvRates.append(aFrameRate);
    }

protected:
    void customEvent(QEvent *event) override
    {
        // Comes before anything in the event is read, since another thread filled it in.
        gfVisibleHandOverAcquire(event); // posted by the grabber thread
        if (event->type() != TVKPreviewCapturedEvent::kType)
            return;
        TVKScreenGrabberImage *image = static_cast<TVKPreviewCapturedEvent *>(event)->mpGetImage();
        TVKVisibleMutexLocker locker(&mvMutex);
        // An event without an image adds a null QImage, so the list has one entry for each preview
        // event.
        mvPreviews.append(image ? image->mpToQImage() : QImage());
    }

private:
    QMutex mvMutex;
    QRect mvRegion{0, 0, 64, 48};
    QList<Frame> mvFrames;
    QList<TVKScreenGrabberDataWrapper> mvKept;
    QList<float> mvRates;
    QList<QImage> mvPreviews;
};
