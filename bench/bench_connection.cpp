// Throughput of framed blocks (TVKConnection over TVKNetworkConnection, received by a TVKConnection
// over the accepted socket) against plain QTcpSocket writes and reads of the same bytes, with the
// same threads and the same bound on bytes queued in the sender. Sender and receiver threads are
// pinned to two fixed cores (the same for both ways) so that every transfer sees the same placement;
// framed and plain transfers alternate in rounds, and the ratio is the median of the rounds' ratios.
// The CPU time per byte of both threads is printed beside it: the machine's other load moves it little.
#include "Statistics.h"
#include "TVKConnection.h"
#include "TVKConnectionDelegate.h"
#include "TVKNetworkConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using bench::median;

namespace {

// One GiB per transfer: 1024 blocks of 1 MiB or 16384 of 64 KiB. The sender stops once it has
// queued this much, and run() derives the receiver's expected count from it, so both sides must
// keep using the same constant.
constexpr qint64 cTotalBytes = qint64(1) << 30;
constexpr int cRounds = 7;

// The two highest cores this process may use (-1 each when it may use only one).
std::pair<int, int> pinnedCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Pid 0 means the calling thread. run() and main() both ask from the main thread, which is
    // never pinned itself, so every transfer gets the same answer.
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return {-1, -1};
    std::vector<int> cores;
    for (int core = 0; core < CPU_SETSIZE; ++core)
        if (CPU_ISSET(core, &allowed))
            cores.push_back(core);
    if (cores.size() < 2)
        return {-1, -1};
    // The list is ascending, so with cores 0 to 7 allowed this gives {6, 7}: the receiver takes
    // the first, the sender the second.
    return {cores[cores.size() - 2], cores.back()};
}

// Acts on whichever thread executes it, so run() has to invoke it inside each worker thread. A
// negative core leaves placement to the scheduler.
void pinCallingThread(int core)
{
    if (core < 0)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// The accepted socket as a stream connection, so a TVKConnection can read from it.
class AcceptedConnection : public TVKAbstractConnection
{
public:
    explicit AcceptedConnection(QTcpSocket *socket) : mvSocket(socket)
    {
        // Takes the socket over from the server that accepted it, so it is destroyed together with
        // this device.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, &TVKIODevice::sgReadyRead);
    }
    qint64 mpWriteData(const char *data, qint64 length) override { return mvSocket->write(data, length); }
    qint64 mpWriteData(const QByteArray &data) override { return mvSocket->write(data); }
    qint64 mpBytesAvailable() override { return mvSocket->bytesAvailable(); }
    qint64 mpBytesToWrite() override { return 0; }
    QByteArray mpRead(qint64 maxLength) override { return mvSocket->read(maxLength); }
    qint64 mpRead(char *data, qint64 maxLength) override { return mvSocket->read(data, maxLength); }
    qint64 mpPeek(char *data, qint64 maxLength) override { return mvSocket->peek(data, maxLength); }
    QByteArray mpReadAll() override { return mvSocket->readAll(); }
    bool mpFlush() override { return mvSocket->flush(); }
    bool mpIsConnected() override { return mvSocket->state() == QAbstractSocket::ConnectedState; }
    // Nothing to do: the socket was already connected when the server accepted it.
    void mpConnect() override {}
    void mpDisconnect() override { mvSocket->close(); }
    QString mpGetPeerAddress() override { return mvSocket->peerAddress().toString(); }

private:
    QTcpSocket *mvSocket;
};

// Counts payload bytes until the expected number has arrived. Framed data comes in as whole blocks
// through the delegate call, plain data as whatever each read returns, and both end in count().
// Everything after listen() runs on the receiver thread, so the counters need no lock.
class Receiver : public QObject, public TVKConnectionDelegate
{
    Q_OBJECT
public:
    Receiver(bool framed, qint64 expected) : mvFramed(framed), mvExpected(expected), mvBuffer(1 << 20) {}

    // Has to run on the receiver's own thread, after moveToThread(), because the server and the
    // sockets it accepts belong to the thread that creates them. No port is given, so the system
    // picks a free one, which is returned for the sender.
    quint16 listen()
    {
        mvServer = new QTcpServer(this);
        connect(mvServer, &QTcpServer::newConnection, this, &Receiver::onNewConnection);
        mvServer->listen(QHostAddress::LocalHost);
        return mvServer->serverPort();
    }

    void mpHandleConnected(TVKConnection *) override {}
    void mpHandleDisconnected(TVKConnection *) override {}
    void mpHandleError(TVKConnection *, const QString &) override {}
    void mpHandleDataBlockReceived(TVKConnection *, QByteArray &block, quint8) override
    {
        // Only the block's own bytes count, not the framing around them, so framed and plain
        // transfers are measured by the same payload.
        count(block.size());
    }

signals:
    void done();

private:
    void onNewConnection()
    {
        QTcpSocket *socket = mvServer->nextPendingConnection();
        if (mvFramed) {
            auto *device = new AcceptedConnection(socket);
            device->setParent(this);
            mvConnection = new TVKConnection(device, this, QStringLiteral("bench"), false);
            mvConnection->setParent(this);
        } else {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                qint64 n;
                // Drains the socket until read() returns 0 or an error. The buffer is reused for
                // every read, so the plain side allocates nothing per chunk.
                while ((n = socket->read(mvBuffer.data(), qint64(mvBuffer.size()))) > 0)
                    count(n);
            });
        }
    }
    void count(qint64 n)
    {
        mvReceived += n;
        // A plain read may step past the expected count, hence >=, and mvDone keeps later bytes
        // from emitting the signal again.
        if (mvReceived >= mvExpected && !mvDone) {
            mvDone = true;
            emit done();
        }
    }

    bool mvFramed;
    qint64 mvExpected;
    qint64 mvReceived = 0;
    bool mvDone = false;
    std::vector<char> mvBuffer;
    QTcpServer *mvServer = nullptr;
    TVKConnection *mvConnection = nullptr;
};

