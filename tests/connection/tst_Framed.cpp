#include "CapturingLogSink.h"
#include "ICLoggerModel.h"
#include "PipeConnection.h"
#include "TVKConnection.h"
#include "TVKConnectionDelegate.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

struct Block
{
    QByteArray bytes;
    quint8 type;
};

// Records what a framed connection reports.
struct RecordingDelegate : TVKConnectionDelegate
{
    QList<Block> blocks;
    QStringList errors;
    QList<qint64> disconnectedAt;
    int connected = 0;
    QElapsedTimer clock;

    RecordingDelegate() { clock.start(); }
    void mpHandleConnected(TVKConnection *) override { ++connected; }
    void mpHandleDisconnected(TVKConnection *) override { disconnectedAt << clock.elapsed(); }
    void mpHandleError(TVKConnection *, const QString &error) override { errors << error; }
    void mpHandleDataBlockReceived(TVKConnection *, QByteArray &block, quint8 type) override
    {
        blocks << Block{block, type};
    }
};

QByteArray header(quint32 length, bool typed, quint8 type = 0)
{
    QByteArray h;
    h.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
    if (typed)
        h.append(char(type));
    return h;
}

QByteArray block(const QByteArray &payload, bool typed, quint8 type = 0)
{
    return header(quint32(payload.size()), typed, type) + payload;
}

struct Fixture
{
    explicit Fixture(bool typed) : connection(&pipe, &delegate, QStringLiteral("test"), typed) {}
    PipeConnection pipe;
    RecordingDelegate delegate;
    TVKConnection connection;
};

} // namespace

