#include "TVKUSBReportGenerationThread.h"

#include "ReportLayer.h"
#include "TVKVisibleMutexLocker.h"

TVKUSBReportGenerationThread::TVKUSBReportGenerationThread(ReportLayer *reportLayer)
    : TVKThread(QStringLiteral("TVKUSBReportGenerationThread")), mpReportLayer(reportLayer)
{
    mvFree << new TVKUSBReportSlot << new TVKUSBReportSlot;
    mvFreeSemaphore.release(2);
}

TVKUSBReportGenerationThread::~TVKUSBReportGenerationThread()
{
    qDeleteAll(mvFree);
    qDeleteAll(mvReady);
}

void TVKUSBReportGenerationThread::run()
{
    const TVKVisibleThreadEnd end(this);
    while (!mvStop) {
        if (!mvFreeSemaphore.tryAcquire(1, 10))
            continue;
        TVKUSBReportSlot *slot = nullptr;
        {
            TVKVisibleMutexLocker lock(&mvFreeMutex);
            slot = mvFree.takeFirst();
        }
        gfVisibleHandOverAcquire(slot);
        uint32_t fresh = 0, resent = 0;
        // Sent even when it carries nothing: an idle link still exchanges reports.
        mpReportLayer->composeDataReport(slot->data, fresh, resent, -1);
        slot->newBytes = int(fresh);
        slot->resentBytes = int(resent);
        gfVisibleHandOverRelease(slot);
        {
            TVKVisibleMutexLocker lock(&mvReadyMutex);
            mvReady.append(slot);
        }
        mvReadySemaphore.release(1);
    }
}

TVKUSBReportSlot *TVKUSBReportGenerationThread::mpTakeReadyReport(const std::atomic<bool> *stopFlag)
{
    while (!mvReadySemaphore.tryAcquire(1, 10)) {
        if (mvStop || (stopFlag && *stopFlag))
            return nullptr;
    }
    TVKVisibleMutexLocker lock(&mvReadyMutex);
    TVKUSBReportSlot *slot = mvReady.takeFirst();
    gfVisibleHandOverAcquire(slot);
    return slot;
}

void TVKUSBReportGenerationThread::mpReturnReport(TVKUSBReportSlot *slot)
{
    gfVisibleHandOverRelease(slot);
    {
        TVKVisibleMutexLocker lock(&mvFreeMutex);
        mvFree.append(slot);
    }
    mvFreeSemaphore.release(1);
}
