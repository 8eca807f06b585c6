/*
 * Exercises USBChannel over a loopback TCP link to a PythonPeer, set up by Rig, and over
 * in-process PipeConnections whose behaviour a test chooses. The usual path is to set the
 * handshake, open the channel, then compare what Send, Recv, Peek and WaitForData return with the
 * bytes the other end sent or received. Open blocks its caller, so it runs in a thread of its own
 * where the test must act meanwhile.
 */
#include "CapturingLogSink.h"
#include "PipeConnection.h"
#include "PythonPeer.h"
#include "RefusingPort.h"
#include "TVKConnectionClient.h"
#include "TVKNetworkConnectionClient.h"
#include "USBChannel.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A connection that comes up as soon as it is started, hands over a data greeting, reports a
// chosen count of bytes that still wait to be sent and keeps what it is given to write.
class BacklogConnection : public PipeConnection
{
    Q_OBJECT
public:
    BacklogConnection() : PipeConnection(false) {}
    // Atomic because the test's thread changes it while the channel may ask for it from another.
    std::atomic<qint64> backlog{0};
    qint64 mpBytesToWrite() override { return backlog; }
    void mpConnect() override
    {
        setConnected(true);
        // Twelve bytes, like the answers in greeting_data. The first five match the "qlpib" that
        // backlogRefusesWrites expects, so the handshake succeeds.
        feed("qlpib-greets");
    }
    qint64 mpWriteData(const char *data, qint64 length) override
    {
        // One lock covers the bytes and the writer, since writes arrive in the connection's thread
        // while the test reads both.
        std::lock_guard<std::mutex> guard(mvLock);
        mvWritten.append(data, int(length));
        mvWriter = QThread::currentThread();
        return length;
    }
    QByteArray writtenBytes() const
    {
        std::lock_guard<std::mutex> guard(mvLock);
        // The copy is taken under the lock; a later append detaches and leaves it unchanged.
        return mvWritten;
    }
    QThread *writer() const
    {
        std::lock_guard<std::mutex> guard(mvLock);
        return mvWriter;
    }

private:
    mutable std::mutex mvLock;
    QByteArray mvWritten;
    QThread *mvWriter = nullptr;
};

// Hands out one BacklogConnection (made in the caller's thread, the channel's setup thread).
class BacklogClient : public TVKConnectionClient
{
    Q_OBJECT
public:
    // Set while the channel opens, so the test reads it only after Open has returned 0.
    std::atomic<BacklogConnection *> made{nullptr};
    TVKAbstractConnection *mpAddConnection(const QString &, const QString &) override
    {
        made = new BacklogConnection;
        return made;
    }
    TVKAbstractUDPConnection *mpAddUDPConnection(const QString &, quint16, quint16, int) override
    {
        return nullptr;
    }
};

// Two hex digits for each byte, the form in which the peer's send command takes bytes and its DATA
// answers return them.
QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

class TestUSBChannel : public QObject
{
    Q_OBJECT

    // A channel over the network to a fresh peer.
    struct Rig
    {
        PythonPeer peer;
        // The channel gets a pointer to this client, so the client must outlive it; ~Rig resets
        // the channel before any member is destroyed.
        TVKNetworkConnectionClient client;
        std::unique_ptr<USBChannel> channel;
        ~Rig()
        {
            // The peer ends with its connection, which spares waiting for it.
            channel.reset();
            peer.command(QStringLiteral("close"), 2000);
        }
        // The peer starts first because its port goes into the channel's address. On false the
        // channel is still null, so callers must check the result before they use it.
        bool start(int readTimeoutMs = 5000)
        {
            if (!peer.start({QStringLiteral("tcp")}))
                return false;
            channel = std::make_unique<USBChannel>(&client, QStringLiteral("127.0.0.1:%1").arg(peer.port()),
                                                   readTimeoutMs);
            return true;
        }
        // Opens with the handshake while the peer sends its answer. The peer's commands travel
        // through this thread's event loop, so Open runs in a thread of its own meanwhile.
        int open(const char *send, const char *expect, const QByteArray &answer)
        {
            channel->SetHandshake(send, expect);
            int result = 1;
            // A plain int is enough for the result: it is written in the opener and read only
            // after join, which orders the two.
            std::thread opener([&] { result = channel->Open(); });
            peer.command(QStringLiteral("send ") + hex(answer));
            opener.join();
            return result;
        }
    };

private slots:
    void greeting_data()
    {
        // An empty send stands for a channel that says nothing itself; greeting then expects the
        // peer to have received no bytes.
        QTest::addColumn<QByteArray>("send");
        QTest::addColumn<QByteArray>("expect");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("command, the usual answer")
            << QByteArray("qlpaliveROCK") << QByteArray("qlpaliveROLL") << QByteArray("qlpaliveROLL") << true;
        // This answer shares only "qlpal" with the expected text and is accepted, while the next
        // row already differs in its fifth byte ("qlpax") and is refused.
        QTest::newRow("command, five bytes count")
            << QByteArray("qlpaliveROCK") << QByteArray("qlpaliveROLL") << QByteArray("qlpalXXXXXXX") << true;
        QTest::newRow("command, wrong answer") << QByteArray("qlpaliveROCK") << QByteArray("qlpaliveROLL")
                                               << QByteArray("qlpaxiveROLL") << false;
        QTest::newRow("data, receiver first")
            << QByteArray() << QByteArray("qlpib") << QByteArray("qlpib\x01\x02\x03\x04\x05\x06\x07") << true;
        QTest::newRow("data, wrong answer")
            << QByteArray() << QByteArray("qlpib") << QByteArray("qlpic0000000") << false;
    }

