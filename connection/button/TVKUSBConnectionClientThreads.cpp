/*
 * Drives the USB link with two threads that share one atomic initialized flag. The output thread
 * sends reset reports until the input thread sees the answer, resets the channels and raises the
 * flag; then the output thread starts a third thread that composes data reports, and sends those
 * one at a time. Both wait for the USB layer to open before releasing their start semaphore, and
 * both poll their own stop flag. Nothing here lowers the initialized flag again.
 */
#include "TVKUSBConnectionClientThreads.h"

#include "ICLoggerModel.h"
#include "IUsbLayer.h"
#include "MultiplexingLayer.h"
#include "ReportLayer.h"
#include "TVKUSBReportGenerationThread.h"
#include "TVKVisibleMutexLocker.h"
#include "TrafficLoggerEmb.h"

#include <QDateTime>
#include <QElapsedTimer>

// Turns the sums of one period into log lines. For 3000 reports of 1024 bytes in 3000 ms the rate
// is 1000 per second and the speed 1024 * 1000 * 8 / 1048576 = 7.81 Mbps; with 1536000 new and
// 768000 old bytes out of 3072000, the shares are 50 % new, 25 % old and 25 % overhead.
TVKUSBOutputStatistics gfUSBOutputStatistics(int sentCount, qint64 elapsedMs, int reportLength,
                                             qint64 newData, qint64 oldData)
{
    TVKUSBOutputStatistics out;
    const qint64 total = qint64(sentCount) * reportLength;
    if (sentCount <= 0 || elapsedMs <= 0 || total <= 0)
        return out;
    const double rate = sentCount * 1000.0 / elapsedMs;
    const double oldShare = oldData * 100.0 / total;
    out.debugLines << QStringLiteral("USB stats: Average number of outgoing USB reports per second: %1")
                          .arg(rate, 0, 'f', 2)
                   << QStringLiteral("USB stats: Total USB transmit speed: %1 Mbps")
                          .arg(reportLength * rate * 8 / 1048576, 0, 'f', 2)
                   << QStringLiteral("USB stats: New data: %1 %").arg(newData * 100.0 / total, 0, 'f', 2)
                   << QStringLiteral("USB stats: Old data: %1 %").arg(oldShare, 0, 'f', 2)
                   << QStringLiteral("USB stats: Overhead: %1 %")
                          .arg((total - oldData - newData) * 100.0 / total, 0, 'f', 2);
    if (oldShare > 60)
        out.warning =
            QStringLiteral("USB stats: Old data too high (%1) - instabilities expected").arg(oldShare);
    return out;
}

quint32 gfUSBResetTimeValue()
{
    // At 14:00 in a zone two hours ahead of UTC this gives the seconds of 14:00 UTC, 7200 more
    // than the real epoch time.
    const QDateTime local = QDateTime::currentDateTime();
    const qint64 seconds = QDateTime(local.date(), local.time(), Qt::UTC).toSecsSinceEpoch();
    return quint32(qBound<qint64>(0, seconds, 0xFFFFFFFFll));
}

TVKUSBLinkThread::TVKUSBLinkThread(const QString &name, ReportLayer *reportLayer, IUsbLayer *usbLayer,
                                   MultiplexingLayer *multiplexingLayer, std::atomic<bool> *initialized,
                                   uint8_t deviceBus, uint8_t deviceAddress)
    : TVKThread(name), mpInitialized(initialized), mpReportLayer(reportLayer), mpUsbLayer(usbLayer),
      mpMultiplexingLayer(multiplexingLayer), mvDeviceBus(deviceBus), mvDeviceAddress(deviceAddress)
{
}

// The layer is tested before the stop flag, so one that is already open succeeds at once even with
// a stop pending. The hundredth failed test gives up, after about 990 ms.
bool TVKUSBLinkThread::mfWaitForUsbLayer()
{
    for (int pauses = 0; !mpUsbLayer->mpIsOpen(); ++pauses) {
        if (mvStop || pauses >= 99)
            return false;
        msleep(10);
    }
    return true;
}

bool TVKUSBLinkThread::mpStopWithTimeout()
{
    QElapsedTimer timer;
    timer.start();
    // The flag stays raised after the thread has ended and run() does not lower it, so
    // mpClearStop() must come before another start. A thread that was never started skips the loop
    // and counts as stopped.
    mvStop = true;
    while (isRunning()) {
        if (timer.elapsed() > 1000) {
            gfLog(gLogError,
                  QStringLiteral(
                      "[TVKUSBLinkThread::mpStopWithTimeout] Thread <<%1>> did not stop within 1000 ms")
                      .arg(mpGetName()));
            return false;
        }
        wait(10);
    }
    wait(); // isRunning() is false from the start of QThread's own finishing steps; let them end
    gfVisibleHandOverAcquire(this);
    return true;
}

