// A steady stream of small core messages from the emulated classic Base Unit, through the emulated
// Button (both directions paced at 1000 reports/s), into the classic driver: 25,000 getStatus requests
// a second (46 bytes each with their length) for 10 s, each answered by the driver with the client's
// status. The link carries less than that, so the client always has the next message waiting. 2 s
// into the stream the client's thread is held for 3 s, as a busy moment of that thread would hold it:
// the link goes on delivering, and the client must take up what piled up meanwhile while the stream
// goes on. First the link alone: a reader on the Button connection that only splits the messages and
// answers each with the same status text, which is what the link carries of such messages when
// nothing slow consumes them. Then the driver on the same Button connection client.
// Prints, for each, the messages taken per second from 1 s after the stream's start to its end, the
// answers the Base Unit received (by the end and within 20 s after it) and the client's CPU (the
// emulated Base Unit's and the emulated Button's threads left out). Targets: the driver takes at least
// min(20,000, 0.9 x the link's rate) messages a second, and every request is answered.
#include "ClassicBaseUnitEmulator.h"
#include "ClassicCoreMessages.h"
#include "ClassicProtocol.h"
#include "EmulatedButtonDevice.h"
#include "EventWait.h"
#include "Host.h"
#include "TVKAbstractConnection.h"
#include "TVKMessageStream.h"
#include "TVKUSBConnectionClient.h"
#include "Targets.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSemaphore>
#include <QThread>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <pthread.h>

using bench::openTunnel;
using bench::waitFor;

namespace {

constexpr int kOfferedPerSecond = 25000;
constexpr int kStreamMs = 10000;
constexpr int kWarmUpMs = 1000;
constexpr int kStallAtMs = 2000;
constexpr int kStallMs = 3000;
constexpr int kDrainMs = 20000;
constexpr int kRequests = kOfferedPerSecond / 1000 * kStreamMs;
constexpr double kTargetPerSecond = 20000;
constexpr double kLinkShare = 0.9;
constexpr uint32_t kReportsPerSecond = 1000;
constexpr uint16_t kLinkPort = 9876;
constexpr uint16_t kDriverPort = 9877;
const QString cRequest = QStringLiteral("<Kavro><Action command='getStatus'/></Kavro>");
const QString cUserName = QStringLiteral("bench");

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The two Base Units (one for the link alone, one for the driver) on a thread of their own.
class BaseUnits : public QThread
{
public:
    ~BaseUnits() override
    {
        quit();
        wait();
    }
    void begin()
    {
        start();
        mvReady.acquire();
    }
    template <typename F>
    auto call(F f)
        -> decltype(f(std::declval<ClassicBaseUnitEmulator &>(), std::declval<ClassicBaseUnitEmulator &>()))
    {
        decltype(f(*mvLink, *mvDriver)) result{};
        QMetaObject::invokeMethod(
            mvLink, [&] { result = f(*mvLink, *mvDriver); }, Qt::BlockingQueuedConnection);
        return result;
    }
    quint16 linkPort() const { return mvLinkPort; }
    quint16 driverPort() const { return mvDriverPort; }
    double cpuSeconds() const { return ::cpuSeconds(mvClock); }

protected:
    void run() override
    {
        pthread_getcpuclockid(pthread_self(), &mvClock);
        ClassicBaseUnitEmulator link;
        ClassicBaseUnitEmulator driver;
        // The reader alone answers nothing but the requests; the driver gets the usual script.
        link.setCoreMode(ClassicBaseUnitEmulator::CoreManual);
        link.setCoreAlives(false);
        link.setRecordingStatusReplies(false);
        driver.setRecordingStatusReplies(false);
        mvLink = &link;
        mvDriver = &driver;
        mvLinkPort = link.port();
        mvDriverPort = driver.port();
        mvReady.release();
        exec();
    }

private:
    QSemaphore mvReady;
    ClassicBaseUnitEmulator *mvLink = nullptr;
    ClassicBaseUnitEmulator *mvDriver = nullptr;
    quint16 mvLinkPort = 0;
    quint16 mvDriverPort = 0;
    clockid_t mvClock = CLOCK_THREAD_CPUTIME_ID;
};

// Passes everything to the Button connection client and counts the requests the driver's message
// stream on the core connection hands out.
class CountingClient : public TVKConnectionClient
{
public:
    explicit CountingClient(TVKConnectionClient *wrapped) : mvWrapped(wrapped) {}