class Sender : public QObject
{
    Q_OBJECT
public:
    Sender(bool framed, int blockSize) : mvFramed(framed), mvBlock(blockSize, 'x') {}

    void start(quint16 port)
    {
        if (mvFramed) {
            auto *device = new TVKNetworkConnection(QStringLiteral("127.0.0.1"), port, QString());
            device->setParent(this);
            mvConnection = new TVKConnection(device, nullptr, QStringLiteral("bench"), false);
            mvConnection->setParent(this);
            // pump() needs the socket's queue length and bytesWritten signal in both modes, so the
            // socket is looked up among the device's children. This relies on the device having
            // created it by now, since the connect at the end of start() uses it too.
            mvSocket = device->findChild<QTcpSocket *>();
            connect(device, &TVKAbstractConnection::sgConnected, this, &Sender::pump);
            device->mpConnect();
        } else {
            mvSocket = new QTcpSocket(this);
            connect(mvSocket, &QTcpSocket::connected, this, [this] {
                // Set only once connected, because Qt applies the option to an existing socket.
                mvSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                pump();
            });
            mvSocket->connectToHost(QStringLiteral("127.0.0.1"), port);
        }
        // Each write the socket completes calls pump() again, which is what keeps the transfer
        // going after the first fill.
        connect(mvSocket, &QTcpSocket::bytesWritten, this, &Sender::pump);
    }

private:
    // Keeps at most four blocks queued in the socket.
    void pump()
    {
        // 4 MiB for 1 MiB blocks, 256 KiB for 64 KiB ones. The test comes before the write, so a
        // queue holding three and a half blocks still takes another whole one.
        const qint64 bound = 4 * qint64(mvBlock.size());
        while (mvSent < cTotalBytes && mvSocket->bytesToWrite() < bound) {
            if (mvFramed)
                mvConnection->mpSendDataBlock(&mvBlock, 0);
            else
                mvSocket->write(mvBlock);
            mvSent += mvBlock.size();
        }
    }

    bool mvFramed;
    QByteArray mvBlock;
    qint64 mvSent = 0;
    TVKConnection *mvConnection = nullptr;
    QTcpSocket *mvSocket = nullptr;
};

struct Transfer
{
    double megabytesPerSecond;
    double cpuSecondsPerGiB; // both threads together; unlike the rate, barely touched by other load
};

