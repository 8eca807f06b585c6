#pragma once

#include "TVKThread.h"

#include <QSemaphore>
#include <QStringList>
#include <atomic>
#include <memory>

class IUsbLayer;
class MultiplexingLayer;
class ReportLayer;
class TVKUSBReportGenerationThread;

// What the output thread's statistics say for one period; no lines when nothing was sent.
struct TVKUSBOutputStatistics
{
    QStringList debugLines;
    QString warning; // empty unless the old-data share is above 60 %
};
TVKUSBOutputStatistics gfUSBOutputStatistics(int sentCount, qint64 elapsedMs, int reportLength,
                                             qint64 newData, qint64 oldData);

// The reset report's time value: the local wall-clock time read as if it were UTC, in whole
// seconds since 1970, clipped to 32 bits.
quint32 gfUSBResetTimeValue();

// Shared by the input and output thread of one Button connection client.
class TVKUSBLinkThread : public TVKThread
{
    Q_OBJECT
public:
    TVKUSBLinkThread(const QString &name, ReportLayer *reportLayer, IUsbLayer *usbLayer,
                     MultiplexingLayer *multiplexingLayer, std::atomic<bool> *initialized, uint8_t deviceBus,
                     uint8_t deviceAddress);

    // Asks the thread to stop and waits up to 1000 ms; true when it ended in that time. A
    // thread that does not end is logged and left running (it is never killed).
    bool mpStopWithTimeout();
    void mpClearStop() { mvStop = false; }
    // Sets the stop flag without waiting.
    void mpRequestStop() { mvStop = true; }
    // Keeps what the thread works on (layers, flags) alive for as long as the thread object
    // lives, so an owner that gives up waiting never frees it under the running thread.
    void mpShareOwnership(std::shared_ptr<void> owner) { mpOwner = std::move(owner); }
    // Released once the HID layer is open and the thread runs.
    QSemaphore &mpStartSemaphore() { return mvStartSemaphore; }

signals:
    void sgDongleConnectionBroken(bool aWasInitialized);

protected:
    // Waits up to 99 pauses of 10 ms for the HID layer to open.
    bool mfWaitForUsbLayer();

    std::atomic<bool> mvStop{false};
    std::shared_ptr<void> mpOwner;
    std::atomic<bool> *mpInitialized;
    ReportLayer *mpReportLayer;
    IUsbLayer *mpUsbLayer;
    MultiplexingLayer *mpMultiplexingLayer;
    char mvReportBuffer[4097] = {};
    QSemaphore mvStartSemaphore;
    uint8_t mvDeviceBus;
    uint8_t mvDeviceAddress;
};

// Reads reports and feeds them to the report layer; latches the initialized flag at the Button's
// reset acknowledgement.
class TVKUSBConnectionClientInputThread : public TVKUSBLinkThread
{
    Q_OBJECT
public:
    TVKUSBConnectionClientInputThread(ReportLayer *reportLayer, IUsbLayer *usbLayer,
                                      MultiplexingLayer *multiplexingLayer, std::atomic<bool> *initialized,
                                      uint8_t deviceBus, uint8_t deviceAddress);

signals:
    void sgDongleInitialized();

protected:
    void run() override;
};

// Sends reset reports until the Button acknowledges, then the data reports the generation
// thread composes, back to back.
class TVKUSBConnectionClientOutputThread : public TVKUSBLinkThread
{
    Q_OBJECT
public:
    TVKUSBConnectionClientOutputThread(ReportLayer *reportLayer, IUsbLayer *usbLayer,
                                       MultiplexingLayer *multiplexingLayer, std::atomic<bool> *initialized,
                                       uint8_t deviceBus, uint8_t deviceAddress);

protected:
    void run() override;

private:
    void mfSendLoop(TVKUSBReportGenerationThread *generation);
};
