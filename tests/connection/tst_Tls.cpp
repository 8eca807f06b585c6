/*
 * Runs a TLS client channel against a real openssl s_server process on the loopback interface,
 * directly or through a Python relay, and checks what the listener, the data records and the log
 * then hold. A test starts its peer first, builds a Client with the port the peer was given, opens
 * the channel and waits in the event loop for the expected events. Certificates are made once by a
 * script before the tests and read by servers and clients from one shared directory. Since an
 * s_server here accepts a single connection, each test or data row starts its own.
 */
#include "CapturingLogSink.h"
#include "ICLoggerModel.h"
#include "PythonPeer.h"
#include "RecordingListener.h"
#include "TVKAbstractConnectionTLSChannel.h"
#include "TVKNetworkConnection.h"
#include "TempDir.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Given both to the TLS 1.2 servers and to the channel, so the two sides have this suite in
// common.
const QString cCipher = QStringLiteral("ECDHE-ECDSA-AES256-GCM-SHA384");
// TLS 1.1 needs SECLEVEL=0 in current OpenSSL releases, because its handshake signatures rest on
// hashes that the higher levels refuse.
const QString cOldCipher = QStringLiteral("ECDHE-ECDSA-AES256-SHA:@SECLEVEL=0");

// An "openssl s_server" for one connection, echoing each line reversed; "CLOSE" makes it close TLS.
class TlsServer
{
public:
    // Blocks for up to ten seconds until the server has printed its port. On failure port() stays
    // 0, which is why the tests check it before they connect.
    TlsServer(const TempDir &pki, const QStringList &versionAndCipher)
    {
        // Merging the streams lets one buffer see the ACCEPT line whichever of them it is printed
        // on.
        mvProcess.setProcessChannelMode(QProcess::MergedChannels);
        // Port 0 makes the system pick a free port, so the real number is known only from the
        // ACCEPT line. With -naccept 1 the server takes one connection, and -rev selects the echo
        // of reversed lines.
        mvProcess.start(
            QStringLiteral("openssl"),
            QStringList{"s_server", "-accept", "127.0.0.1:0", "-naccept", "1"} + versionAndCipher +
                QStringList{"-cert", pki.file("server.pem"), "-key", pki.file("server.key"), "-rev"});
        const QDeadlineTimer deadline(10000);
        const QRegularExpression accept(QStringLiteral("ACCEPT 127\\.0\\.0\\.1:(\\d+)"));
        // A loaded machine can take a while to start the server: keep waiting until the deadline.
        while (!deadline.hasExpired() && mvPort == 0) {
            // waitForReadyRead also returns false after 200 ms of silence, so only a process that
            // has stopped ends the loop early.
            if (!mvProcess.waitForReadyRead(200) && mvProcess.state() == QProcess::NotRunning)
                break;
            mvOutput += mvProcess.readAll();
            const QRegularExpressionMatch match = accept.match(QString::fromLatin1(mvOutput));
            if (match.hasMatch())
                mvPort = static_cast<quint16>(match.captured(1).toUInt());
        }
    }
    ~TlsServer()
    {
        // The wait after the kill keeps the QProcess from being destroyed while its child still
        // runs.
        mvProcess.kill();
        mvProcess.waitForFinished(5000);
    }
    quint16 port() const { return mvPort; }

private:
    QProcess mvProcess;
    QByteArray mvOutput;
    quint16 mvPort = 0;
};

// A TLS channel to 127.0.0.1:port trusting one CA file, with a reading listener and both records on.
struct Client
{
    // Members are initialised in the order of their declaration, so the connection exists before
    // the channel that takes it over and before the spy that watches it. Trust, ciphers, records
    // and listener are all set here, before a test calls open().
    Client(quint16 port, const QString &caFile)
        : connection(new TVKNetworkConnection(QStringLiteral("127.0.0.1"), port, QString())),
          channel(new TVKAbstractConnectionTLSChannel(connection, true)),
          closed(connection, &TVKAbstractConnection::sgDisconnected)
    {
        channel->setCaCertificates({caFile});
        channel->setCipherList({cCipher});
        channel->startRecordingReceivedData();
        channel->startRecordingSentData();
        listener.channel = channel.get();
        channel->setListener(&listener);
    }
    // Looks through the whole event list rather than at the last event, so a disconnect that
    // follows does not turn it false.
    bool connected() const { return listener.events.contains(QStringLiteral("connected")); }

    TVKNetworkConnection *connection; // owned by the channel
    std::unique_ptr<TVKAbstractConnectionTLSChannel> channel;
    RecordingListener listener;
    // Counts the close of the underlying connection, apart from the ends that the listener is told
    // of. Tests compare the two to show that one failure followed by a close is reported once.
    QSignalSpy closed;
};

} // namespace