TVKUSBConnectionClientInputThread::TVKUSBConnectionClientInputThread(ReportLayer *reportLayer,
                                                                     IUsbLayer *usbLayer,
                                                                     MultiplexingLayer *multiplexingLayer,
                                                                     std::atomic<bool> *initialized,
                                                                     uint8_t deviceBus, uint8_t deviceAddress)
    : TVKUSBLinkThread(QStringLiteral("TVKUSBConnectionClientInputThread"), reportLayer, usbLayer,
                       multiplexingLayer, initialized, deviceBus, deviceAddress)
{
}

void TVKUSBConnectionClientInputThread::run()
{
    const TVKVisibleThreadEnd end(this);
    gfLog(gLogDebug, QStringLiteral("Starting USB connection input thread."));
    if (!mfWaitForUsbLayer())
        return;
    mvStartSemaphore.release(1);
    QElapsedTimer statistics;
    statistics.start();
    int errors = 0;
    qint64 received = 0;
    while (!mvStop) {
        uint16_t length = sizeof mvReportBuffer;
        const uint8_t result = mpUsbLayer->mfReceiveReport(mvReportBuffer, length);
        if (mvStop)
            break; // a read that returns after the stop request is not delivered any more
        // A result of 0 brings a report, 1 brings none but clears the error count, and any other
        // value counts as one more failure in a row.
        if (result == 0) {
            TrafficLoggerEmb::instance().logReceived(mvReportBuffer, length);
            errors = 0;
            ++received;
            if (statistics.elapsed() > 60000) {
                gfLog(gLogWarn,
                      QStringLiteral("USB stats: Average number of incoming USB reports per second: %1 - "
                                     "(deviceBus %2, deviceAddress %3)")
                          .arg(received * 1000.0 / statistics.elapsed())
                          .arg(mvDeviceBus)
                          .arg(mvDeviceAddress));
                statistics.restart();
                received = 0;
            }
            bool isReset = false;
            uint64_t time = 0;
            mpReportLayer->processPacket(mvReportBuffer, length, isReset, time);
            if (isReset && !*mpInitialized) {
                gfLog(gLogDebug, QStringLiteral("USB protocol reset ack received"));
                // The channels are reset before the flag goes up: the output thread starts the
                // composing thread once it reads true, and data reports must not be built on
                // channel state from before the reset.
                mpMultiplexingLayer->resetAllChannels();
                *mpInitialized = true;
                emit sgDongleInitialized();
            }
        } else if (result == 1) {
            errors = 0;
        } else if (++errors > 10 && *mpInitialized) {
            // Reached from the eleventh failure in a row on. Failures before the reset answer are
            // counted too but stay silent. The count is not lowered here, so each further failure
            // emits the signal again.
            gfLog(gLogWarn, QStringLiteral("Could not receive report from dongle."));
            emit sgDongleConnectionBroken(*mpInitialized);
            msleep(10);
        }
        msleep(1);
    }
}

TVKUSBConnectionClientOutputThread::TVKUSBConnectionClientOutputThread(
    ReportLayer *reportLayer, IUsbLayer *usbLayer, MultiplexingLayer *multiplexingLayer,
    std::atomic<bool> *initialized, uint8_t deviceBus, uint8_t deviceAddress)
    : TVKUSBLinkThread(QStringLiteral("TVKUSBConnectionClientOutputThread"), reportLayer, usbLayer,
                       multiplexingLayer, initialized, deviceBus, deviceAddress)
{
}

void TVKUSBConnectionClientOutputThread::run()
{
    const TVKVisibleThreadEnd end(this);
    gfLog(gLogDebug, QStringLiteral("Starting USB connection output thread."));
    // The composing thread is a local object, so it must have ended before run() returns. If the
    // send loop never started it, the wait() below returns at once.
    TVKUSBReportGenerationThread generation(mpReportLayer);
    if (mfWaitForUsbLayer()) {
        mvStartSemaphore.release(1);
        mfSendLoop(&generation);
    }
    generation.mpSetStop(true);
    generation.wait();
    gfVisibleHandOverAcquire(&generation);
}

