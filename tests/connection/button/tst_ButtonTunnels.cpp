#include "ButtonFixture.h"
#include "CapturingLogSink.h"
#include "TVKAbstractUDPConnection.h"
#include "TVKMessageStream.h"
#include "TVKUDPUSBConnection.h"
#include "TVKUSBConnection.h"
#include "TVKUSBDongleConnection.h"
#include "TVKVisibleMutexLocker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <limits>

namespace {

constexpr uint32_t MiB = 1 << 20;

uint8_t channelOf(const buttonemu::EmulatedButton::Request &r)
{
    return uint8_t(r.body.at(0));
}

// Runs a tunnel as a sharing server's channel does: connects it in its own thread, serves its
// events, deletes it there; records the thread that saw it connected.
class TunnelThread : public QThread
{
public:
    explicit TunnelThread(TVKAbstractConnection *connection) : mvConnection(connection)
    {
        mvConnection->moveToThread(this);
        start();
    }
    ~TunnelThread() override
    {
        quit();
        wait();
    }
    std::atomic<QThread *> connectedIn{nullptr};

protected:
    void run() override
    {
        const TVKVisibleThreadEnd end(this);
        QObject::connect(
            mvConnection, &TVKAbstractConnection::sgConnected, mvConnection,
            [this] { connectedIn = QThread::currentThread(); }, Qt::DirectConnection);
        mvConnection->mpConnect();
        exec();
        delete mvConnection;
    }

private:
    TVKAbstractConnection *mvConnection;
};

// A tunnel whose input is moved by the test, not by its own thread.
class InputByHand : public TVKUSBConnection
{
public:
    using TVKUSBConnection::TVKUSBConnection;
    void takeInput() { mfTakeInput(); }
};

// The n-th of a flood of small core messages: 42 bytes of text behind the 2-byte length.
QByteArray floodText(int n)
{
    return "<getStatus id=\"" + QByteArray::number(n).rightJustified(8, '0') + "\" session=\"12345\"/>";
}

// Nanoseconds the core stream takes for a backlog of at least bytes of small messages waiting in
// the tunnel; false when a message is lost, altered or out of order.
bool takeFlood(int bytes, qint64 *elapsed)
{
    QByteArray wire;
    int count = 0;
    while (wire.size() < bytes) {
        const QByteArray text = floodText(count++);
        wire += char(text.size() >> 8);
        wire += char(text.size() & 0xff);
        wire += text;
    }
    CBlockCircularBuffer in(uint32_t(wire.size()), "in"), out(MiB, "out");
    InputByHand tunnel(nullptr, &in, &out, QStringLiteral("core"), QStringLiteral("a:1"));
    auto *stream = new TVKMessageStream(&tunnel);
    int received = 0;
    bool intact = true;
    QObject::connect(stream, &TVKMessageStream::sgMessageReceived, [&](const QString &text) {
        intact = intact && text.toLatin1() == floodText(received);
        ++received;
    });
    stream->mpStartListening(false);
    if (!in.write(wire.constData(), uint32_t(wire.size())))
        return false;
    QElapsedTimer clock;
    clock.start();
    tunnel.takeInput();
    // A hang guard only: the old one-message-a-pass reading with its moves took seconds here.
    while (received < count && clock.elapsed() < 120000)
        QCoreApplication::processEvents();
    *elapsed = clock.nsecsElapsed();
    return intact && received == count && tunnel.mpBytesAvailable() == 0;
}

// Runs steps against the tunnel's input and the same steps against a plain array, and answers the
// first step where they differ (empty when none). A step is "f<n>" (n bytes arrive), "r<n>x<k>"
// (k reads of n bytes into a buffer), "q<n>x<k>" (the same into arrays), "p<n>" (a peek of n bytes)
// or "A" (everything).
QString compareReads(const QStringList &steps)
{
    CBlockCircularBuffer in(MiB, "in"), out(MiB, "out");
    InputByHand tunnel(nullptr, &in, &out, QStringLiteral("d"), QStringLiteral("a:1"));
    QByteArray model;
    int next = 0;
    for (const QString &step : steps) {
        const QStringList parts = step.mid(1).split(QLatin1Char('x'));
        const int n = parts.value(0).toInt();
        const int times = parts.size() > 1 ? parts[1].toInt() : 1;
        QByteArray got, expected;
        for (int i = 0; i < times; ++i) {
            if (step[0] == QLatin1Char('f')) {
                QByteArray bytes(n, Qt::Uninitialized);
                for (char &c : bytes)
                    c = char(next++ * 7 % 251);
                in.write(bytes.constData(), uint32_t(n));
                tunnel.takeInput();
                model += bytes;
                continue;
            }
            if (step[0] == QLatin1Char('A')) {
                got += tunnel.mpReadAll();
                expected += std::exchange(model, QByteArray());
                continue;
            }
            if (step[0] == QLatin1Char('q')) {
                got += tunnel.mpRead(qint64(n));
            } else {
                QByteArray buffer(std::max(n, 0), '\0');
                const qint64 length = step[0] == QLatin1Char('p') ? tunnel.mpPeek(buffer.data(), n)
                                                                  : tunnel.mpRead(buffer.data(), n);
                got += buffer.left(int(length));
            }
            expected += model.left(std::max(n, 0));
            if (step[0] != QLatin1Char('p'))
                model.remove(0, std::max(n, 0));
        }
        if (got != expected || tunnel.mpBytesAvailable() != model.size())
            return step;
    }
    return QString();
}

} // namespace