class TestTls : public QObject
{
    Q_OBJECT
private:
    TempDir mvPki;

private slots:
    // A failed check in here makes Qt Test skip the test functions, so none of them runs without
    // certificates.
    void initTestCase()
    {
        QVERIFY(mvPki.isValid());
        QProcess make;
        make.setProcessChannelMode(QProcess::ForwardedChannels);
        make.start(QStringLiteral("bash"), {QStringLiteral(LUMI_MAKE_TEST_PKI), mvPki.path()});
        QVERIFY(make.waitForFinished(30000));
        QCOMPARE(make.exitCode(), 0);
    }
    // Qt Test calls this after each test and data row, even one that returned early at a failed
    // check, so no log observer outlives its test.
    void cleanup() { ICLoggerModel::mpGetInstance()->mpRemoveObserver(nullptr); }

    // Follows one connection through its life: a write before the handshake, the handshake, two
    // echoed lines and the byte counters logged on destruction.
    void echoesThroughTls()
    {
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        TlsServer server(mvPki, {"-tls1_2", "-cipher", cCipher});
        QVERIFY(server.port());
        Client client(server.port(), mvPki.file("ca.pem"));

        // A write this early takes 0 bytes and is logged. The text is not kept for later either:
        // the records compared below hold only the two lines written after the handshake.
        QCOMPARE(client.channel->writeData("early\n", 6), 0);
        QVERIFY(
            sink->contains(QStringLiteral("Trying to write to connection before handshake is finished.")));
        client.channel->open();
        QTRY_VERIFY_WITH_TIMEOUT(client.connected(), 10000);
        QVERIFY(client.listener.ends().isEmpty());

        // Written back to back, before processBios runs.
        QCOMPARE(client.channel->writeData("hello\n", 6), 6);
        QCOMPARE(client.channel->writeData("world\n", 6), 6);
        // The server reverses the characters before the newline and leaves the newline last, so
        // "hello\n" returns as "olleh\n". The two answers may arrive together or apart, hence the
        // comparison with the joined text.
        QTRY_COMPARE_WITH_TIMEOUT(client.listener.received, QByteArray("olleh\ndlrow\n"), 10000);
        QCOMPARE(client.channel->getRecordedSentData(), QByteArray("hello\nworld\n"));
        QCOMPARE(client.channel->getRecordedReceivedData(), QByteArray("olleh\ndlrow\n"));

        // The counters are logged by the channel's destructor, so the channel has to go before the
        // log is searched. Its connection goes with it, and client.connection must not be used
        // from here on.
        client.channel.reset();
        const QStringList counters =
            sink->messages().filter(QStringLiteral("~TVKAbstractConnectionTLSChannel] In"));
        QCOMPARE(counters.size(), 1);
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("In (\\d+) Out (\\d+)")).match(counters.first());
        QVERIFY(match.hasMatch());
        // Handshake and record overhead: far more than the 12 plaintext bytes each way.
        QVERIFY(match.captured(1).toULongLong() > 300);
        QVERIFY(match.captured(2).toULongLong() > 100);
    }

    // Each row breaks one thing only. In the first, version and cipher fit but the client trusts
    // another CA; in the second, the CA fits but the server speaks nothing newer than TLS 1.1.
    void handshakeFailures_data()
    {
        QTest::addColumn<QStringList>("server");
        QTest::addColumn<QString>("ca");
        QTest::newRow("unrelated CA") << QStringList{"-tls1_2", "-cipher", cCipher} << "other-ca.pem";
        QTest::newRow("TLS 1.1 only") << QStringList{"-tls1_1", "-cipher", cOldCipher} << "ca.pem";
    }
    void handshakeFailures()
    {
        QFETCH(QStringList, server);
        QFETCH(QString, ca);
        TlsServer tls(mvPki, server);
        QVERIFY(tls.port());
        Client client(tls.port(), mvPki.file(ca));
        client.channel->open();
        QTRY_COMPARE_WITH_TIMEOUT(client.listener.ends(),
                                  QStringList{"disconnected:SSL handshake failed. Error code 1."}, 10000);
        // The handshake timer no longer adds a second report.
        QTest::qWait(5500);
        QCOMPARE(client.listener.events, QStringList{"disconnected:SSL handshake failed. Error code 1."});
        QCOMPARE(client.channel->writeData("x", 1), 0);
    }

    void oldProtocolServerWorksForOthers()
    {
        // The server of the row above is sound: a client that offers TLS 1.1 gets through.
        TlsServer tls(mvPki, {"-tls1_1", "-cipher", cOldCipher});
        QVERIFY(tls.port());
        QProcess client;
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start(QStringLiteral("openssl"),
                     {"s_client", "-connect", QStringLiteral("127.0.0.1:%1").arg(tls.port()), "-tls1_1",
                      "-cipher", cOldCipher, "-CAfile", mvPki.file("ca.pem"), "-brief"});
        // Closing standard input gives s_client its end of input, so it exits after the handshake
        // instead of waiting for text to send.
        client.closeWriteChannel();
        QVERIFY(client.waitForFinished(10000));
        const QByteArray output = client.readAll();
        QVERIFY2(output.contains("Protocol version: TLSv1.1"), output.constData());
        QVERIFY2(output.contains("Verification: OK"), output.constData());
    }

    // The peer takes the TCP connection but gives no TLS answer, so the end has to come from the
    // channel's own time limit.
    void silentPeerTimesOut()
    {
        PythonPeer peer;
        QVERIFY(peer.start({"tcp"}));
        Client client(peer.port(), mvPki.file("ca.pem"));
        // Started before open(), so the measured time cannot come out shorter than the channel's
        // own wait.
        QElapsedTimer clock;
        clock.start();
        client.channel->open();
        // Compares the complete event list, so a "connected" or a second end would fail it as
        // well.
        QTRY_COMPARE_WITH_TIMEOUT(client.listener.events, QStringList{"disconnected:Socket disconnected"},
                                  30000);
        QVERIFY2(clock.elapsed() >= 5000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!client.connected());
    }

    void recordsSplitAcrossArrivals()
    {
        TlsServer server(mvPki, {"-tls1_2", "-cipher", cCipher});
        QVERIFY(server.port());
        PythonPeer relay;
        QVERIFY(relay.start({"relay", QString::number(server.port())}));
        Client client(relay.port(), mvPki.file("ca.pem"));
        client.channel->open();
        QTRY_VERIFY_WITH_TIMEOUT(client.connected(), 10000);
        // The line is 3002 bytes long. The single z marks its end, so the answer must begin with z
        // and an echo that was not reversed cannot pass.
        const QByteArray line = QByteArray(3000, 'a') + "z\n";
        QCOMPARE(client.channel->writeData(line.constData(), line.size()), line.size());
        // Only the 3001 bytes before the newline are reversed, as the server does it; the newline
        // is put back at the end.
        QByteArray reversed = line.left(line.size() - 1);
        std::reverse(reversed.begin(), reversed.end());
        reversed += '\n';
        QTRY_COMPARE_WITH_TIMEOUT(client.listener.received, reversed, 15000);
        QCOMPARE(client.channel->getRecordedReceivedData(), reversed);
        QVERIFY(client.listener.ends().isEmpty());
    }

    void endsAfterHandshakeAreReportedOnce()
    {
        TlsServer server(mvPki, {"-tls1_2", "-cipher", cCipher});
        QVERIFY(server.port());
        PythonPeer relay;
        QVERIFY(relay.start({"relay", QString::number(server.port())}));
        Client client(relay.port(), mvPki.file("ca.pem"));
        client.channel->open();
        QTRY_VERIFY_WITH_TIMEOUT(client.connected(), 10000);

        // A damaged record fails its authentication.
        QCOMPARE(relay.command(QStringLiteral("flip")), QStringLiteral("OK"));
        QCOMPARE(client.channel->writeData("hello\n", 6), 6);
        QTRY_COMPARE_WITH_TIMEOUT(client.listener.ends(),
                                  QStringList{"disconnected:TLS connection failed. Error code 1."}, 10000);
        QVERIFY(client.listener.received.isEmpty());
        // The engine closes the channel; the close is not a second end.
        client.channel->disconnect();
        QTRY_COMPARE(client.closed.size(), 1);
        // A short run of the event loop lets a late second report arrive before the ends are
        // counted.
        QTest::qWait(20);
        QCOMPARE(client.listener.ends().size(), 1);
    }

    void peerClosingTlsIsReportedOnce()
    {
        // Held by pointer so that the test can stop the server while the client is still alive.
        auto server = std::make_unique<TlsServer>(mvPki, QStringList{"-tls1_2", "-cipher", cCipher});
        QVERIFY(server->port());
        Client client(server->port(), mvPki.file("ca.pem"));
        client.channel->open();
        QTRY_VERIFY_WITH_TIMEOUT(client.connected(), 10000);
        QCOMPARE(client.channel->writeData("CLOSE\n", 6), 6);
        // A close that the peer announces within TLS ends with code 6, while the damaged record in
        // the test above ends with code 1.
        QTRY_COMPARE_WITH_TIMEOUT(client.listener.ends(),
                                  QStringList{"disconnected:TLS connection failed. Error code 6."}, 10000);
        // The peer's TCP close that follows is not a second end.
        server.reset();
        QTRY_COMPARE_WITH_TIMEOUT(client.closed.size(), 1, 10000);
        QTest::qWait(20);
        QCOMPARE(client.listener.ends().size(), 1);
    }
};

// Provides a QCoreApplication without a GUI; the sockets, processes and QTRY waits need its event
// loop.
QTEST_GUILESS_MAIN(TestTls)
#include "tst_Tls.moc"