    TVKAbstractConnection *mpAddConnection(const QString &descriptor, const QString &address) override
    {
        TVKAbstractConnection *connection = mvWrapped->mpAddConnection(descriptor, address);
        if (!connection || !descriptor.endsWith(QLatin1String("coreconnection")))
            return connection;
        // The driver makes the connection's message stream right after the connection itself.
        QObject::connect(connection, &TVKAbstractConnection::sgConnected, connection, [this, connection] {
            if (auto *stream = connection->findChild<TVKMessageStream *>())
                QObject::connect(stream, &TVKMessageStream::sgMessageReceived, stream, [this](QString text) {
                    if (text == cRequest)
                        ++taken;
                });
        });
        return connection;
    }
    TVKAbstractUDPConnection *mpAddUDPConnection(const QString &host, quint16 remotePort, quint16 localPort,
                                                 int option) override
    {
        return mvWrapped->mpAddUDPConnection(host, remotePort, localPort, option);
    }
    TVKAbstractConnection *mpOpenAudioConnection() override { return mvWrapped->mpOpenAudioConnection(); }

    int taken = 0;

private:
    TVKConnectionClient *mvWrapped;
};

// The link alone: splits what arrives into messages and answers each request with the status text
// the driver would send, in one write per pass.
class Reader
{
public:
    Reader(TVKAbstractConnection *connection, const QByteArray &answer) : mvConnection(connection)
    {
        mvAnswer.append(char(answer.size() >> 8)).append(char(answer.size())).append(answer);
        QObject::connect(connection, &TVKIODevice::sgReadyRead, connection, [this] { onReadyRead(); });
    }
    int taken = 0;

private:
    void onReadyRead()
    {
        mvIn += mvConnection->mpReadAll();
        int at = 0;
        QByteArray out;
        while (mvIn.size() - at >= 2) {
            const int length = (quint8(mvIn[at]) << 8) | quint8(mvIn[at + 1]);
            if (mvIn.size() - at < 2 + length)
                break;
            if (QByteArray::fromRawData(mvIn.constData() + at + 2, length) == mvRequest) {
                ++taken;
                out += mvAnswer;
            }
            at += 2 + length;
        }
        mvIn.remove(0, at);
        if (!out.isEmpty())
            mvConnection->mpWriteData(out);
    }