class TestButtonTunnels : public QObject
{
    Q_OBJECT
private slots:
    // Pending bytes move on only while the output buffer is less than half full.
    void flushMovesPendingBelowHalf_data()
    {
        QTest::addColumn<uint32_t>("readable");
        QTest::addColumn<uint32_t>("pending");
        QTest::addColumn<uint32_t>("moved");
        QTest::newRow("6 MiB readable: above half") << 6 * MiB << 3 * MiB << 0u;
        QTest::newRow("4 MiB readable, 3 pending") << 4 * MiB << 3 * MiB << 3 * MiB;
        QTest::newRow("4 MiB readable, 8 pending: up to the room") << 4 * MiB << 8 * MiB << 6 * MiB;
    }
    void flushMovesPendingBelowHalf()
    {
        QFETCH(uint32_t, readable);
        QFETCH(uint32_t, pending);
        QFETCH(uint32_t, moved);
        CBlockCircularBuffer in(MiB, "in"), out(10 * MiB, "out");
        TVKUSBConnection connection(nullptr, &in, &out, QStringLiteral("d"), QStringLiteral("a:1"));
        const QByteArray fill(int(out.capacity()), 'f');
        out.write(fill.constData(), out.capacity());
        QByteArray later(int(pending), 'p');
        QCOMPARE(connection.mpWriteData(later), qint64(pending)); // no room: waits in the pending array
        QByteArray drain(int(out.capacity() - readable), '\0');
        out.read(drain.data(), uint32_t(drain.size()), true);
        connection.mpFlush();
        QCOMPARE(out.getNumBytesForRead(), readable + moved);
        QCOMPARE(connection.mpBytesToWrite(), qint64(readable) + pending);
    }

    // A flood of small core messages waiting in the tunnel is taken whole and in order, in time
    // linear in its size: four times the bytes may take about four times as long, never the sixteen
    // times of moving the rest of the buffer for every message.
    void aBacklogOfSmallMessagesIsTakenInLinearTime()
    {
        qint64 quarter = std::numeric_limits<qint64>::max(), whole = quarter;
        for (int round = 0; round < 3; ++round) {
            qint64 elapsed = 0;
            QVERIFY(takeFlood(int(MiB / 4), &elapsed));
            quarter = std::min(quarter, elapsed);
            QVERIFY(takeFlood(int(MiB), &elapsed));
            whole = std::min(whole, elapsed);
        }
        const double ratio = double(whole) / double(std::max<qint64>(quarter, 1));
        qInfo("256 KiB: %.1f ms, 1 MiB: %.1f ms, ratio %.1f", quarter / 1e6, whole / 1e6, ratio);
        QVERIFY2(ratio < 9, qPrintable(QStringLiteral("ratio %1").arg(ratio)));
    }

