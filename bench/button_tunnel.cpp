// A tunnelled TCP connection through the emulated Button, with the HID face paced at 1000 reports
// per second each way: the round trip of small messages to a loopback echo server, and the rate
// of a one-way bulk send to a loopback sink compared with what the client's output reports can
// carry (reports actually sent per second x 4018 payload bytes per 4096-byte report).
#include "EmulatedButtonDevice.h"
#include "EventWait.h"
#include "TVKAbstractConnection.h"
#include "TVKUSBConnectionClient.h"
#include "Targets.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using bench::openTunnel;
using bench::waitFor;

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kReportsPerSecond = 1000;
constexpr double kPayloadPerReport = 4018; // 4096 - 6 report header - 64 ack reserve - 8 packet header
constexpr int kEchoBytes = 64;
constexpr int kEchoWarmUp = 20;
constexpr int kEchoSamples = 400;
constexpr int kBulkBytes = 8 << 20;
constexpr double kRttTargetMs = 30;
constexpr double kShareTarget = 90;
constexpr uint16_t kEchoPort = 9876;
constexpr uint16_t kSinkPort = 9878;

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// A loopback TCP server on its own thread, one connection at a time. A tunnel first carries the
// connection's announcement (2-byte big-endian length, then the descriptor), which the server
// takes off; after it, the echo server sends every byte back and the sink only counts them.
class LoopbackServer
{
public:
    enum class Mode
    {
        Echo,
        Sink
    };

    explicit LoopbackServer(Mode mode) : mMode(mode)
    {
        mListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (mListen < 0 || ::bind(mListen, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::listen(mListen, 4) != 0 ||
            ::getsockname(mListen, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        mPort = ntohs(address.sin_port);
        mThread = std::thread([this] { run(); });
    }
    ~LoopbackServer()
    {
        mStop = true;
        if (mThread.joinable())
            mThread.join();
        if (mListen >= 0)
            ::close(mListen);
    }

    uint16_t port() const { return mPort; }

    // Sink only: arms the measurement of the next `expected` bytes; `reports` is sampled at the
    // first and the last of them.
    void expect(uint64_t expected, std::function<uint64_t()> reports)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mReports = std::move(reports);
        mExpected = expected;
        mReceived = 0;
        mDone = false;
    }
    bool done()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mDone;
    }
    // Once done: the bytes after the first read, the time from the first to the last read, and
    // the reports sent in between.
    struct Measurement
    {
        uint64_t bytes;
        double seconds;
        uint64_t reports;
    };
    Measurement measurement()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return {mReceived - mFirstBytes, seconds(mLastAt - mFirstAt), mReportsAtLast - mReportsAtFirst};
    }

private:
    // Waits for the socket to be readable, a tenth of a second at most, so that stop is seen.
    bool readable(int fd)
    {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 100) > 0;
    }

    void run()
    {
        while (!mStop) {
            if (!readable(mListen))
                continue;
            const int fd = ::accept(mListen, nullptr, nullptr);
            if (fd < 0)
                continue;
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            serve(fd);
            ::close(fd);
        }
    }

    void serve(int fd)
    {
        std::vector<char> buffer(1 << 16);
        unsigned lengthBytes = 0;
        size_t announcement = 0; // bytes of the descriptor still to skip
        bool announced = false;
        while (!mStop) {
            if (!readable(fd))
                continue;
            const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (n <= 0)
                return;
            const Clock::time_point now = Clock::now();
            size_t at = 0;
            while (!announced && at < size_t(n)) {
                if (lengthBytes < 2) {
                    announcement = announcement << 8 | uint8_t(buffer[at++]);
                    announced = ++lengthBytes == 2 && announcement == 0;
                    continue;
                }
                const size_t skip = std::min(announcement, size_t(n) - at);
                at += skip;
                announcement -= skip;
                announced = announcement == 0;
            }
            if (at == size_t(n))
                continue;
            if (mMode == Mode::Sink)
                count(size_t(n) - at, now);
            else if (!sendAll(fd, buffer.data() + at, size_t(n) - at))
                return;
        }
    }

    void count(uint64_t bytes, Clock::time_point now)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mDone || mExpected == 0)
            return;
        if (mReceived == 0) {
            mFirstAt = now;
            mFirstBytes = bytes;
            mReportsAtFirst = mReports();
        }
        mReceived += bytes;
        if (mReceived >= mExpected) {
            mLastAt = now;
            mReportsAtLast = mReports();
            mDone = true;
        }
    }

    static bool sendAll(int fd, const char *data, size_t length)
    {
        while (length > 0) {
            const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            length -= size_t(n);
        }
        return true;
    }

    Mode mMode;
    int mListen = -1;
    uint16_t mPort = 0;
    std::atomic<bool> mStop{false};
    std::thread mThread;
    std::mutex mMutex; // guards the sink's measurement below
    std::function<uint64_t()> mReports;
    uint64_t mExpected = 0;
    uint64_t mReceived = 0;
    uint64_t mFirstBytes = 0;
    uint64_t mReportsAtFirst = 0, mReportsAtLast = 0;
    Clock::time_point mFirstAt, mLastAt;
    bool mDone = false;
};