    void greeting()
    {
        QFETCH(QByteArray, send);
        QFETCH(QByteArray, expect);
        QFETCH(QByteArray, answer);
        QFETCH(bool, accepted);
        Rig rig;
        QVERIFY(rig.start());
        // Attached before the opening, so that a signal emitted during Open is counted.
        QSignalSpy connected(rig.channel.get(), &USBChannel::sgConnected);
        // Open returns 0 for a refused greeting too; only IsConnected and the signal count tell
        // the two outcomes apart.
        QCOMPARE(rig.open(send.constData(), expect.constData(), answer), 0);
        QCOMPARE(rig.channel->IsConnected(), accepted);
        QCOMPARE(connected.count(), accepted ? 1 : 0);
        // The client's side of the greeting, and nothing ahead of it: the receiver reads no descriptor.
        QCOMPARE(PythonPeer::data(rig.peer.command(QStringLiteral("drain 0.3"))), send);
    }

    void partialReadWaitsForTheRest()
    {
        Rig rig;
        // The short read timeout keeps the failing Recv below brief and is also the least time it
        // must take.
        QVERIFY(rig.start(300));
        QCOMPARE(rig.open("", "qlpib", "qlpib0000000"), 0);
        QVERIFY(rig.channel->IsConnected());

        rig.peer.command(QStringLiteral("send 0102030405"));
        char buffer[8] = {};
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(rig.channel->Recv(buffer, 8), 0);
        QVERIFY(clock.elapsed() >= 300);

        // The five bytes stayed: with three more the whole eight come.
        rig.peer.command(QStringLiteral("send 060708090a"));
        // Ten bytes have been sent by now: Recv hands out 01 to 08, and 09 and 0a stay unread.
        QCOMPARE(rig.channel->Recv(buffer, 8), 8);
        QCOMPARE(QByteArray(buffer, 8), QByteArray::fromHex("0102030405060708"));
    }

    void peekThenRecvGivesTheSameBytes()
    {
        Rig rig;
        QVERIFY(rig.start());
        QCOMPARE(rig.open("", "qlpib", "qlpib0000000"), 0);
        rig.peer.command(QStringLiteral("send 1112131415161718191a"));

        char peeked[8] = {}, received[8] = {}, rest[2] = {};
        QCOMPARE(rig.channel->WaitForData(), 1);
        QCOMPARE(rig.channel->Peek(peeked, 4), 4);
        // A longer Peek after a shorter one starts again at the first unread byte, here 11, and
        // not behind the four already seen.
        QCOMPARE(rig.channel->Peek(peeked, 8), 8);
        QCOMPARE(rig.channel->Recv(received, 8), 8);
        QCOMPARE(QByteArray(received, 8), QByteArray(peeked, 8));
        QCOMPARE(QByteArray(received, 8), QByteArray::fromHex("1112131415161718"));
        // These two bytes were never peeked; they must follow the first eight without a gap or a
        // repeat.
        QCOMPARE(rig.channel->Recv(rest, 2), 2);
        QCOMPARE(QByteArray(rest, 2), QByteArray::fromHex("191a"));
    }