    // What the tunnel hands out is what arrived, in order, whatever the pieces and however much of
    // it was taken before.
    void readsHandOutWhatArrived_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("small pieces of a large backlog") << QStringList{"f100000", "r2x20000", "q3x20000"};
        QTest::newRow("arrivals between pieces")
            << QStringList{"f5000", "r7x600", "f9000", "q5x1000", "f3", "A"};
        QTest::newRow("peeks take nothing") << QStringList{"f9000", "r4099x1", "p10", "p5000", "r10", "A"};
        QTest::newRow("everything after a piece") << QStringList{"f10000", "r6000", "A", "f10", "A"};
        QTest::newRow("more than there is") << QStringList{"f10", "r4x1", "r100", "q5", "f5", "q100"};
        QTest::newRow("nothing asked") << QStringList{"f10", "r0", "q-1", "r-1", "p-3", "A"};
    }
    void readsHandOutWhatArrived()
    {
        QFETCH(QStringList, steps);
        QCOMPARE(compareReads(steps), QString());
    }

    void descriptorIsAnnouncedUnlessItHoldsAColon_data()
    {
        QTest::addColumn<QString>("descriptor");
        QTest::addColumn<QByteArray>("first");
        QTest::newRow("six letters") << QStringLiteral("abcdef")
                                     << QByteArray("\x00\x06"
                                                   "abcdef",
                                                   8);
        QTest::newRow("with colon") << QStringLiteral("ab:cdef") << QByteArray("payload!");
    }
    void descriptorIsAnnouncedUnlessItHoldsAColon()
    {
        QFETCH(QString, descriptor);
        QFETCH(QByteArray, first);
        ButtonFixture f;
        f.base.headerBytes = 8;
        auto client = f.makeClient();
        QVERIFY(client);
        std::unique_ptr<TVKAbstractConnection> c(
            client->mpAddConnection(descriptor, QStringLiteral("0.0.0.0:9876")));
        QSignalSpy connected(c.get(), &TVKAbstractConnection::sgConnected);
        c->mpConnect();
        QVERIFY(connected.wait(5000));
        c->mpWriteData(QByteArray("payload!"));
        QTRY_COMPARE(f.base.received, first);
    }

    // A descriptor the Base Unit cannot be told must not leave it reading data as one.
    void anOversizeDescriptorFailsTheConnection()
    {
        ButtonFixture f;
        f.base.headerBytes = 8;
        auto client = f.makeClient();
        QVERIFY(client);
        std::unique_ptr<TVKAbstractConnection> c(
            client->mpAddConnection(QString(70000, QLatin1Char('d')), QStringLiteral("0.0.0.0:9876")));
        QSignalSpy connected(c.get(), &TVKAbstractConnection::sgConnected);
        QSignalSpy errors(c.get(), &TVKAbstractConnection::sgError);
        c->mpConnect();
        QVERIFY(errors.wait(5000));
        QVERIFY(connected.isEmpty());
        QVERIFY(!c->mpIsConnected());
        QVERIFY(f.base.received.isEmpty());
    }

    // A Base Unit's prefix goes into every descriptor; the Button connections log descriptors as peer
    // text, so a line break in it can neither end a log line nor forge another.
    void descriptorsStayOnTheirLogLines()
    {
        const QString hostile = QStringLiteral("P\nFORGED-LINE [error] x\r\nFORGED-LINE y");
        const QString shown = QStringLiteral("P\\nFORGED-LINE [error] x\\r\\nFORGED-LINE y");
        CapturingLogSink *log = CapturingLogSink::attach(0);
        {
            ButtonFixture f;
            auto client = f.makeClient();
            QVERIFY(client);
            std::unique_ptr<TVKAbstractConnection> c(client->mpAddConnection(
                hostile + QStringLiteral("/coreconnection"), QStringLiteral("0.0.0.0:9876")));
            QSignalSpy connected(c.get(), &TVKAbstractConnection::sgConnected);
            c->mpConnect();
            QVERIFY(connected.wait(5000));
            auto *tunnel = static_cast<TVKUSBConnection *>(c.get());
            tunnel->mpHandleNetworkOn();
            tunnel->mpLogBufferStatus();
            QMetaObject::invokeMethod(tunnel, "mpOnConnectionTimeout", Qt::DirectConnection);
            client->mpGetDongleConnection()->mpOpenAudio(hostile + QStringLiteral("/<AudioConnection>"));

            CBlockBufferList in(1 << 16, "in", 4096), out(1 << 16, "out", 4096);
            TVKUDPUSBConnection udp(nullptr, &in, &out, QStringLiteral("UDP://%1:9877").arg(hostile),
                                    QStringLiteral("a:1"));
            udp.mpHandleNetworkOn();
            udp.mpLogBufferStatus();
            QMetaObject::invokeMethod(&udp, "mpOnConnectionTimeout", Qt::DirectConnection);
            QMetaObject::invokeMethod(&udp, "mpOnConnectionBroken", Qt::DirectConnection);
        }
        const QStringList messages = log->messages();
        log->detach();
        for (const char *line :
             {"[TVKUSBConnectionClient::mpAddConnection] Descriptor: <<", "TVKUSBConnection::mpConnect[",
              "[TVKUSBConnection::mpHandleNetworkOn] Network is on for connection <<",
              "[TVKUSBConnection::mpHandleNetworkOn] Connection <<",
              "TVKUSBConnection::mpHandleNetworkOn Starting output data transfer for ",
              "TVKUSBConnection::mpHandleNetworkOn Starting input data transfer for ", "TVKUSBConnection[",
              "TVKUSBConnection::mpOnConnectionTimeout[",
              "Opening audio connection on dongle: ", "Network is on for connection UDP://",
              "TVKUDPUSBConnection[UDP://", "TVKUDPUSBConnection::mpOnConnectionTimeout[UDP://",
              "TVKUDPUSBConnection::mpOnConnectionBroken[UDP://"}) {
            const QString head = QLatin1String(line);
            QVERIFY2(std::any_of(messages.begin(), messages.end(),
                                 [&](const QString &m) { return m.contains(head) && m.contains(shown); }),
                     line);
        }
        for (const QString &m : messages)
            QVERIFY2(!m.contains(QLatin1String("\nFORGED-LINE")) &&
                         !m.contains(QLatin1String("\rFORGED-LINE")) &&
                         !m.contains(QLatin1String("\r\nFORGED-LINE")),
                     qPrintable(m));
    }

    // A sharing server runs each tunnel in a thread of its own: the Button's news about the channel
    // must reach the connection there (its timer and children belong to that thread), not in the
    // client's thread that received it.
    void networkOnReachesAConnectionInItsOwnThread()
    {
        ButtonFixture f;
        auto client = f.makeClient();
        QVERIFY(client);
        TVKAbstractConnection *c =
            client->mpAddConnection(QStringLiteral("x"), QStringLiteral("0.0.0.0:9876"));
        QVERIFY(c);
        TunnelThread worker(c);
        QTRY_VERIFY_WITH_TIMEOUT(worker.connectedIn.load() != nullptr, 5000);
        QCOMPARE(worker.connectedIn.load(), static_cast<QThread *>(&worker));
        worker.quit();
        QVERIFY(worker.wait(5000));
        gfVisibleHandOverAcquire(&worker);
    }

    void networkOnAfterATimeoutStillConnects()
    {
        ButtonFixture f;
        auto client = f.makeClient();
        QVERIFY(client);
        std::unique_ptr<TVKAbstractConnection> c(
            client->mpAddConnection(QStringLiteral("x"), QStringLiteral("0.0.0.0:9876")));
        QSignalSpy connected(c.get(), &TVKAbstractConnection::sgConnected);
        QSignalSpy disconnected(c.get(), &TVKAbstractConnection::sgDisconnected);
        c->mpConnect();
        QMetaObject::invokeMethod(c.get(), "mpOnConnectionTimeout", Qt::DirectConnection);
        QCOMPARE(disconnected.size(), 1);
        QVERIFY(connected.wait(5000));
        QVERIFY(c->mpIsConnected());
    }

    void channelIdsAndRequestForms()
    {
        ButtonFixture f;
        auto client = f.makeClient();
        QVERIFY(client);
        const QString address = QStringLiteral("0.0.0.0:9876");
        std::unique_ptr<TVKAbstractConnection> two(client->mpAddConnection(QStringLiteral("a"), address));
        std::unique_ptr<TVKAbstractConnection> three(client->mpAddConnection(QStringLiteral("b"), address));
        three.reset();
        std::unique_ptr<TVKAbstractConnection> again(
            client->mpAddConnection(QStringLiteral("c"), QStringLiteral("auto:9876")));
        QTRY_COMPARE(f.button->requests().size(), size_t(4));
        const auto r = f.button->requests();
        QCOMPARE(int(r[0].type), 44);
        QCOMPARE(channelOf(r[0]), uint8_t(2));
        QCOMPARE(int(r[1].type), 44);
        QCOMPARE(channelOf(r[1]), uint8_t(3));
        QCOMPARE(int(r[2].type), 8); // the deleted connection closes its channel
        QCOMPARE(r[2].body, std::string("\x03\x00", 2));
        QCOMPARE(int(r[3].type), 8); // "auto": the Button picks the peer; id 3 is free again
        QCOMPARE(r[3].body, std::string("\x03\x01", 2));
        client->mpRequestNetworkConnectionChange(1, true);
        client->mpRequestNetworkConnectionToHost(2, true, QStringLiteral("hostonly"));
        QTest::qWait(50);
        QCOMPARE(f.button->requests().size(), size_t(4));
    }

    void datagramsThroughTheButton()
    {
        ButtonFixture f;
        auto client = f.makeClient();
        QVERIFY(client);
        std::unique_ptr<TVKAbstractUDPConnection> u(
            client->mpAddUDPConnection(QStringLiteral("0.0.0.0"), 9877, 0, 0x105));
        QSignalSpy open(u.get(), &TVKAbstractUDPConnection::sgSocketOpen);
        QVERIFY(open.wait(5000));
        QCOMPARE(f.button->requests().back().body.substr(8), std::string("\x01\x05", 2));
        QVERIFY(!u->mpSendDatagram("x", 0));
        QVERIFY(!u->mpSendDatagram(QByteArray(4097, 'x').constData(), 4097));
        const QByteArray a(100, 'a'), b(100, 'b');
        QVERIFY(u->mpSendDatagram(a.constData(), a.size()));
        QVERIFY(u->mpSendDatagram(b.constData(), b.size()));
        QTRY_COMPARE(f.base.datagrams.size(), 2);
        QByteArray got;
        char buffer[1000];
        qint64 length = -7;
        QTRY_VERIFY([&] {
            qint64 n = 0;
            if (u->mpReadDatagram(buffer, sizeof buffer, &n))
                got.append(buffer, int(n));
            return got.size() == 200;
        }());
        QCOMPARE(got, a + b);
        QVERIFY(!u->mpReadDatagram(buffer, sizeof buffer, &length));
        QCOMPARE(length, qint64(-7));
    }

    void noButton()
    {
        buttonemu::ReportPipe pipe;
        TVKUSBConnectionClient::mpSetUsbLayerFactory([&pipe](uint8_t, uint8_t, const QString *) {
            auto *layer = new FakeUsbLayer(pipe);
            layer->open = false;
            return layer;
        });
        QElapsedTimer timer;
        timer.start();
        TVKUSBConnectionClient client(nullptr, QString(), QString(), 0, 0, QStringLiteral("/dev/hidraw9"));
        TVKUSBConnectionClient::mpSetUsbLayerFactory({});
        QVERIFY(!client.mpIsUSBLayerOpen());
        QVERIFY(!client.mpAddConnection(QStringLiteral("a"), QStringLiteral("0.0.0.0:1")));
        QVERIFY(!client.mpAddUDPConnection(QStringLiteral("0.0.0.0"), 1, 0, 0));
        QVERIFY(!client.mpOpenAudioConnection());
        QVERIFY(!client.mpGetDongleConnection());
        client.mpRequestNetworkConnectionChange(2, true);
        client.mpLogBufferStatus();
        QSignalSpy failed(&client, &TVKUSBConnectionClient::sgInitializationFailed);
        QVERIFY(failed.wait(6000));
        QVERIFY(timer.elapsed() >= 3900);
    }
};

QTEST_GUILESS_MAIN(TestButtonTunnels)
#include "tst_ButtonTunnels.moc"
