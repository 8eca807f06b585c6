#include "BaseUnitConnection.h"
#include "CapturingLogSink.h"
#include "FakeProtocol.h"
#include "PipeConnection.h"
#include "PythonPeer.h"
#include "TempDir.h"
#include "TestConnection.h"

#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

// The bandwidth test: the file on the wire, its failures, and the test connection's lifetime, on an
// in-memory connection and end to end over a loopback peer.
class BandwidthTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { mvLog = CapturingLogSink::attach(0); }
    void cleanup() { mvLog->detach(); }

    void fileOnTheWire_data()
    {
        QTest::addColumn<QString>("file");       // name in the folder; "" for a missing file
        QTest::addColumn<QByteArray>("content"); // written to the file
        QTest::addColumn<qint64>("writeLimit");  // largest write the connection takes; -1 all
        QTest::addColumn<QByteArray>("wire");    // what the connection received
        QTest::addColumn<bool>("sent");          // sgConnected, else sgDisconnected
        QTest::addColumn<QString>("logged");
        QTest::newRow("five bytes") << "five" << QByteArray("hello") << qint64(-1)
                                    << QByteArray::fromHex("0000000568656c6c6f") << true
                                    << "File of 5 bytes sent to base unit.";
        QTest::newRow("missing") << "" << QByteArray() << qint64(-1) << QByteArray() << false
                                 << "does not exist.";
        QTest::newRow("empty") << "empty" << QByteArray() << qint64(-1) << QByteArray() << false
                               << "is empty.";
        // A short write is logged, and the test still waits for the Base Unit to end it.
        QTest::newRow("short write") << "five" << QByteArray("hello") << qint64(4)
                                     << QByteArray::fromHex("0000000568656c6c") << true
                                     << "Only 4 out of 5 bytes were sent.";
    }
    void fileOnTheWire()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(qint64, writeLimit);
        QFETCH(QByteArray, wire);
        QFETCH(bool, sent);
        QFETCH(QString, logged);
        TempDir folder;
        const QString path =
            file.isEmpty() ? folder.file(QStringLiteral("absent")) : folder.write(file, content);
        auto *pipe = new PipeConnection(false);
        pipe->setWriteLimit(writeLimit);
        QPointer<PipeConnection> released(pipe);
        auto *test = new TestConnection(pipe, path);
        QSignalSpy connected(test, &TestConnection::sgConnected);
        QSignalSpy disconnected(test, &TestConnection::sgDisconnected);
        QCOMPARE(pipe->connectCalls(), 1);

        pipe->setConnected(true);
        QCOMPARE(pipe->written(), wire);
        QCOMPARE(connected.size(), sent ? 1 : 0);
        QCOMPARE(disconnected.size(), sent ? 0 : 1);
        QVERIFY2(mvLog->contains(logged), qPrintable(mvLog->messages().join('\n')));
        if (sent) {
            pipe->setConnected(false);
            QCOMPARE(disconnected.size(), 1);
        }
        delete test;
        QVERIFY(released.isNull());
    }

    // The length travels in 32 bits: a file of 4 GiB is refused before anything is read or sent.
    void fileOf4GiBIsRefused()
    {
        TempDir folder;
        QFile file(folder.file(QStringLiteral("huge")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(1) << 32)); // sparse
        file.close();
        auto *pipe = new PipeConnection(false);
        TestConnection test(pipe, file.fileName());
        QSignalSpy disconnected(&test, &TestConnection::sgDisconnected);
        pipe->setConnected(true);
        QCOMPARE(disconnected.size(), 1);
        QVERIFY(pipe->written().isEmpty());
        QVERIFY(mvLog->contains(QStringLiteral("is too large")));
    }

    // Through the connection: the driver goes, the file reaches the peer after the descriptor, a
    // second request changes nothing, and the peer's close ends and releases the test connection.
    void endToEndOverTheNetworkClient()
    {
        TempDir folder;
        const QString path = folder.write(QStringLiteral("five"), "hello");
        PythonPeer peer;
        QVERIFY(peer.start({QStringLiteral("tcp")}));
        FakeProtocolMaker maker(BaseUnitConnection::ProtocolUnified, true);
        BaseUnitConnection connection(false, QStringLiteral("alice"), 25, 60, false);
        connection.mpCreateNetworkConnectionClient(QStringLiteral("127.0.0.1"), peer.port(), QString());
        QVERIFY(maker.last());

        connection.mpDoPerformanceTest(path);
        QVERIFY(!maker.last()); // the driver was deleted
        connection.mpDoPerformanceTest(path);
        const QByteArray descriptor = QByteArray::fromHex("000e") + "testconnection";
        QCOMPARE(PythonPeer::data(peer.command(QStringLiteral("recv %1").arg(descriptor.size() + 9))),
                 descriptor + QByteArray::fromHex("0000000568656c6c6f"));
        connection.mpDoPerformanceTest(path);
        QCOMPARE(peer.command(QStringLiteral("silent 1.5")), QStringLiteral("OPEN"));
        QCOMPARE(mvLog->messages().filter(QStringLiteral("Opening connection for bandwidth test.")).size(),
                 1);
        QCOMPARE(
            mvLog->messages().filter(QStringLiteral("Closing screen grabber for bandwidth test.")).size(), 1);

        QCOMPARE(peer.command(QStringLiteral("close")), QStringLiteral("OK"));
        QTRY_VERIFY(mvLog->contains(QStringLiteral("Connection with base unit has been broken.")));
        // Forgotten once over: a new request starts a new test.
        connection.mpDoPerformanceTest(path);
        QTRY_COMPARE(
            mvLog->messages().filter(QStringLiteral("Opening connection for bandwidth test.")).size(), 2);
    }

private:
    CapturingLogSink *mvLog = nullptr;
};

QTEST_GUILESS_MAIN(BandwidthTest)
#include "tst_BandwidthTest.moc"
