#include "TVKDataPropagationElement.h"

#include "ICLoggerModel.h"
#include "TVKScreenGrabberData.h"
#include "TVKTimestampProvider.h"

TVKDataPropagationElement::TVKDataPropagationElement(TVKTimestampProvider *clock)
    : TVKScreenGrabberElement(QStringLiteral("TVKDataPropagationElement")), mvClock(clock)
{
    mvLogTimer.start();
}

void TVKDataPropagationElement::mpProcessData(TVKScreenGrabberDataBase *base)
{
    auto *item = static_cast<TVKScreenGrabberData *>(base);
    item->mpSetCurrentImage(nullptr);
    item->mpSetSpareImage(nullptr);

    if (!mvStarted) {
        mfRestartRateTimer();
        mvStarted = true;
    }
    ++mvFrameCount;
    const qint64 elapsed = mfRateElapsed();
    if (elapsed >= 1000) {
        const float rate = static_cast<float>(mvFrameCount * 1000.0 / static_cast<double>(elapsed));
        mvFrameCount = 0;
        mfRestartRateTimer();
        emit sgActualFrameRateInfoAvailable(rate);
    }

    if (mvLogTimer.elapsed() >= 10000) {
        ICLoggerModel::mpGetInstance()->mpLog(0, QStringLiteral("Video timestamp: %1").arg(item->mvTimestamp),
                                              0);
        mvLogTimer.restart();
    }

    if (!item->mvPayload.isEmpty()) {
        item->mvLatency = static_cast<int>(item->mvPipelineTimer.elapsed());
        emit sgVideoDataAvailable(TVKScreenGrabberDataWrapper(QStringLiteral("sgVideoDataAvailable"), item));
    }
}

qint64 TVKDataPropagationElement::mfRateElapsed() const
{
    if (mvClock)
        return static_cast<quint32>(mvClock->mpGetTimestamp() - mvRateStart);
    return mvFrameRateTimer.elapsed();
}

void TVKDataPropagationElement::mfRestartRateTimer()
{
    if (mvClock)
        mvRateStart = mvClock->mpGetTimestamp();
    else
        mvFrameRateTimer.restart();
}
