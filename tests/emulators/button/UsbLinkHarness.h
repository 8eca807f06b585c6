#pragma once

// The client's transport stack (report layer, multiplexing layer, reliable channels) wired to the
// emulated Button through an in-memory report pipe, with a minimal stand-in for the link threads:
// the client's output thread sends reset reports until the Button answers, then data reports back
// to back; its input thread feeds received reports to the report layer.

#include "ButtonLink.h"
#include "CBlockBuffer.h"
#include "MultiplexingLayer.h"
#include "ReportLayer.h"
#include "ReportPipe.h"

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

class UsbLinkHarness
{
public:
    struct Options
    {
        uint16_t clientOutputLength = 4096; // report id included
        uint16_t clientInputLength = 1024;  // without report id
        uint32_t seed = 1;
        std::vector<uint8_t> streams{1, 2, 3};
        uint32_t bufferSize = 1 << 18;
        size_t pipeDepth = 4;
    };

    explicit UsbLinkHarness(const Options &options);
    ~UsbLinkHarness();

    void start();
    void stop();
    bool waitLinkUp(int milliseconds);

    CBlockCircularBuffer &clientIn(uint8_t channel) { return *mIn.at(channel); }
    CBlockCircularBuffer &clientOut(uint8_t channel) { return *mOut.at(channel); }

    buttonemu::ReportPipe pipe;
    buttonemu::ButtonLink button;
    MultiplexingLayer mux;
    ReportLayer layer;
    std::atomic<uint64_t> clientReportsSent{0};
    std::atomic<uint64_t> buttonReportsSent{0};
    std::atomic<uint64_t> newBytes{0};
    std::atomic<uint64_t> resentBytes{0};

private:
    void clientOutput();
    void clientInput();
    void buttonPump();

    Options mOptions;
    std::map<uint8_t, std::unique_ptr<CBlockCircularBuffer>> mIn, mOut;
    std::atomic<bool> mInitialized{false};
    std::atomic<bool> mStop{false};
    std::vector<std::thread> mThreads;
};