class TestFramed : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ICLoggerModel::mpGetInstance()->mpRemoveObserver(nullptr); }

    void reassemblesBlocksHoweverBytesArrive()
    {
        Fixture f(true);
        f.pipe.feed(block("typed payload", true, 7), 1);
        QCOMPARE(f.delegate.blocks.size(), 1);
        QCOMPARE(f.delegate.blocks[0].bytes, QByteArray("typed payload"));
        QCOMPARE(f.delegate.blocks[0].type, quint8(7));

        // Two and a half blocks in one read, then the rest.
        const QByteArray third = block(QByteArray(300, 'c'), true, 3);
        f.pipe.feed(block("first", true, 1) + block("second", true, 2) + third.left(100));
        QCOMPARE(f.delegate.blocks.size(), 3);
        QCOMPARE(f.delegate.blocks[2].bytes, QByteArray("second"));
        QCOMPARE(f.delegate.blocks[2].type, quint8(2));
        f.pipe.feed(third.mid(100));
        QCOMPARE(f.delegate.blocks.size(), 4);
        QCOMPARE(f.delegate.blocks[3].bytes, QByteArray(300, 'c'));
        QCOMPARE(f.delegate.blocks[3].type, quint8(3));
        QVERIFY(f.pipe.unread().isEmpty());
    }

    // A block whose bytes arrive in two reads, cut at every position of its header and payload.
    void blockCutAnywhereArrivesWhole()
    {
        const QByteArray bytes = block("payload", true, 4);
        for (int cut = 1; cut < bytes.size(); ++cut) {
            Fixture f(true);
            f.pipe.feed(bytes.left(cut));
            f.pipe.feed(bytes.mid(cut) + block("next", true, 5));
            QCOMPARE(f.delegate.blocks.size(), 2);
            QCOMPARE(f.delegate.blocks[0].bytes, QByteArray("payload"));
            QCOMPARE(f.delegate.blocks[0].type, quint8(4));
            QCOMPARE(f.delegate.blocks[1].bytes, QByteArray("next"));
        }
    }

    void untypedBlocksHaveNoTypeByte()
    {
        Fixture f(false);
        f.pipe.feed(block("abc", false) + block("de", false), 3);
        QCOMPARE(f.delegate.blocks.size(), 2);
        QCOMPARE(f.delegate.blocks[0].bytes, QByteArray("abc"));
        QCOMPARE(f.delegate.blocks[1].bytes, QByteArray("de"));
        QCOMPARE(f.delegate.blocks[1].type, quint8(0));
    }

    void incompleteHeaderStaysInDevice()
    {
        Fixture f(true);
        f.pipe.feed(header(3, false));
        QCOMPARE(f.pipe.readCount(), qint64(0));
        f.pipe.feed(QByteArray(1, '\x05') + "xyz");
        QCOMPARE(f.delegate.blocks.size(), 1);
        QCOMPARE(f.delegate.blocks[0].type, quint8(5));
    }

    void blockSizeLimit_data()
    {
        QTest::addColumn<quint32>("length");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("limit") << quint32(5242880) << true;
        QTest::newRow("limit+1") << quint32(5242881) << false;
        QTest::newRow("huge") << quint32(0xffffffff) << false;
    }
    void blockSizeLimit()
    {
        QFETCH(quint32, length);
        QFETCH(bool, accepted);
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        Fixture f(true);
        f.pipe.feed(header(length, true, 1) + QByteArray(accepted ? int(length) : 16, 'p'));
        if (accepted) {
            QVERIFY(f.delegate.errors.isEmpty());
            QCOMPARE(f.delegate.blocks.size(), 1);
            QCOMPARE(quint32(f.delegate.blocks[0].bytes.size()), length);
        } else {
            QCOMPARE(f.delegate.errors,
                     QStringList(
                         QStringLiteral("Size of data block is bigger than allowed. Size: %1.").arg(length)));
            QVERIFY(f.delegate.blocks.isEmpty());
            // Only the header is consumed; the delegate is expected to close the connection.
            QCOMPARE(f.pipe.readCount(), qint64(5));
            QVERIFY(sink->contains(QStringLiteral("Header indicates block of %1 bytes").arg(length)));
        }
    }

    void aliveBlocksAreNotDelivered()
    {
        Fixture f(true);
        f.pipe.feed(header(0, true) + block("x", true, 1) + header(0, true));
        QCOMPARE(f.delegate.blocks.size(), 1);
        QVERIFY(f.delegate.errors.isEmpty());
        QVERIFY(f.pipe.unread().isEmpty());
    }

    void sendsFramedBlocks_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QByteArray>("empty");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("untyped") << false << QByteArray(4, '\0') << QByteArray::fromHex("00000002c3a4");
        QTest::newRow("typed") << true << QByteArray(5, '\0') << QByteArray::fromHex("0000000200c3a4");
    }
    void sendsFramedBlocks()
    {
        QFETCH(bool, typed);
        QFETCH(QByteArray, empty);
        QFETCH(QByteArray, text);
        Fixture f(typed);
        QVERIFY(f.connection.mpSendMessage(QString(), 0));
        QCOMPARE(f.pipe.written(), empty);
        f.pipe.clearWritten();
        QVERIFY(f.connection.mpSendMessage(QStringLiteral("\u00e4"), 0));
        QCOMPARE(f.pipe.written(), text);
        f.pipe.clearWritten();
        const QByteArray payload("payload");
        QVERIFY(f.connection.mpSendDataBlock(&payload, 9));
        QCOMPARE(f.pipe.written(), block(payload, typed, 9));
        QVERIFY(!f.connection.mpSendDataBlock(nullptr, 0));
    }

    void refusesToSendWhenNotConnected()
    {
        PipeConnection pipe(false);
        RecordingDelegate delegate;
        TVKConnection connection(&pipe, &delegate, QStringLiteral("test"), false);
        const QByteArray payload("x");
        QVERIFY(!connection.mpSendDataBlock(&payload, 0));
        QVERIFY(!connection.mpSendMessage(QStringLiteral("x"), 0));
        QVERIFY(!connection.mpSendRawData(payload));
        QVERIFY(pipe.written().isEmpty());
    }

    void rawDataReportsPartialWrites()
    {
        Fixture f(false);
        QVERIFY(f.connection.mpSendRawData("abc"));
        f.pipe.setWriteLimit(2);
        QVERIFY(!f.connection.mpSendRawData("def"));
        QCOMPARE(f.pipe.written(), QByteArray("abcde"));
    }

    void forwardsDeviceEvents()
    {
        Fixture f(false);
        QCOMPARE(f.connection.mpGetPeerAddress(), QStringLiteral("pipe"));
        f.pipe.setConnected(true);
        QCOMPARE(f.delegate.connected, 1);
        QVERIFY(f.connection.mpGetPeerAddress().isEmpty());
        f.pipe.fail(QStringLiteral("boom"));
        QCOMPARE(f.delegate.errors, QStringList(QStringLiteral("boom")));
        f.pipe.setConnected(false);
        QCOMPARE(f.delegate.disconnectedAt.size(), 1);
    }

    void measuresBandwidth()
    {
        Fixture f(false);
        QSignalSpy spy(&f.connection, &TVKConnection::sgBandwidthMeasurementDone);
        f.connection.mpSetBandwidthMeasurementEnabled(true);
        const QByteArray payload(125000 - 4, 'b');
        QVERIFY(f.connection.mpSendDataBlock(&payload, 0));
        f.pipe.feed(block(QByteArray(62500 - 4, 'r'), false));
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 5000);
        // Alive blocks of 4 bytes may fall into the same interval.
        QVERIFY(qAbs(spy[0][0].toFloat() - 1.0f) < 0.001f);
        QVERIFY(qAbs(spy[0][1].toFloat() - 0.5f) < 0.001f);
    }

    void keepsAliveAndReportsSilence()
    {
        Fixture silent(false);
        // A second connection gets an alive block every half second and must never be reported.
        Fixture fed(false);
        QTimer feeder;
        connect(&feeder, &QTimer::timeout, [&] { fed.pipe.feed(header(0, false)); });
        feeder.start(500);

        QTRY_COMPARE_WITH_TIMEOUT(silent.delegate.disconnectedAt.size(), 2, 30000);
        const qint64 gap = silent.delegate.disconnectedAt[1] - silent.delegate.disconnectedAt[0];
        QVERIFY2(gap > 2500, qPrintable(QString::number(gap)));
        QVERIFY(fed.delegate.disconnectedAt.isEmpty());
        // Alive blocks went out about once a second meanwhile, and nothing else.
        const QByteArray sent = silent.pipe.written();
        QCOMPARE(sent, QByteArray(sent.size(), '\0'));
        QVERIFY2(sent.size() / 4 >= 4 && sent.size() / 4 <= 8, qPrintable(QString::number(sent.size())));
    }

    void eventsFromOtherThreadsSendOnOwnerThread()
    {
        Fixture f(true);
        QThread *poster = QThread::create([&] {
            QByteArray reused("block");
            QCoreApplication::postEvent(&f.connection, new TVKConnectionDataBlockEvent(reused, 4));
            reused.fill('X');
            QCoreApplication::postEvent(&f.connection, new TVKConnectionMessageEvent(QStringLiteral("msg")));
        });
        poster->start();
        QVERIFY(poster->wait(5000));
        delete poster;
        const QByteArray expected = block("block", true, 4) + block("msg", true, 0);
        QTRY_VERIFY(f.pipe.written().startsWith(expected));
        QCOMPARE(f.pipe.writerThread(), QThread::currentThread());
    }
};

QTEST_GUILESS_MAIN(TestFramed)
#include "tst_Framed.moc"