double percentile(std::vector<double> samples, double p)
{
    std::sort(samples.begin(), samples.end());
    const size_t at = std::min(samples.size() - 1, size_t(p / 100.0 * samples.size()));
    return samples[at];
}

// Round trips of kEchoBytes, one message in flight at a time; empty when an echo went missing.
std::vector<double> measureEcho(TVKAbstractConnection &connection)
{
    QByteArray echoed;
    QObject::connect(&connection, &TVKIODevice::sgReadyRead, &connection,
                     [&] { echoed += connection.mpReadAll(); });
    const QByteArray message(kEchoBytes, 'e');
    std::vector<double> samples;
    for (int i = 0; i < kEchoWarmUp + kEchoSamples; ++i) {
        echoed.clear();
        const Clock::time_point start = Clock::now();
        connection.mpWriteData(message);
        if (!waitFor([&] { return echoed.size() >= kEchoBytes; }, 2000))
            return {};
        if (i >= kEchoWarmUp)
            samples.push_back(seconds(Clock::now() - start) * 1000.0);
    }
    QObject::disconnect(&connection, &TVKIODevice::sgReadyRead, &connection, nullptr);
    return samples;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    LoopbackServer echo(LoopbackServer::Mode::Echo);
    LoopbackServer sink(LoopbackServer::Mode::Sink);
    if (!echo.port() || !sink.port()) {
        fprintf(stderr, "could not listen on 127.0.0.1\n");
        return 1;
    }

    EmulatedButtonDevice device;
    device.pipe.toButton.setPace(kReportsPerSecond);
    device.pipe.toClient.setPace(kReportsPerSecond);
    buttonemu::EmulatedButton::Options options;
    options.portMap[kEchoPort] = echo.port();
    options.portMap[kSinkPort] = sink.port();
    device.plugIn(options);

    auto client = std::make_unique<TVKUSBConnectionClient>(nullptr, QString(), QString(), 0, 0, QString());
    bool initialized = false;
    QObject::connect(client.get(), &TVKUSBConnectionClient::sgInitialized,
                     [&initialized] { initialized = true; });
    if (!waitFor([&] { return initialized; }, 5000)) {
        fprintf(stderr, "the emulated Button did not come up\n");
        return 1;
    }
    std::unique_ptr<TVKAbstractConnection> echoTunnel = openTunnel(*client, kEchoPort);
    std::unique_ptr<TVKAbstractConnection> sinkTunnel = openTunnel(*client, kSinkPort);
    if (!echoTunnel || !sinkTunnel) {
        fprintf(stderr, "a tunnel did not open\n");
        return 1;
    }

    const std::vector<double> rtt = measureEcho(*echoTunnel);
    if (rtt.empty()) {
        fprintf(stderr, "an echo did not come back within 2 s\n");
        return 1;
    }
    const double p50 = percentile(rtt, 50), p99 = percentile(rtt, 99);

    buttonemu::ReportQueue &toButton = device.pipe.toButton;
    sink.expect(kBulkBytes, [&toButton] { return toButton.pushed(); });
    const QByteArray chunk(1 << 20, 's');
    for (int sent = 0; sent < kBulkBytes; sent += chunk.size())
        sinkTunnel->mpWriteData(chunk);
    if (!waitFor([&] { return sink.done(); }, 30000)) {
        fprintf(stderr, "the one-way send did not arrive within 30 s\n");
        return 1;
    }
    const LoopbackServer::Measurement bulk = sink.measurement();
    const double rate = bulk.bytes / bulk.seconds;
    const double reportsPerSecond = bulk.reports / bulk.seconds;
    const double link = reportsPerSecond * kPayloadPerReport;
    const double share = 100.0 * rate / link;

    printf("echo rtt p50 %.1f p99 %.1f\n", p50, p99);
    printf("one-way %.0f B/s = %.1f %% of link\n", rate, share);
    printf("link: %.1f reports/s measured x %.0f B = %.0f B/s (paced at %u reports/s each way)\n",
           reportsPerSecond, kPayloadPerReport, link, kReportsPerSecond);
    bench::Targets targets;
    targets.check(p50 <= kRttTargetMs,
                  "target echo rtt p50 <= %.0f ms (%d samples of %d B, p50 %.1f ms, p99 %.1f ms)",
                  kRttTargetMs, kEchoSamples, kEchoBytes, p50, p99);
    targets.check(share >= kShareTarget, "target one-way >= %.0f %% of link (%.1f %%, %d MiB)", kShareTarget,
                  share, kBulkBytes >> 20);

    sinkTunnel.reset();
    echoTunnel.reset();
    client.reset();
    return targets.finish();
}