    void peekedBytesCountAsReadable()
    {
        Rig rig;
        QVERIFY(rig.start());
        QCOMPARE(rig.open("", "qlpib", "qlpib0000000"), 0);
        rig.peer.command(QStringLiteral("send 21222324"));
        char head[4] = {};
        QCOMPARE(rig.channel->WaitForData(), 1);
        QCOMPARE(rig.channel->Peek(head, 4), 4);
        // Everything that arrived sits in the look-ahead now.
        QCOMPARE(rig.channel->WaitForData(), 1);
        QCOMPARE(rig.channel->Recv(head, 4), 4);
        // Recv has emptied the look-ahead, so nothing is left to report.
        QCOMPARE(rig.channel->WaitForData(), 0);
    }

    // Shows the results of WaitForData for an idle and a lost link: 0 while it is up with nothing
    // to read, -1 once it has dropped.
    void dropClosesTheChannel()
    {
        Rig rig;
        QVERIFY(rig.start());
        QCOMPARE(rig.open("qlpaliveROCK", "qlpaliveROLL", "qlpaliveROLL"), 0);
        QSignalSpy disconnected(rig.channel.get(), &USBChannel::sgDisconnected);
        QCOMPARE(rig.channel->WaitForData(), 0);

        QCOMPARE(rig.peer.command(QStringLiteral("close")), QStringLiteral("OK"));
        // The drop is noticed asynchronously, so the test waits for the signal before it checks
        // the closed state.
        QTRY_COMPARE(disconnected.count(), 1);
        QCOMPARE(rig.channel->WaitForData(), -1);
        QVERIFY(!rig.channel->IsConnected());
        char byte;
        QCOMPARE(rig.channel->Recv(&byte, 1), -1);
        QCOMPARE(rig.channel->Send("x", 1), -1);
    }

    void connectionThatOnlyFailsEndsTheOpen()
    {
        // A refused TCP connection reports an error and no disconnection.
        RefusingPort refusing;
        QVERIFY(refusing.port());
        const quint16 port = refusing.port();
        TVKNetworkConnectionClient client;
        // A read timeout far beyond the bound below: a refused connection must not wait for it.
        USBChannel channel(&client, QStringLiteral("127.0.0.1:%1").arg(port), 120000);
        channel.SetHandshake("qlpaliveROCK", "qlpaliveROLL");
        QSignalSpy disconnected(&channel, &USBChannel::sgDisconnected);

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(channel.Open(), -1);
        QVERIFY(clock.elapsed() < 30000);
        // The channel itself has to turn the bare error into one sgDisconnected.
        QCOMPARE(disconnected.count(), 1);
        QVERIFY(!channel.IsConnected());
        QCOMPARE(channel.WaitForData(), -1);
    }

    // Send refuses new data once more than 4194304 bytes (4 MiB) wait in the connection: at
    // exactly that count "abc" is accepted, at one more "def" gets -1.
    void backlogRefusesWrites()
    {
        CapturingLogSink *sink = CapturingLogSink::attach();
        BacklogClient client;
        USBChannel channel(&client, QStringLiteral("0.0.0.0:3268"), 5000);
        channel.SetHandshake("", "qlpib");
        QCOMPARE(channel.Open(), 0);
        QVERIFY(channel.IsConnected());
        BacklogConnection *connection = client.made;

        connection->backlog = 4194304;
        QCOMPARE(channel.Send("abc", 3), 3);
        // The accepted write reaches the connection in the thread that owns it.
        QTRY_COMPARE(connection->writtenBytes(), QByteArray("abc"));
        QVERIFY(connection->writer() != QThread::currentThread());

        connection->backlog = 4194305;
        QCOMPARE(channel.Send("def", 3), -1);
        QTRY_VERIFY(sink->contains(QStringLiteral("USBChannel: Backlog to write is 4194305 bytes ...")));
        // The refused bytes must not reach the connection, so its record still ends with the first
        // write.
        QCOMPARE(connection->writtenBytes(), QByteArray("abc"));
        sink->detach();
    }