    TVKAbstractConnection *mvConnection;
    const QByteArray mvRequest = cRequest.toUtf8();
    QByteArray mvAnswer;
    QByteArray mvIn;
};

void waitMs(int milliseconds)
{
    waitFor([] { return false; }, milliseconds);
}

struct Result
{
    bool ok = false;
    QString failure;
    double takenPerSecond = 0;
    int takenByEnd = 0;
    int answersByEnd = 0;
    int answers = 0;
    int sent = 0;
    double drainSeconds = -1; // from the stream's end until every request was answered
    double clientCores = 0;
};

Result failed(const QString &why)
{
    Result result;
    result.failure = why;
    return result;
}

// Streams the requests from one Base Unit and follows what is taken and answered.
Result stream(BaseUnits &units, bool toDriver, const std::function<int()> &taken,
              const std::function<double()> &foreignCpu)
{
    const auto unit = [toDriver](ClassicBaseUnitEmulator &link,
                                 ClassicBaseUnitEmulator &driver) -> ClassicBaseUnitEmulator & {
        return toDriver ? driver : link;
    };
    const int answersBefore = units.call([&](auto &l, auto &d) { return unit(l, d).statusReplies(); });
    const int takenBefore = taken();
    const auto answers = [&] {
        return units.call([&](auto &l, auto &d) { return unit(l, d).statusReplies(); }) - answersBefore;
    };
    const auto clientCpu = [&] { return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - foreignCpu(); };

    Result result;
    units.call([&](auto &l, auto &d) {
        return unit(l, d).streamCoreMessages(cRequest, kOfferedPerSecond, kRequests), 0;
    });
    QElapsedTimer clock;
    clock.start();
    waitMs(kWarmUpMs);
    const qint64 from = clock.elapsed();
    const int takenFrom = taken();
    const double cpuFrom = clientCpu();
    waitFor([&] { return clock.elapsed() >= kStallAtMs; }, kStallAtMs);
    // The reader's thread is held, as a busy moment of that thread would hold it; the link goes on
    // delivering meanwhile, and what it delivered must be taken up afterwards.
    QThread::msleep(kStallMs);
    waitFor([&] { return clock.elapsed() >= kStreamMs; }, kStreamMs);
    const qint64 to = clock.elapsed();
    result.takenPerSecond = (taken() - takenFrom) * 1000.0 / double(to - from);
    result.clientCores = (clientCpu() - cpuFrom) * 1000.0 / double(to - from);
    if (!waitFor(
            [&] { return units.call([&](auto &l, auto &d) { return unit(l, d).coreStreamEndMs() >= 0; }); },
            kDrainMs))
        return failed(QStringLiteral("the Base Unit could not send its stream"));
    result.sent = units.call([&](auto &l, auto &d) { return unit(l, d).coreStreamSent(); });
    result.takenByEnd = taken() - takenBefore;
    result.answersByEnd = answers();
    QElapsedTimer drain;
    drain.start();
    // Polled, not asked on every pass: each question waits for the Base Units' thread.
    QElapsedTimer asked;
    asked.start();
    int answered = result.answersByEnd;
    waitFor(
        [&] {
            if (asked.elapsed() >= 50) {
                answered = answers();
                asked.restart();
            }
            return answered >= result.sent;
        },
        kDrainMs);
    result.answers = answers();
    if (result.answers >= result.sent)
        result.drainSeconds = drain.elapsed() / 1000.0;
    result.ok = true;
    return result;
}

void printRow(const char *name, const Result &r)
{
    if (!r.ok) {
        std::printf("  %-7s failed: %s\n", name, qPrintable(r.failure));
        return;
    }
    std::printf("  %-7s %7.0f messages/s taken, client CPU %.2f cores; at the stream's end %d taken, %d "
                "answered; ",
                name, r.takenPerSecond, r.clientCores, r.takenByEnd, r.answersByEnd);
    if (r.drainSeconds >= 0)
        std::printf("all %d answered %.1f s after it\n", r.sent, r.drainSeconds);
    else
        std::printf("%d of %d answered %d s after it\n", r.answers, r.sent, kDrainMs / 1000);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::printHost();
    BaseUnits units;
    units.begin();

    EmulatedButtonDevice device;
    device.pipe.toButton.setPace(kReportsPerSecond);
    device.pipe.toClient.setPace(kReportsPerSecond);
    buttonemu::EmulatedButton::Options options;
    options.portMap[kLinkPort] = units.linkPort();
    options.portMap[kDriverPort] = units.driverPort();
    device.plugIn(options);
    device.button->setConfig("network.baseIP", "127.0.0.1");
    const auto foreignCpu = [&] { return units.cpuSeconds() + device.button->cpuSeconds(); };

    auto client = std::make_unique<TVKUSBConnectionClient>(nullptr, QString(), QString(), 0, 0, QString());
    bool initialized = false;
    QObject::connect(client.get(), &TVKUSBConnectionClient::sgInitialized,
                     [&initialized] { initialized = true; });
    if (!waitFor([&] { return initialized; }, 5000)) {
        std::fprintf(stderr, "the emulated Button did not come up\n");
        return 1;
    }

    // 1. The link alone.
    Result link;
    {
        std::unique_ptr<TVKAbstractConnection> tunnel = openTunnel(*client, kLinkPort);
        if (!tunnel ||
            !waitFor([&] { return units.call([](auto &l, auto &) { return l.hasCoreConnection(); }); },
                     5000)) {
            std::fprintf(stderr, "the tunnel to the Base Unit did not open\n");
            return 1;
        }
        const QString answer = gfBuildClientStatus(QStringLiteral("unknown"), QStringLiteral("unknown"),
                                                   QStringLiteral("unknown"), cUserName);
        Reader reader(tunnel.get(), answer.toUtf8());
        link = stream(
            units, false, [&reader] { return reader.taken; }, foreignCpu);
    }

    // 2. The classic driver.
    Result driven;
    {
        CountingClient counting(client.get());
        ClassicProtocol driver(&counting, client->mpGetDongleConnection(), cUserName,
                               QStringLiteral("0.0.0.0:%1").arg(kDriverPort));
        driver.mpConnect();
        if (!waitFor([&] { return driver.mpIsConnected(); }, 20000)) {
            driven = failed(QStringLiteral("the driver did not connect"));
        } else {
            // Past the sharing server's first exchanges with the Base Unit.
            waitMs(2000);
            driven = stream(
                units, true, [&counting] { return counting.taken; }, foreignCpu);
        }
    }

    std::printf("classic core flood: %d getStatus requests at %d/s (%d B each with the length) through the "
                "emulated Button, paced at %u reports/s each way\n",
                kRequests, kOfferedPerSecond, int(cRequest.toUtf8().size()) + 2, kReportsPerSecond);
    printRow("link", link);
    printRow("driver", driven);
    // The driver cannot take more than the link brings, so near 20,000 the link's own rate, less a
    // margin for the noise of two runs, is the bound.
    const double linkBound = kLinkShare * link.takenPerSecond;
    const bool linkLower = link.ok && linkBound < kTargetPerSecond;
    const double target = linkLower ? linkBound : kTargetPerSecond;
    bench::Targets targets;
    targets.check(driven.ok && driven.takenPerSecond >= target,
                  "  driver takes %.0f messages/s (target >= %.0f = min(20,000, 0.9 x the link's %.0f): %s)",
                  driven.takenPerSecond, target, link.takenPerSecond,
                  linkLower ? "the link's limit" : "20,000");
    targets.check(driven.ok && driven.drainSeconds >= 0,
                  "  driver answers %d of %d requests within %d s of the stream's end (target: all)",
                  driven.answers, driven.sent, kDrainMs / 1000);

    client.reset();
    return targets.finish();
}
