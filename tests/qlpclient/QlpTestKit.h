#pragma once

#include "CmdClient.h"
#include "QlpLogCapture.h"
#include "QlpMemoryChannel.h"

#include <QObject>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace qlptest {

inline std::string command(uint8_t code, const std::string &body)
{
    return std::string("qlpcmd\0\0", 8) + char(code) + body;
}

inline int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Waits up to timeoutMs for the condition, polling every 10 ms.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    const int64_t end = nowMs() + timeoutMs;
    while (!condition()) {
        if (nowMs() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Runs a request on its own thread, feeds the receiver's answer once the request went out, and
// returns the request's result.
inline int answered(QlpMemoryChannel &channel, const std::function<int()> &request, const std::string &answer)
{
    const size_t before = channel.commands().size();
    std::future<int> result = std::async(std::launch::async, request);
    if (channel.waitForCommands(before + 1, 20000))
        channel.feed(answer);
    return result.get();
}

// The bytes sent since the given count of commands(), alive requests left out.
inline std::string sentSince(QlpMemoryChannel &channel, size_t before)
{
    return channel.commands().substr(before);
}

// A command connection that counts its disconnections and the threads they ran on.
class CountingCmdClient : public CmdClient
{
public:
    ~CountingCmdClient() override { StopThreads(); }

    std::atomic<int> disconnects{0};
    std::atomic<bool> disconnectOnCallerThread{false};
    std::atomic<int> startAnswer{-2}; // -2: the default callback

    int OnStartPlayImage(uint8_t layout) override
    {
        const int answer = startAnswer;
        return answer == -2 ? CmdClient::OnStartPlayImage(layout) : answer;
    }

protected:
    void OnDisconnected() override
    {
        CmdClient::OnDisconnected();
        ++disconnects;
    }
};

// A client over an opened in-memory channel, with the library's log captured. Tests keep it on the
// heap: ThreadSanitizer cannot see a stack mutex end (its destructor does nothing), and would pair
// the locks of one test's fixture with those of the next one at the same address.
struct MemoryConnection
{
    QlpMemoryChannel channel;
    QlpLogCapture log;
    CountingCmdClient client;

    explicit MemoryConnection(bool open = true)
    {
        client.SetLogger(&log.sink);
        client.SetIOChannel(&channel);
        if (open)
            client.OpenConnect(false);
    }
    ~MemoryConnection() { client.SetLogger(nullptr); }

    // Gives the client a receiver of the version through the announcement request.
    int announce(const std::string &announcement)
    {
        return answered(
            channel, [this] { return client.ConnectToDeviceThruIP(&received); }, command(0x91, announcement));
    }
    DevAnnounce received;
};

} // namespace qlptest

QObject *makeErrorsTest();
QObject *makeEngineTest();
QObject *makeRequestsTest();
QObject *makeReceiverCommandsTest();
QObject *makeDiscoveryTest();
QObject *makeReceiverE2eTest();
