#pragma once

#include "IUsbLayer.h"
#include "ReportPipe.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

// The Button's HID face over the in-memory report pipe: output reports go to the Button's queue,
// input reports come from the client's. Reads and writes can be made to fail for a while, and the
// next read or write can be made to stall (a Button that stops answering).
class FakeUsbLayer : public IUsbLayer
{
public:
    explicit FakeUsbLayer(buttonemu::ReportPipe &pipe, uint16_t input = 1024, uint16_t output = 4096)
        : mPipe(pipe), mInput(input), mOutput(output)
    {
    }

    std::atomic<bool> open{true};
    std::atomic<int> failingReads{0}; // the next n reads answer an error
    std::atomic<bool> failWrites{false};
    std::atomic<int> stallNextReadMs{0};
    std::atomic<int> stallNextWriteMs{0};
    std::atomic<bool> stalling{false};      // a scripted stall is under way
    std::atomic<bool> *destroyed = nullptr; // set when the layer is deleted
    // The next open check raises this flag, as a link that comes up at that very moment would.
    std::atomic<std::atomic<bool> *> raiseOnNextOpenCheck{nullptr};
    QString productId = QStringLiteral("0x009F");

    ~FakeUsbLayer() override
    {
        if (destroyed)
            *destroyed = true;
    }

    bool mpIsOpen() override
    {
        if (std::atomic<bool> *flag = raiseOnNextOpenCheck.exchange(nullptr))
            *flag = true;
        return open;
    }
    int mpGetErrorState() override { return 0; }
    bool mpClose() override { return open.exchange(false); }
    uint8_t mfReceiveReport(char *buffer, uint16_t &length) override
    {
        mfStall(stallNextReadMs);
        if (failingReads > 0) {
            --failingReads;
            length = 0;
            return 2;
        }
        buttonemu::Report report;
        if (!mPipe.toClient.pop(report, std::chrono::milliseconds(0))) {
            length = 0;
            return 1;
        }
        length = uint16_t(std::min<size_t>(length, report.size()));
        memcpy(buffer, report.data(), length);
        return 0;
    }
    void mfSendReport(const char *data, uint16_t length) override
    {
        mfStall(stallNextWriteMs);
        if (failWrites) {
            mLastSend = false;
            return;
        }
        mPipe.toButton.push(buttonemu::Report(data, data + length));
        mLastSend = true;
    }
    uint16_t mpGetInputReportLength() override { return mInput; }
    uint16_t mpGetOutputReportLength() override { return mOutput; }
    QString mpGetProductId() override { return productId; }
    QString mpGetVendorId() override { return QStringLiteral("0x0600"); }
    bool mpGetLastSendResult(bool &success) override
    {
        success = mLastSend;
        return true;
    }

private:
    void mfStall(std::atomic<int> &ms)
    {
        const int pause = ms.exchange(0);
        if (pause <= 0)
            return;
        stalling = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        stalling = false;
    }

    buttonemu::ReportPipe &mPipe;
    uint16_t mInput, mOutput;
    std::atomic<bool> mLastSend{false};
};
