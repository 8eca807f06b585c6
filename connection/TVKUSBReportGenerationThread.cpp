/*
 * Composes reports ahead of time on its own thread, with two slots circulating between it and a
 * consumer. A slot goes from mvFree through run to mvReady, then via mpTakeReadyReport to the
 * consumer, which gives it back with mpReturnReport. Each semaphore counts the entries of its
 * list: it is released after the append and acquired before the take, so takeFirst never meets an
 * empty list.
 */
#include "TVKUSBReportGenerationThread.h"

#include "ReportLayer.h"
#include "TsanAnnotations.h"

TVKUSBReportGenerationThread::TVKUSBReportGenerationThread(ReportLayer *reportLayer)
    : TVKThread(QStringLiteral("TVKUSBReportGenerationThread")), mpReportLayer(reportLayer)
{
    mvFree << new TVKUSBReportSlot << new TVKUSBReportSlot;
    mvFreeSemaphore.release(2);
}

TVKUSBReportGenerationThread::~TVKUSBReportGenerationThread()
{
    // A slot still held by the consumer is in neither list, so it must be returned before this
    // runs.
    qDeleteAll(mvFree);
    qDeleteAll(mvReady);
}

void TVKUSBReportGenerationThread::run()
{
    const TsanThreadEnd end(this);
    while (!mvStop) {
        // The 10 ms timeout lets the loop notice mvStop while both slots are in use.
        if (!mvFreeSemaphore.tryAcquire(1, 10))
            continue;
        TVKUSBReportSlot *slot = nullptr;
        {
            TsanVisibleLocker lock(&mvFreeMutex);
            slot = mvFree.takeFirst();
        }
        LUMI_TSAN_ACQUIRE(slot);
        uint32_t fresh = 0, resent = 0;
        // Sent even when it carries nothing: an idle link still exchanges reports.
        mpReportLayer->composeDataReport(slot->data, fresh, resent, -1);
        slot->newBytes = int(fresh);
        slot->resentBytes = int(resent);
        LUMI_TSAN_RELEASE(slot);
        {
            TsanVisibleLocker lock(&mvReadyMutex);
            mvReady.append(slot);
        }
        mvReadySemaphore.release(1);
    }
}

// Waits for the oldest finished report. The stop flags are looked at only when none is ready, so
// finished reports are still handed out during a stop; null means stopped.
TVKUSBReportSlot *TVKUSBReportGenerationThread::mpTakeReadyReport(const std::atomic<bool> *stopFlag)
{
    while (!mvReadySemaphore.tryAcquire(1, 10)) {
        if (mvStop || (stopFlag && *stopFlag))
            return nullptr;
    }
    TsanVisibleLocker lock(&mvReadyMutex);
    TVKUSBReportSlot *slot = mvReady.takeFirst();
    LUMI_TSAN_ACQUIRE(slot);
    return slot;
}

void TVKUSBReportGenerationThread::mpReturnReport(TVKUSBReportSlot *slot)
{
    LUMI_TSAN_RELEASE(slot);
    {
        TsanVisibleLocker lock(&mvFreeMutex);
        mvFree.append(slot);
    }
    mvFreeSemaphore.release(1);
}
