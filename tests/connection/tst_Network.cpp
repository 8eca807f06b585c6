#include "CapturingLogSink.h"
#include "PythonPeer.h"
#include "RefusingPort.h"
#include "TVKConnection.h"
#include "TVKConnectionDelegate.h"
#include "TVKNetworkConnection.h"
#include "TVKNetworkConnectionClient.h"
#include "TVKPrefixedConnectionClient.h"
#include "TVKUDPNetworkConnection.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>

namespace {

struct Block
{
    QByteArray bytes;
    quint8 type;
};

// Keeps what a TVKConnection reports, in order, so that tests can wait for a count and then look
// at the contents.
struct RecordingDelegate : TVKConnectionDelegate
{
    QList<Block> blocks;
    QStringList errors;
    int connected = 0;
    int disconnected = 0;
    void mpHandleConnected(TVKConnection *) override { ++connected; }
    void mpHandleDisconnected(TVKConnection *) override { ++disconnected; }
    void mpHandleError(TVKConnection *, const QString &error) override { errors << error; }
    void mpHandleDataBlockReceived(TVKConnection *, QByteArray &block, quint8 type) override
    {
        // The block comes as a changeable reference, so a copy is stored; later changes to the
        // caller's array do not reach it.
        blocks << Block{block, type};
    }
};

// Builds the expected wire form: four length bytes, high byte first, one type byte, then the
// payload. The length leaves out the header, so "from peer" with type 6 starts with 00 00 00 09
// 06.
QByteArray typedBlock(const QByteArray &payload, quint8 type)
{
    const quint32 n = quint32(payload.size());
    const char header[5] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n), char(type)};
    return QByteArray(header, 5) + payload;
}

// The argument lists of a client's mpAddConnection calls, and null as its answer.
struct RecordingClient : TVKConnectionClient
{
    QList<QStringList> calls;
    QList<QVariantList> udpCalls;
    TVKAbstractConnection *mpAddConnection(const QString &descriptor, const QString &address) override
    {
        calls << QStringList{descriptor, address};
        return nullptr;
    }
    TVKAbstractUDPConnection *mpAddUDPConnection(const QString &host, quint16 remote, quint16 local,
                                                 int option) override
    {
        udpCalls << QVariantList{host, remote, local, option};
        return nullptr;
    }
};

} // namespace

