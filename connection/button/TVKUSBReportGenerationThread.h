#pragma once

#include "TVKThread.h"

#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <atomic>

class ReportLayer;

// One composed report and how many of its bytes carry new and resent packets.
struct TVKUSBReportSlot
{
    char data[4097] = {};
    int newBytes = 0;
    int resentBytes = 0;
};

// Composes data reports ahead of the output thread: two slots pass between a free and a ready
// list, so the next report is composed while the current one is being sent.
class TVKUSBReportGenerationThread : public TVKThread
{
public:
    explicit TVKUSBReportGenerationThread(ReportLayer *reportLayer);
    ~TVKUSBReportGenerationThread() override;

    // The next composed report; waits for one in 10 ms steps and answers null once the thread is
    // asked to stop (stopFlag, when given, is checked as well).
    TVKUSBReportSlot *mpTakeReadyReport(const std::atomic<bool> *stopFlag = nullptr);
    void mpReturnReport(TVKUSBReportSlot *slot);
    void mpSetStop(bool stop) { mvStop = stop; }

protected:
    void run() override;

private:
    ReportLayer *mpReportLayer;
    std::atomic<bool> mvStop{false};
    QList<TVKUSBReportSlot *> mvFree;
    QMutex mvFreeMutex;
    QList<TVKUSBReportSlot *> mvReady;
    QMutex mvReadyMutex;
    QSemaphore mvFreeSemaphore;
    QSemaphore mvReadySemaphore;
};
