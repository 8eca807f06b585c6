/*
 * Exercises the UDP connection over the loopback interface with a Python peer that is told by text
 * commands to receive or send a datagram and answers with what it saw. The tests cover reading
 * with buffers that are too small, a local port that is already taken, repeated closing and a
 * datagram too large to send. Signals are watched with spies and failures are also looked up in
 * the captured log.
 */
#include "CapturingLogSink.h"
#include "ICLoggerModel.h"
#include "PythonPeer.h"
#include "TVKNetworkConnectionClient.h"
#include "TVKUDPNetworkConnection.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <memory>

namespace {

// Binding to port 0 lets the system choose a port. The probe socket closes on return, which frees
// the number for the caller to bind.
quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
    return probe.localPort();
}

} // namespace

class TestUdp : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ICLoggerModel::mpGetInstance()->mpRemoveObserver(nullptr); }

    void roundTripAndOversizedReads()
    {
        PythonPeer peer;
        QVERIFY(peer.start({"udp"}));
        // The local port has to be known in advance: the peer reports it as the sender's port and
        // needs it as the target of its own datagram.
        const quint16 local = freeUdpPort();
        TVKNetworkConnectionClient client;
        std::unique_ptr<TVKAbstractUDPConnection> udp(
            client.mpAddUDPConnection(QStringLiteral("127.0.0.1"), peer.port(), local, 0));
        QSignalSpy opened(udp.get(), &TVKAbstractUDPConnection::sgSocketOpen);
        QSignalSpy available(udp.get(), &TVKAbstractUDPConnection::sgDatagramAvailable);

        char buffer[2000];
        // Starts at -1 so that the 0 expected below proves that the failed read wrote to it.
        qint64 length = -1;
        QVERIFY(!udp->mpReadDatagram(buffer, sizeof buffer, &length));
        QCOMPARE(length, qint64(0));
        QVERIFY(!udp->mpSendDatagram("x", 1));

        QVERIFY(udp->mpOpen());
        QCOMPARE(opened.size(), 1);
        QVERIFY(udp->mpSendDatagram("ping", 4));
        // The peer reports the payload in hex, and 70696e67 is "ping".
        QCOMPARE(peer.command(QStringLiteral("recv")),
                 QStringLiteral("DATA %1 %2").arg("70696e67").arg(local));

        const QByteArray big(1500, 'd');
        QCOMPARE(peer.command(QStringLiteral("send %1 %2").arg(QString::fromLatin1(big.toHex())).arg(local)),
                 QStringLiteral("OK"));
        QTRY_COMPARE(available.size(), 1);
        QCOMPARE(available[0][0].value<TVKAbstractUDPConnection *>(), udp.get());
        // A buffer that is too small makes the read fail, yet length tells the size needed and the
        // datagram stays queued. So 1000 and 1499 bytes both fail with length 1500, and the read
        // with 2000 still gets the data.
        QVERIFY(!udp->mpReadDatagram(buffer, 1000, &length));
        QCOMPARE(length, qint64(1500));
        QVERIFY(!udp->mpReadDatagram(buffer, 1499, &length));
        QCOMPARE(length, qint64(1500));
        QVERIFY(udp->mpReadDatagram(buffer, 2000, &length));
        QCOMPARE(QByteArray(buffer, int(length)), big);
        // With the queue empty the read fails with length 0, which tells this case from a buffer
        // that is too small.
        QVERIFY(!udp->mpReadDatagram(buffer, 2000, &length));
        QCOMPARE(length, qint64(0));
    }

    void portHeldExclusivelyCannotBeBound()
    {
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        PythonPeer peer;
        QVERIFY(peer.start({"udp"}));
        // The peer already holds this local port, so the bind in mpOpen() must fail. Remote port 1
        // plays no part, as nothing is sent.
        TVKUDPNetworkConnection udp(QStringLiteral("127.0.0.1"), 1, peer.port());
        QSignalSpy errors(&udp, &TVKAbstractUDPConnection::sgError);
        QSignalSpy opened(&udp, &TVKAbstractUDPConnection::sgSocketOpen);
        QVERIFY(!udp.mpOpen());
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0][0].toString(), QStringLiteral("Can't bind UDP connection!"));
        QVERIFY(opened.isEmpty());
        QVERIFY(sink->contains(QString::number(peer.port())));
    }

    // Closing succeeds in any state, but the signal belongs to a real change from open to closed:
    // three calls to mpClose() around one mpOpen() give one signal.
    void closesOnce()
    {
        TVKUDPNetworkConnection udp(QStringLiteral("127.0.0.1"), 9, 0);
        QSignalSpy closed(&udp, &TVKAbstractUDPConnection::sgSocketClosed);
        QVERIFY(udp.mpClose());
        QCOMPARE(closed.size(), 0);
        QVERIFY(udp.mpOpen());
        QVERIFY(udp.mpClose());
        QVERIFY(udp.mpClose());
        QCOMPARE(closed.size(), 1);
    }

    void oversizedSendGivesUpWithinBound()
    {
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        TVKUDPNetworkConnection udp(QStringLiteral("127.0.0.1"), 9, 0);
        QVERIFY(udp.mpOpen());
        // UDP over IPv4 carries at most 65507 bytes of payload, so 70000 bytes cannot be sent
        // however often it is tried.
        const QByteArray huge(70000, 'h');
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!udp.mpSendDatagram(huge.constData(), huge.size()));
        QVERIFY(clock.elapsed() < 10000); // the retries stop after a second; this guards a hang
        QVERIFY(sink->contains(QStringLiteral("70000")));
    }
};

QTEST_GUILESS_MAIN(TestUdp)
#include "tst_Udp.moc"