class TestNetwork : public QObject
{
    Q_OBJECT
private slots:
    void parsesAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        // Without a port in the address, 9876 is used.
        QTest::newRow("host only") << "192.168.2.1" << true << "192.168.2.1" << 9876;
        QTest::newRow("with port") << "192.168.2.1:9877" << true << "192.168.2.1" << 9877;
        // A port that is no number, or does not fit 16 bits as 70000 below, becomes 0. The
        // connection object is still made, so a valid result says nothing about a usable port.
        QTest::newRow("letters") << "192.168.2.1:ab" << true << "192.168.2.1" << 0;
        QTest::newRow("out of range") << "192.168.2.1:70000" << true << "192.168.2.1" << 0;
        QTest::newRow("placeholder") << "0.0.0.0:6542" << true << "0.0.0.0" << 6542;
        // The text before the first colon becomes the host and the 1 at the end the port, so an
        // IPv6 address is not kept whole.
        QTest::newRow("ipv6 is split") << "fe80::1" << true << "fe80" << 1;
        QTest::newRow("empty") << "" << false << "" << 0;
        // Without a host there is nothing to connect to, and the client answers null, as for the
        // empty address.
        QTest::newRow("colon") << ":" << false << "" << 0;
    }
    void parsesAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QFETCH(QString, host);
        QFETCH(int, port);
        TVKNetworkConnectionClient client;
        // The caller owns the returned connection, so the test wraps it at once.
        std::unique_ptr<TVKAbstractConnection> connection(client.mpAddConnection(QString(), address));
        QCOMPARE(connection != nullptr, valid);
        if (!valid)
            return;
        auto *network = qobject_cast<TVKNetworkConnection *>(connection.get());
        QVERIFY(network);
        QCOMPARE(network->mpGetHost(), host);
        QCOMPARE(int(network->mpGetPort()), port);
        QVERIFY(!network->mpIsConnected());
        // Before mpConnect() a write takes no bytes and returns 0; nothing is kept for later.
        QCOMPARE(network->mpWriteData("x", 1), qint64(0));
        QVERIFY(network->mpGetPeerAddress().isEmpty());
    }

    void announcesDescriptorBeforeConnected_data()
    {
        QTest::addColumn<QString>("descriptor");
        QTest::addColumn<QByteArray>("expected");
        // 000e is 14, the length of "coreconnection". The descriptor is framed like a message of
        // the message stream, while the payload follows raw.
        QTest::newRow("core") << "coreconnection"
                              << QByteArray::fromHex("000e") + "coreconnection" + "payload";
        // An empty descriptor is not announced at all, not even as a zero length, which a message
        // stream would report as an error.
        QTest::newRow("empty") << "" << QByteArray("payload");
    }
    void announcesDescriptorBeforeConnected()
    {
        QFETCH(QString, descriptor);
        QFETCH(QByteArray, expected);
        PythonPeer peer;
        QVERIFY(peer.start({"tcp"}));
        TVKNetworkConnection connection(QStringLiteral("127.0.0.1"), peer.port(), descriptor);
        // The first thing written after sgConnected must come after the descriptor.
        connect(&connection, &TVKAbstractConnection::sgConnected,
                [&] { connection.mpWriteData("payload", 7); });
        QSignalSpy connected(&connection, &TVKAbstractConnection::sgConnected);
        connection.mpConnect();
        QTRY_COMPARE(connected.size(), 1);
        QCOMPARE(PythonPeer::data(peer.command(QStringLiteral("recv %1").arg(expected.size()))), expected);
        // Nothing may follow the expected bytes, such as a second descriptor.
        QCOMPARE(PythonPeer::data(peer.command(QStringLiteral("drain 0.2"))), QByteArray());
    }

    void carriesTypedBlocksBothWays()
    {
        PythonPeer peer;
        QVERIFY(peer.start({"tcp"}));
        TVKNetworkConnection socket(QStringLiteral("127.0.0.1"), peer.port(), QString());
        RecordingDelegate delegate;
        TVKConnection connection(&socket, &delegate, QStringLiteral("data"), true);
        socket.mpConnect();
        QTRY_COMPARE(delegate.connected, 1);
        QCOMPARE(socket.mpGetPeerAddress(), QStringLiteral("127.0.0.1"));

        const QByteArray out(100000, 'o');
        QVERIFY(connection.mpSendDataBlock(&out, 2));
        // The 5 extra bytes are the block's header.
        QCOMPARE(PythonPeer::data(peer.command(QStringLiteral("recv %1").arg(out.size() + 5))),
                 typedBlock(out, 2));

        // A block whose bytes the peer sends in separate pieces.
        const QByteArray in = typedBlock("from peer", 6);
        // The cuts fall in awkward places: after three of the four length bytes, then after the
        // last length byte, the type and "fr". The block must be put together across all three
        // reads and delivered once.
        for (const QByteArray &piece : {in.left(3), in.mid(3, 4), in.mid(7)})
            QCOMPARE(peer.command(QStringLiteral("send ") + piece.toHex()), QStringLiteral("OK"));
        QTRY_COMPARE(delegate.blocks.size(), 1);
        QCOMPARE(delegate.blocks[0].bytes, QByteArray("from peer"));
        QCOMPARE(delegate.blocks[0].type, quint8(6));

        // The length 00500001 is 5242881, one byte more than 5 MiB. The header alone must raise
        // the error, without waiting for a payload, and no block may be delivered.
        QCOMPARE(peer.command(QStringLiteral("send 00500001ff")), QStringLiteral("OK"));
        QTRY_COMPARE(delegate.errors,
                     QStringList{"Size of data block is bigger than allowed. Size: 5242881."});
        QCOMPARE(delegate.blocks.size(), 1);
    }

    // Blocks the system takes only in pieces (a small send buffer, a peer not reading yet): sent at
    // once while nothing is queued, the rest queued behind, later blocks behind that; an empty block
    // is a header alone. The peer must see every header and payload in order.
    void sendsBlocksTheSystemTakesInPieces()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        TVKNetworkConnection socket(QStringLiteral("127.0.0.1"), server.serverPort(), QString());
        RecordingDelegate delegate;
        TVKConnection connection(&socket, &delegate, QStringLiteral("data"), true);
        socket.mpConnect();
        QTRY_COMPARE(delegate.connected, 1);
        QTRY_VERIFY(server.hasPendingConnections());
        // The peer lives in this process and is read only after the sending loop, so the data has
        // to pile up on the sending side.
        std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
        // A send buffer of 8192 bytes against blocks of 100000 and more makes the system take only
        // part of a write.
        socket.findChild<QTcpSocket *>()->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 8192);

        QByteArray expected;
        for (int i = 0; i < 6; ++i) {
            // Each block has its own letter and size, for example 115838 times 'c' for i = 2, and
            // block 3 is empty. Swapped blocks or wrong headers therefore show.
            QByteArray payload(i == 3 ? 0 : 100000 + i * 7919, char('a' + i));
            // Every 4093rd byte is overwritten with a running number. In a run of equal letters, a
            // piece sent twice or in the wrong place could otherwise go unnoticed.
            for (int at = 0; at < payload.size(); at += 4093)
                payload[at] = char(at / 4093);
            // The payload goes out of scope at the end of each round while part of it may still be
            // queued, so the connection must hold on to the bytes itself.
            QVERIFY(connection.mpSendDataBlock(&payload, quint8(i)));
            expected += typedBlock(payload, quint8(i));
        }
        QByteArray received;
        // The condition is evaluated repeatedly, and each time it appends only what has newly
        // arrived.
        QTRY_VERIFY_WITH_TIMEOUT((received += peer->readAll()).size() >= expected.size(), 10000);
        QCOMPARE(received.size(), expected.size());
        QVERIFY(received == expected);
    }

    void keepsAliveAndNoticesSilence()
    {
        PythonPeer peer;
        QVERIFY(peer.start({"tcp"}));
        TVKNetworkConnection socket(QStringLiteral("127.0.0.1"), peer.port(), QString());
        RecordingDelegate delegate;
        TVKConnection connection(&socket, &delegate, QStringLiteral("core"), false);
        socket.mpConnect();
        QTRY_COMPARE(delegate.connected, 1);
        peer.post(QStringLiteral("drain 3.5"));
        const QByteArray alive = PythonPeer::data(peer.answer());
        // Whatever arrives while idle must be zero bytes only.
        QCOMPARE(alive, QByteArray(alive.size(), '\0'));
        // A sign of life is four zero bytes, so 12 bytes count as three. Two to five are accepted
        // for the 3.5 seconds, which leaves room for timer delays.
        QVERIFY2(alive.size() / 4 >= 2 && alive.size() / 4 <= 5, qPrintable(QString::number(alive.size())));
        // The peer sent nothing for that long: the connection is reported lost.
        QTRY_VERIFY_WITH_TIMEOUT(delegate.disconnected >= 1, 5000);
    }

    // A descriptor the peer cannot be told must not leave it reading data as one.
    void anOversizeDescriptorFailsTheConnection()
    {
        PythonPeer peer;
        QVERIFY(peer.start({"tcp"}));
        // 70000 bytes do not fit the two-byte length in front of a descriptor, which ends at
        // 65535.
        TVKNetworkConnection connection(QStringLiteral("127.0.0.1"), peer.port(),
                                        QString(70000, QLatin1Char('d')));
        QSignalSpy connected(&connection, &TVKAbstractConnection::sgConnected);
        QSignalSpy errors(&connection, &TVKAbstractConnection::sgError);
        QSignalSpy disconnected(&connection, &TVKAbstractConnection::sgDisconnected);
        connection.mpConnect();
        QTRY_COMPARE(errors.size(), 1);
        // The owner must not hear sgConnected, since it would start writing at that point.
        QVERIFY(connected.isEmpty());
        QCOMPARE(connection.mpWriteData("payload", 7), qint64(0));
        // Closed at once, not only once the owner reacts: the peer reads the end of the stream, and the
        // error stays the one report.
        QVERIFY(!connection.mpIsConnected());
        QCOMPARE(peer.command(QStringLiteral("recv 1")), QStringLiteral("EOF"));
        QCOMPARE(errors.size(), 1);
        QVERIFY(disconnected.isEmpty());
    }

    // The descriptor carries the Base Unit's prefix: peer text, which must not end the log line of a
    // stream error nor forge another.
    void aStreamErrorKeepsTheDescriptorOnItsLogLine()
    {
        CapturingLogSink *log = CapturingLogSink::attach(0);
        // No connection is opened; the object only lends its descriptor to the log line.
        TVKNetworkConnection connection(QStringLiteral("127.0.0.1"), 1,
                                        QStringLiteral("P\nFORGED-LINE [error] x\r\n/coreconnection"));
        // Calls the slot by name, and the direct connection type runs it before this returns.
        QMetaObject::invokeMethod(&connection, "mpOnMessageStreamError", Qt::DirectConnection,
                                  Q_ARG(QString, QStringLiteral("Zero block encountered.")));
        // The doubled backslashes stand for a visible backslash and letter: line breaks in the
        // descriptor must appear escaped in the log, not as real ones.
        const QString shown = QStringLiteral(
            "[TVKNetworkConnection::mpOnMessageStreamError] Connection: P\\nFORGED-LINE [error] "
            "x\\r\\n/coreconnection, Error: <<Zero block encountered.>>.");
        QTRY_VERIFY(log->contains(shown));
        const QStringList messages = log->messages();
        log->detach();
        // Searches for a real line break before the forged text, in every captured message and not
        // just the expected one.
        for (const QString &m : messages)
            QVERIFY2(!m.contains(QLatin1String("\nFORGED-LINE")), qPrintable(m));
    }

    void reportsSocketErrors()
    {
        RefusingPort refusing;
        TVKNetworkConnection connection(QStringLiteral("127.0.0.1"), refusing.port(), QStringLiteral("core"));
        QSignalSpy connected(&connection, &TVKAbstractConnection::sgConnected);
        QSignalSpy errors(&connection, &TVKAbstractConnection::sgError);
        connection.mpConnect();
        QTRY_COMPARE(errors.size(), 1);
        // The error signal carries the name of the socket error as text, not a number or a
        // translated message.
        QCOMPARE(errors[0][0].toString(), QStringLiteral("ConnectionRefusedError"));
        QVERIFY(connected.isEmpty());
        QVERIFY(!connection.mpIsConnected());

        QCOMPARE(TVKNetworkConnection::mpSocketErrorText(QAbstractSocket::ProxyAuthenticationRequiredError),
                 QStringLiteral("ProxyAuthenticationRequiredError"));
        QCOMPARE(TVKNetworkConnection::mpSocketErrorText(QAbstractSocket::UnknownSocketError),
                 QStringLiteral("UnknownSocketError"));
        // An error without a text of its own gets the same answer as an unknown one.
        QCOMPARE(TVKNetworkConnection::mpSocketErrorText(QAbstractSocket::SslHandshakeFailedError),
                 QStringLiteral("UnknownSocketError"));
    }

    void reportsPeerClose()
    {
        PythonPeer peer;
        QVERIFY(peer.start({"tcp"}));
        TVKNetworkConnection connection(QStringLiteral("127.0.0.1"), peer.port(), QString());
        QSignalSpy connected(&connection, &TVKAbstractConnection::sgConnected);
        QSignalSpy disconnected(&connection, &TVKAbstractConnection::sgDisconnected);
        connection.mpConnect();
        QTRY_COMPARE(connected.size(), 1);
        QCOMPARE(peer.command(QStringLiteral("close")), QStringLiteral("OK"));
        // A close by the peer is reported as a disconnect, and from then on a write returns 0 as
        // it did before connecting.
        QTRY_COMPARE(disconnected.size(), 1);
        QVERIFY(!connection.mpIsConnected());
        QCOMPARE(connection.mpWriteData("x", 1), qint64(0));
    }

    void prefixesDescriptors()
    {
        RecordingClient wrapped;
        TVKPrefixedConnectionClient client(&wrapped);
        client.mpAddConnection(QStringLiteral("coreconnection"), QStringLiteral("1.2.3.4"));
        client.mpSetPrefix(QStringLiteral("12"));
        client.mpAddConnection(QStringLiteral("coreconnection"), QStringLiteral("0.0.0.0:9876"));
        client.mpAddConnection(QString(), QStringLiteral("h"));
        client.mpSetPrefix(QString());
        client.mpAddConnection(QString(), QStringLiteral("h"));
        // With the prefix "12" the descriptor becomes "12/coreconnection", and an empty one
        // becomes "12/". Without a prefix no slash is added, and clearing the prefix restores
        // that. Addresses pass through unchanged.
        QCOMPARE(wrapped.calls, (QList<QStringList>{{"coreconnection", "1.2.3.4"},
                                                    {"12/coreconnection", "0.0.0.0:9876"},
                                                    {"12/", "h"},
                                                    {"", "h"}}));
        client.mpAddUDPConnection(QStringLiteral("h"), 1, 2, 3);
        // Host, both ports and the option must reach the wrapped client in the same order; swapped
        // ports would show as 2 and 1.
        QCOMPARE(wrapped.udpCalls, (QList<QVariantList>{{"h", quint16(1), quint16(2), 3}}));
        // RecordingClient overrides neither this call nor mpSetName(). The first has to come back
        // null, the second only has to return.
        QVERIFY(!client.mpOpenAudioConnection());
        client.mpSetName(QStringLiteral("named"));
    }
};

QTEST_GUILESS_MAIN(TestNetwork)
#include "tst_Network.moc"