double processCpuSeconds()
{
    // RUSAGE_SELF covers all threads of the process, so the main thread is included, though it
    // only waits in its event loop during a transfer. System time is added because much of the
    // socket work happens in the kernel.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One transfer.
Transfer run(bool framed, int blockSize)
{
    QThread receiverThread;
    QThread senderThread;
    receiverThread.start();
    senderThread.start();
    // Rounded down to whole blocks. With 3000-byte blocks this is 357913 blocks, 1073739000 bytes;
    // the sender, still below cTotalBytes, queues one more, which the receiver does not wait for.
    const qint64 total = cTotalBytes / blockSize * blockSize;
    // Created without a parent, as Qt does not move an object that has one to another thread.
    auto *receiver = new Receiver(framed, total);
    auto *sender = new Sender(framed, blockSize);
    receiver->moveToThread(&receiverThread);
    sender->moveToThread(&senderThread);
    const auto cores = pinnedCores();
    QMetaObject::invokeMethod(
        receiver, [&] { pinCallingThread(cores.first); }, Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(
        sender, [&] { pinCallingThread(cores.second); }, Qt::BlockingQueuedConnection);

    quint16 port = 0;
    // Blocking, so that the port is filled in before the sender is told to connect to it.
    QMetaObject::invokeMethod(
        receiver, [&] { port = receiver->listen(); }, Qt::BlockingQueuedConnection);
    QEventLoop loop;
    // Queued, so that the quit is handled inside loop.exec(); a quit() called before the loop runs
    // would have no effect.
    QObject::connect(receiver, &Receiver::done, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QElapsedTimer clock;
    const double cpuBefore = processCpuSeconds();
    clock.start();
    // Not blocking, so the main thread can enter the loop. The references captured stay valid
    // because run() does not return before the transfer is done. The clock is already running, so
    // connecting is part of the measured time.
    QMetaObject::invokeMethod(
        sender, [&] { sender->start(port); }, Qt::QueuedConnection);
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double cpu = processCpuSeconds() - cpuBefore;

    // Each object is deleted on its own thread, where its sockets live, and while that thread's
    // event loop still runs to take the call. Only then may the threads quit, and they must be
    // waited for before the QThread objects leave scope.
    QMetaObject::invokeMethod(
        sender, [&] { delete sender; }, Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(
        receiver, [&] { delete receiver; }, Qt::BlockingQueuedConnection);
    senderThread.quit();
    receiverThread.quit();
    senderThread.wait();
    receiverThread.wait();
    // The rate uses decimal megabytes, the CPU figure binary GiB: 1 GiB in half a second is about
    // 2147 MB/s.
    return {total / 1e6 / seconds, cpu / (double(total) / (1 << 30))};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // "framed|plain <block bytes>": that transfer alone, once (for profiling).
    if (argc == 3) {
        // Any first word other than "framed" selects the plain transfer.
        const bool framed = qstrcmp(argv[1], "framed") == 0;
        const int block = std::atoi(argv[2]);
        const Transfer t = run(framed, block);
        std::printf("%s %d: %.0f MB/s, %.3f CPU s per GiB\n", argv[1], block, t.megabytesPerSecond,
                    t.cpuSecondsPerGiB);
        return 0;
    }
    const auto cores = pinnedCores();
    std::printf("framed over plain loopback TCP, %lld MiB per transfer, %d rounds, sender on core %d, "
                "receiver on core %d\n",
                static_cast<long long>(cTotalBytes >> 20), cRounds, cores.second, cores.first);
    const std::pair<const char *, int> sizes[] = {{"1 MiB", 1 << 20}, {"64 KiB", 64 << 10}};
    for (const auto &size : sizes) {
        std::vector<double> framed;
        std::vector<double> plain;
        std::vector<double> ratios;
        std::vector<double> cpuRatios;
        // Alternating, the order swapped every round, so that drifting machine load hits both alike.
        for (int i = 0; i < cRounds; ++i) {
            Transfer f;
            Transfer p;
            if (i % 2 == 0) {
                f = run(true, size.second);
                p = run(false, size.second);
            } else {
                p = run(false, size.second);
                f = run(true, size.second);
            }
            framed.push_back(f.megabytesPerSecond);
            plain.push_back(p.megabytesPerSecond);
            // Each ratio pairs two neighbouring runs, so the printed median ratio need not equal
            // the quotient of the two printed median rates.
            ratios.push_back(f.megabytesPerSecond / p.megabytesPerSecond);
            cpuRatios.push_back(f.cpuSecondsPerGiB / p.cpuSecondsPerGiB);
        }
        // These iterators point into ratios. median() sorts a copy of its own, so they remain
        // valid in the print below.
        const auto spread = std::minmax_element(ratios.begin(), ratios.end());
        std::printf("%s blocks: framed %.0f MB/s, plain %.0f MB/s (medians), ratio %.2f (rounds %.2f-%.2f); "
                    "CPU per byte framed/plain %.2f\n",
                    size.first, median(framed), median(plain), median(ratios), *spread.first, *spread.second,
                    median(cpuRatios));
        std::fflush(stdout);
    }
    return 0;
}

#include "bench_connection.moc"
