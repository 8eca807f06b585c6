/*
 * Runs both ends of the link on three threads: client output, client input and the Button. Until
 * the first reset answer arrives the client sends only reset reports; mInitialized then switches
 * it to data reports. The two bounded queues hold back whichever side sends faster. Streams must
 * be set up in the constructor, before start lets the threads use the layers.
 */
#include "UsbLinkHarness.h"

#include <chrono>
#include <ctime>

using namespace std::chrono_literals;

UsbLinkHarness::UsbLinkHarness(const Options &options)
    : pipe(options.seed), button(options.clientOutputLength, options.clientInputLength), mOptions(options)
{
    for (uint8_t id : options.streams) {
        mIn[id] = std::make_unique<CBlockCircularBuffer>(options.bufferSize, "in");
        mOut[id] = std::make_unique<CBlockCircularBuffer>(options.bufferSize, "out");
        mux.addChannel(id, mIn[id].get(), mOut[id].get(), 1);
        button.openStream(id, options.bufferSize);
    }
    layer.init(options.clientInputLength, options.clientOutputLength, &mux, nullptr);
    layer.setReportTimeout(30);
    layer.setWaitForReset(true);
    pipe.toButton.setCapacity(options.pipeDepth);
    pipe.toClient.setCapacity(options.pipeDepth);
}

UsbLinkHarness::~UsbLinkHarness()
{
    stop();
}

void UsbLinkHarness::start()
{
    mThreads.emplace_back(&UsbLinkHarness::clientOutput, this);
    mThreads.emplace_back(&UsbLinkHarness::clientInput, this);
    mThreads.emplace_back(&UsbLinkHarness::buttonPump, this);
}

// The flag is set before the pipe closes, so a thread woken from a blocked push or pop sees it and
// leaves its loop. A second call finds no threads left to join.
void UsbLinkHarness::stop()
{
    mStop = true;
    pipe.close();
    for (std::thread &t : mThreads)
        t.join();
    mThreads.clear();
}

bool UsbLinkHarness::waitLinkUp(int milliseconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!mInitialized && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    return mInitialized;
}

void UsbLinkHarness::clientOutput()
{
    std::vector<char> report(mOptions.clientOutputLength);
    while (!mStop) {
        if (!mInitialized) {
            layer.composeResetReport(report.data(), 0, uint64_t(time(nullptr)));
            pipe.toButton.push(buttonemu::Report(report.begin(), report.end()));
            // Waits at most about 100 ms (50 times 2 ms) for the answer before another reset
            // report goes out.
            for (int i = 0; i < 50 && !mInitialized && !mStop; ++i)
                std::this_thread::sleep_for(2ms);
            continue;
        }
        uint32_t fresh = 0, resent = 0;
        layer.composeDataReport(report.data(), fresh, resent, -1);
        newBytes += fresh;
        resentBytes += resent;
        pipe.toButton.push(buttonemu::Report(report.begin(), report.end()));
        ++clientReportsSent;
    }
}

void UsbLinkHarness::clientInput()
{
    buttonemu::Report report;
    while (!mStop) {
        if (!pipe.toClient.pop(report, 10ms))
            continue;
        bool isReset = false;
        uint64_t time = 0;
        layer.processPacket(reinterpret_cast<const char *>(report.data()), uint16_t(report.size()), isReset,
                            time);
        // Only the first reset is acted on. The channels are reset before mInitialized is set,
        // because the output thread composes data as soon as it sees the flag.
        if (isReset && !mInitialized) {
            mux.resetAllChannels();
            // Stands in for the control protocol opening the tunnelled channels.
            for (uint8_t id : mOptions.streams)
                if (id != 1)
                    mux.resetChannel(id, true);
            mInitialized = true;
        }
    }
}

void UsbLinkHarness::buttonPump()
{
    buttonemu::Report in, out;
    while (!mStop) {
        // Takes up to four reports a round, and only the first may wait, so sending is not
        // starved.
        for (int i = 0; i < 4 && pipe.toButton.pop(in, i == 0 ? 1ms : 0ms); ++i)
            button.receiveReport(in);
        // Checking the depth first keeps this thread from blocking in push while client reports
        // wait to be received.
        while (!mStop && pipe.toClient.depth() < mOptions.pipeDepth && button.composeReport(out)) {
            pipe.toClient.push(out);
            ++buttonReportsSent;
        }
    }
}