// Each turn sends at most one report and waits for its result. needNext decides which: true picks
// a new report, false sends the same buffer again after a failure. New reports are resets until
// the flag is up, then slots from the composing thread.
void TVKUSBConnectionClientOutputThread::mfSendLoop(TVKUSBReportGenerationThread *generation)
{
    const uint16_t reportLength = mpUsbLayer->mpGetOutputReportLength();
    QElapsedTimer resetTimer, statistics;
    resetTimer.start();
    statistics.start();
    bool needNext = true, resetSent = false, generationStarted = false;
    int attempts = 0, sentCount = 0;
    qint64 newSum = 0, oldSum = 0;
    // The slot is on loan from the composing thread and sendBuffer points into it, so it goes back
    // only when the next one is needed; returning it earlier could let the data change during a
    // retry.
    TVKUSBReportSlot *held = nullptr;
    const char *sendBuffer = mvReportBuffer;
    while (!mvStop) {
        // Read once a turn: the input thread raises the flag when the reset answer comes, and a
        // turn that saw it both lowered and raised would wait for reports nobody composes.
        const bool initialized = *mpInitialized;
        if (!generationStarted && initialized) {
            generation->mpSetStop(false);
            generation->start(QThread::InheritPriority);
            generationStarted = true;
        }
        if (!mpUsbLayer->mpIsOpen()) {
            gfLog(gLogInfo, QStringLiteral("USB layer is no longer open."));
            emit sgDongleConnectionBroken(*mpInitialized);
            break;
        }
        if (needNext) {
            if (initialized) {
                // The old slot goes back before the next is asked for. A null answer leaves held
                // empty, so the clean-up after the loop cannot return the same slot twice.
                if (held)
                    generation->mpReturnReport(held);
                held = generation->mpTakeReadyReport(&mvStop);
                if (!held)
                    break;
                // Counted when the report is taken, not when it is sent, so retries do not add the
                // same bytes again.
                newSum += held->newBytes;
                oldSum += held->resentBytes;
                sendBuffer = held->data;
            } else if (resetSent) {
                // A delivered reset has 1000 ms, counted from its composing, to be answered. The
                // continue skips the send, so the flag is read about every 10 ms; without an
                // answer a new reset with a fresh time value follows.
                if (resetTimer.elapsed() > 1000)
                    resetSent = false;
                msleep(10);
                continue;
            } else {
                const quint32 epoch = gfUSBResetTimeValue();
                gfLog(gLogDebug, QStringLiteral("clientEpochTime: %1").arg(epoch));
                mpReportLayer->composeResetReport(mvReportBuffer, 0, epoch);
                gfLog(gLogDebug, QStringLiteral("USB protocol reset ack sent."));
                resetSent = true;
                resetTimer.restart();
                sendBuffer = mvReportBuffer;
            }
            needNext = false;
            attempts = 0;
        }
        // One report gets five sends. The sixth turn finds the count at 6, logs that number and
        // ends the loop without sending.
        if (++attempts > 5) {
            gfLog(gLogWarn,
                  QStringLiteral("Too many (%1) attempts to send report to USB layer for (deviceBus %2, "
                                 "deviceAddress %3). Connection with dongle is considered broken.")
                      .arg(attempts)
                      .arg(mvDeviceBus)
                      .arg(mvDeviceAddress));
            emit sgDongleConnectionBroken(*mpInitialized);
            break;
        }
        TrafficLoggerEmb::instance().logSent(sendBuffer, reportLength);
        mpUsbLayer->mfSendReport(sendBuffer, reportLength);
        bool success = false;
        while (!mvStop && !mpUsbLayer->mpGetLastSendResult(success))
            msleep(1);
        // The buffer address tells the two kinds apart: resets are composed in mvReportBuffer,
        // data reports lie in a slot. The flag alone would not do, since it can rise while a reset
        // is still on its way.
        if (*mpInitialized && generationStarted && sendBuffer != mvReportBuffer) {
            if (success) {
                ++sentCount;
            } else {
                gfLog(gLogDebug, QStringLiteral("Packet not sent successfully."));
                msleep(50);
            }
        } else {
            gfLog(gLogDebug, success ? QStringLiteral("USB protocol reset sent successfully.")
                                     : QStringLiteral("USB protocol reset not sent successfully."));
            if (!success)
                resetSent = false;
        }
        needNext = success;
        if (statistics.elapsed() > 3000) {
            const TVKUSBOutputStatistics s =
                gfUSBOutputStatistics(sentCount, statistics.elapsed(), reportLength, newSum, oldSum);
            for (const QString &line : s.debugLines)
                gfLog(gLogDebug, line);
            if (!s.warning.isEmpty())
                gfLog(gLogWarn, s.warning);
            newSum = oldSum = 0;
            sentCount = 0;
            statistics.restart();
        }
        yieldCurrentThread();
    }
    if (held)
        generation->mpReturnReport(held);
}