    void closeEndsAWaitingOpen()
    {
        // A connection that never answers keeps Open waiting until the channel is closed.
        class SilentClient : public TVKConnectionClient
        {
        public:
            TVKAbstractConnection *mpAddConnection(const QString &, const QString &) override
            {
                return new PipeConnection(false);
            }
            TVKAbstractUDPConnection *mpAddUDPConnection(const QString &, quint16, quint16, int) override
            {
                return nullptr;
            }
        } client;
        USBChannel channel(&client, QStringLiteral("0.0.0.0:3268"), 5000);
        // 1 is neither success nor failure of Open, so reading it after the pause shows that Open
        // has not returned. It is atomic because that read happens while the opener runs.
        std::atomic<int> result{1};
        std::thread opener([&] { result = channel.Open(); });
        QTest::qWait(100);
        QCOMPARE(result.load(), 1);
        // Has to precede the join, which would otherwise wait for an Open that nothing ends.
        channel.mpShutdown();
        opener.join();
        QCOMPARE(result.load(), -1);
        // A shutdown is final: opening the same channel again fails.
        QCOMPARE(channel.Open(), -1);
    }

    // Two senders, a reader and a watcher use one channel at once; data must stay whole and
    // ordered in both directions and the link must stay up.
    void fourThreadsShareTheChannel()
    {
        Rig rig;
        QVERIFY(rig.start());
        QCOMPARE(rig.open("qlpaliveROCK", "qlpaliveROLL", "qlpaliveROLL"), 0);
        // Takes the client's greeting off the peer, so that the later recv sees nothing but the
        // senders' chunks.
        QCOMPARE(rig.peer.command(QStringLiteral("recv 12")), QStringLiteral("DATA ") + hex("qlpaliveROCK"));

        QByteArray inbound;
        // The values repeat every 251 bytes, which is no multiple of the 40-byte reads, so a lost,
        // doubled or swapped piece shows in the comparison.
        for (int i = 0; i < 600; ++i)
            inbound.append(char(i % 251));
        rig.peer.command(QStringLiteral("send ") + hex(inbound));

        constexpr int cChunks = 50;
        USBChannel *channel = rig.channel.get();
        auto sender = [channel](char tag) {
            for (int i = 0; i < cChunks; ++i) {
                // Eight bytes, the tag and seven digits: sender a's chunk for 7 is "a0000007".
                const QByteArray chunk = QByteArray(1, tag) + QByteArray::number(i).rightJustified(7, '0');
                // A chunk that is not taken whole is tried again. The check of tags and numbers at
                // the end would reveal one that went out twice.
                while (channel->Send(chunk.constData(), chunk.size()) != chunk.size())
                    QThread::msleep(1);
            }
        };
        QByteArray received;
        std::thread a(sender, 'a'), b(sender, 'b');
        std::thread reader([&] {
            char piece[40];
            while (received.size() < inbound.size()) {
                if (channel->WaitForData() != 1)
                    continue;
                // Recv fills piece from its start, so the two peeked bytes are not counted twice.
                // The 600 bytes make fifteen full reads, and a read that falls short is simply
                // retried.
                if (channel->Peek(piece, 2) == 2 && channel->Recv(piece, 40) == 40)
                    received.append(piece, 40);
            }
        });
        std::atomic<bool> stop{false};
        std::atomic<int> lapses{0};
        std::thread watcher([&] {
            while (!stop) {
                channel->Flush();
                if (!channel->IsConnected())
                    ++lapses;
            }
        });
        a.join();
        b.join();
        reader.join();
        // Set only after the other three threads have ended, so that the watcher covers all their
        // work.
        stop = true;
        watcher.join();
        QCOMPARE(lapses.load(), 0);
        QCOMPARE(received, inbound);

        // Each send arrived whole, and each sender's in order.
        const QString answer = rig.peer.command(QStringLiteral("recv %1").arg(2 * cChunks * 8));
        const QByteArray sent = PythonPeer::data(answer);
        QCOMPARE(sent.size(), 2 * cChunks * 8);
        // The next number due from a and from b. The senders may interleave freely, but each one's
        // numbers must rise by one: a0000000, b0000000, a0000001 passes.
        int next[2] = {0, 0};
        for (int offset = 0; offset < sent.size(); offset += 8) {
            const QByteArray chunk = sent.mid(offset, 8);
            const int who = chunk.at(0) == 'a' ? 0 : 1;
            // Any tag but a maps to index 1, so a foreign one must be rejected here before it is
            // counted as b's.
            QVERIFY2(chunk.at(0) == 'a' || chunk.at(0) == 'b', chunk.constData());
            QCOMPARE(chunk.mid(1).toInt(), next[who]++);
        }
    }
};

// Runs on a QCoreApplication, which provides the event loop without needing a display.
QTEST_GUILESS_MAIN(TestUSBChannel)
#include "tst_USBChannel.moc"
