/*
 * Exercises the client side of the data plane stream over in-memory channels and a fake clock. A
 * scripted peer queues frames, the test delivers them to the stream, and the listener's event
 * strings, the log, the written bytes and the cipher counters are compared with fixed
 * expectations. Time moves only when a test advances the platform, which is what fires the alive,
 * watchdog and statistics timers. A frame is a four-byte big-endian length, a two-byte type and
 * the payload, plus a 16-byte tag once a nonce message has turned encryption on. The length counts
 * everything after itself, and many sizes below follow from that.
 */
#include "DataPlaneFixture.h"

#include <QTest>

using namespace dataplanetest;

using PeerScript = std::function<void(DataPlanePeer &)>;
// Lets QTest keep the function object in a data column, which stores its values as QVariant. The
// macro specialises a Qt template, so it has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(PeerScript)

namespace {
const int Warn = unifiedprotocol::Platform::Warn;

// Starts all four counters at zero, for rows in which their values do not matter.
void nonce(DataPlanePeer &p)
{
    p.sendNonce(0, 0, 0, 0);
}

// Drives the client stream through connections of its own for the counter-reuse checks.
struct Connections
{
    // Must stay the first member: the constructor reads the first peer and channel out of it, and
    // members are initialised in the order of their declaration.
    Fixture f;
    std::vector<std::unique_ptr<MemoryChannel>> peerEnds;
    // Each peer keeps a raw pointer to its channel end. Declared after peerEnds, the peers are
    // destroyed before the channels they point to.
    std::vector<std::unique_ptr<DataPlanePeer>> peers;
    DataPlanePeer *peer;
    MemoryChannel *clientEnd;

    Connections() : peer(f.peer.get()), clientEnd(f.clientEnd) {}
    // A new connection: the stream drops the current one.
    void reconnect()
    {
        // The peer's end is owned here and the client's end is handed to the stream, so clientEnd
        // is only a borrowed pointer. Both copies of it have to be renewed, because the previous
        // channel is no longer the stream's. Earlier peers and their ends are kept until the end
        // of the test.
        auto pair = MemoryChannel::createPair();
        peerEnds.emplace_back(pair.second);
        f.stream->setChannel(pair.first);
        f.clientEnd = clientEnd = pair.first;
        peers.push_back(std::make_unique<DataPlanePeer>(pair.second, encryptionKey(), authenticationKey()));
        peer = peers.back().get();
    }
    void nonce(uint64_t sc, uint64_t rc, uint64_t sa, uint64_t ra)
    {
        peer->sendNonce(sc, rc, sa, ra);
        // Delivered at once so that the stream has its counters before traffic() sends. Otherwise
        // its first messages would still go out in plain form.
        clientEnd->deliver();
    }
    // Messages each way.
    void traffic(int messages)
    {
        // The stream's own messages are written inside the loop, while the peer's wait for the
        // single delivery after it. A call with 3 thus moves the send counters by three first and
        // then the receive counters by three.
        for (int i = 0; i < messages; ++i) {
            peer->send(50, videoPayload(uint32_t(i), "in"));
            VideoMessageHeader header;
            const unsigned char out[] = "out";
            f.stream->sendVideoMessage(header, out, 3);
        }
        clientEnd->deliver();
    }
    int warnings() const
    {
        int count = 0;
        // The comparison adds 0 or 1 for each line. The whole log since the start is searched, so
        // the count runs across all connections of one script.
        for (const auto &line : f.platform.logLines())
            count += line.level == unifiedprotocol::Platform::Warn &&
                     line.text.find("nonces are used twice") != std::string::npos;
        return count;
    }
    int videosReceived() const { return int(f.listener.events.filter("video:").size()); }
};
using ConnectionScript = std::function<void(Connections &)>;
} // namespace
Q_DECLARE_METATYPE(ConnectionScript)

class TestDataPlaneStream : public QObject
{
    Q_OBJECT
private slots:
    void receiving_data()
    {
        QTest::addColumn<PeerScript>("script");
        QTest::addColumn<int>("chunk");
        QTest::addColumn<bool>("keys");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("log"); // expected in the log, when not empty
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<int>("level"); // of the expected log line, when not -1

        const QStringList down = shutdownEvents();
        // The values must be streamed in the order of the columns above, which differs from the
        // order of the parameters. The defaults describe the usual row: all bytes in one delivery,
        // keys set, any log level.
        auto row = [](const char *name, PeerScript script, const QStringList &events, const QString &log,
                      bool encrypted, int chunk = INT_MAX, bool keys = true, int level = -1) {
            QTest::newRow(name) << script << chunk << keys << events << log << encrypted << level;
        };

        // The largest length still taken, 2 to the power of 20. It covers 2 type bytes and 1048574
        // payload bytes, and after the 22-byte data header 1048552 bytes reach the listener.
        row(
            "length field 1048576 accepted",
            [](DataPlanePeer &p) {
                p.sendRaw(bigEndian(1048576, 4) + bigEndian(100, 2) + std::string(1048574, 'd'));
            },
            {"data:1048552"}, "", false);
        // Only two bytes follow the length, so the stream has to refuse on the length field alone
        // instead of waiting for the rest.
        row(
            "length field 1048577 shuts down",
            [](DataPlanePeer &p) { p.sendRaw(bigEndian(1048577, 4) + "xx"); }, down,
            "[DataPacketStream::onReadyRead] Message too big 1048577 for buffer.", false);
        // The log must show 4294967295. A length read as a signed number would be -1 and slip
        // under the upper limit.
        row(
            "length field 0xffffffff shuts down",
            [](DataPlanePeer &p) { p.sendRaw(bigEndian(0xffffffffu, 4) + "xx"); }, down,
            "[DataPacketStream::onReadyRead] Message too big 4294967295 for buffer.", false);
        // The smallest encrypted message is a type and a tag, 2 + 16 = 18 bytes. The unknown type
        // is only logged and the connection stays up.
        row(
            "encrypted length 18 dispatched",
            [](DataPlanePeer &p) {
                nonce(p);
                p.send(7, "");
            },
            {"connected"}, "[DataPacketStream::processIncomingPacket] Unhandled message type 7.", true);
        // One byte short of type and tag. Encryption still reads as enabled afterwards, so
        // shutting down does not reset that flag.
        row(
            "encrypted length 17 shuts down",
            [](DataPlanePeer &p) {
                nonce(p);
                p.sendRaw(bigEndian(17, 4) + std::string(17, 'e'));
            },
            QStringList{"connected"} + down,
            "[DataPacketStream::onReadyRead] Too few bytes for encrypted message. Shutting down connection.",
            true);
        // A plain message needs at least its two type bytes, so lengths 0 and 1 are refused before
        // any type is looked at.
        row(
            "plain length 0 shuts down", [](DataPlanePeer &p) { p.sendRaw(bigEndian(0, 4) + "z"); }, down,
            "Message of 0 bytes has no type", false);
        row(
            "plain length 1 shuts down", [](DataPlanePeer &p) { p.sendRaw(bigEndian(1, 4) + "z"); }, down,
            "Message of 1 bytes has no type", false);
        // A body shorter than its header, here 19 of 20 bytes, costs only that message. The frame
        // boundaries are still known, so no disconnect is expected, unlike with a bad length.
        row(
            "19-byte video message dropped", [](DataPlanePeer &p) { p.send(50, std::string(19, 'v')); }, {},
            "[DataPacketStream::handleVideoMessage] Message of 19 bytes is shorter than its header", false);
        row(
            "19-byte acknowledgement dropped", [](DataPlanePeer &p) { p.send(51, std::string(19, 'a')); }, {},
            "[DataPacketStream::handleVideoAck] Message of 19 bytes", false);
        row(
            "21-byte data message dropped", [](DataPlanePeer &p) { p.send(100, std::string(21, 'd')); }, {},
            "[DataPacketStream::handleDataMessage] Message of 21 bytes", false);
        // The 31 bytes of this frame (4 + 2 + 20 + 5) come in 31 deliveries. The stream has to
        // keep partial input, the length field included, and report the video once.
        row(
            "byte by byte", [](DataPlanePeer &p) { p.send(50, videoPayload(1, "frame")); }, {"video:5"}, "",
            false, 1);
        row(
            "encrypted byte by byte",
            [](DataPlanePeer &p) {
                nonce(p);
                p.send(50, videoPayload(1, "frame"));
            },
            {"connected", "video:5"}, "", true, 1);
        // One delivery must be worked off down to its last frame. The acknowledgement shows the
        // last of its five values, 77, and the closing alive message of type 5 gives no event.
        row(
            "several frames in one arrival",
            [](DataPlanePeer &p) {
                p.send(50, videoPayload(1, "abc"));
                p.send(51, std::string(16, '\0') + bigEndian(77, 4));
                p.send(100, std::string(22, '\0') + "xy");
                p.send(5, "");
            },
            {"video:3", "ack:77", "data:2"}, "", false);
        // A proper nonce message has 33 bytes: one status byte and four 8-byte counters. This row
        // and the next miss that by one on either side, with a status byte of 1, so that only the
        // size can be the reason for the refusal.
        row(
            "nonce of 32 bytes",
            [](DataPlanePeer &p) { p.sendNoncePayload(std::string(1, '\1') + std::string(31, '\0')); }, down,
            "[DataPacketStreamClientSide::handleNonce] Malformed nonce message of 32 bytes.", false, INT_MAX,
            true, Warn);
        row(
            "nonce of 34 bytes",
            [](DataPlanePeer &p) { p.sendNoncePayload(std::string(1, '\1') + std::string(33, '\0')); }, down,
            "[DataPacketStreamClientSide::handleNonce] Malformed nonce message of 34 bytes.", false, INT_MAX,
            true, Warn);
        // The fifth argument replaces the status byte by 0, which the stream takes as a refusal
        // although the size is right.
        row(
            "nonce refused", [](DataPlanePeer &p) { p.sendNonce(0, 0, 0, 0, 0); }, down,
            "[DataPacketStreamClientSide::handleNonce] The Base Unit refused the stream.", false, INT_MAX,
            true, Warn);
        row("nonce while a key is missing", nonce, down,
            "[DataPacketStreamClientSide::processIncomingPacket] Media keys are not set.", false, INT_MAX,
            false);
        // A nonce on a running connection replaces the counters and reports "connected" again. The
        // video can be verified only if both sides have moved on to the second set.
        row(
            "second nonce restarts",
            [](DataPlanePeer &p) {
                p.sendNonce(5, 6, 7, 8);
                p.sendNonce(100, 200, 300, 400);
                p.send(50, videoPayload(2, "x"));
            },
            {"connected", "connected", "video:1"}, "", true);
        row(
            "flipped byte",
            [](DataPlanePeer &p) {
                nonce(p);
                p.corruptNextFrame(8);
                p.send(50, videoPayload(1, "abcd"));
            },
            QStringList{"connected"} + down,
            "[DataPacketStream::onReadyRead] VMAC failure. MT=50. Shutting down connection.", true);
    }

    void receiving()
    {
        QFETCH(PeerScript, script);
        QFETCH(int, chunk);
        QFETCH(bool, keys);
        QFETCH(QStringList, events);
        QFETCH(QString, log);
        QFETCH(bool, encrypted);
        QFETCH(int, level);

        Fixture f(keys);
        // The script runs to its end before the client sees a byte, so the peer switches to
        // encryption on its own and does not wait for an answer.
        script(*f.peer);
        f.toClient(chunk);
        QCOMPARE(f.listener.events, events);
        if (!log.isEmpty())
            QVERIFY2(f.platform.logContains(log.toStdString(), level), qPrintable(log));
        QCOMPARE(f.stream->isEncryptionEnabled(), encrypted);
    }

    // The tag is checked before anything is decrypted. A bad frame therefore uses up one
    // authenticator counter, 40 to 41, while the receive cipher stays at 20 and no payload gets
    // out.
    void tagFailureAdvancesAuthenticatorOnly()
    {
        Fixture f;
        f.peer->sendNonce(10, 20, 30, 40);
        f.peer->corruptNextFrame(30);
        f.peer->send(50, videoPayload(1, "abcd"));
        f.toClient();
        // Index 1 is the receiving direction and index 0 the sending one. The nonce arguments run
        // send cipher, receive cipher, send authenticator, receive authenticator.
        QCOMPARE(f.factory.ciphers[1]->getNonce(), uint64_t(20));
        QCOMPARE(f.factory.authenticators[1]->getNonce(), uint64_t(41));
        QVERIFY(f.listener.payloads.empty());
    }

    void aliveMessagesAdvanceBothSendCounters()
    {
        Fixture f;
        f.peer->sendNonce(10, 20, 30, 40);
        f.toClient();
        const size_t before = f.clientEnd->written().size();
        f.platform.advance(1000);
        // One alive message without payload: 4 length, 2 type and 16 tag bytes.
        QCOMPARE(f.clientEnd->written().size() - before, size_t(22));
        QCOMPARE(f.factory.ciphers[0]->getNonce(), uint64_t(11));
        QCOMPARE(f.factory.authenticators[0]->getNonce(), uint64_t(31));
        f.toPeer();
        QCOMPARE(f.peer->failure(), std::string());
        QCOMPARE(f.peer->frames().size(), size_t(1));
        QCOMPARE(f.peer->frames()[0].type, uint16_t(5));
        QVERIFY(f.peer->frames()[0].payload.empty());
    }

    // The peer answers after each advance, so the report at ten seconds has seen nine of its alive
    // messages: 2 * 47 + 9 * 22 = 292 bytes. The tenth falls into the next period, which counts 10
    // * 22 = 220. These messages also keep the watchdog quiet.
    void statisticsCountEveryTenSeconds()
    {
        Fixture f;
        f.peer->send(50, videoPayload(1, "plain"));
        f.peer->sendNonce(0, 0, 0, 0);
        f.peer->send(50, videoPayload(2, "crypt"));
        f.toClient();
        for (int second = 0; second < 20; ++second) {
            f.platform.advance(1000);
            f.peer->send(5, "");
            f.toClient();
        }
        // Sent: one alive a second (22 bytes). Received: the plain and the encrypted video message
        // (25 + 22 bytes each, the nonce not counted) and the peer's alive messages so far.
        QCOMPARE(f.listener.events,
                 (QStringList{"video:5", "connected", "video:5", "statistics:10000:10,10,220,292,0,2,0,0",
                              "statistics:10000:10,10,220,220,0,0,0,0"}));
    }

    void oversizedSendsWriteNothing()
    {
        Fixture f;
        f.peer->sendNonce(0, 0, 0, 0);
        f.toClient();
        const size_t before = f.clientEnd->written().size();
        // The limit is 2 to the power of 20 less the 22 bytes of length, type and tag. The headers
        // count towards it: 1048534 + 20 for video and 1048532 + 22 for data both make 1048554.
        const std::string largest(1048554, 'p');
        const auto *bytes = reinterpret_cast<const unsigned char *>(largest.data());
        VideoMessageHeader header;
        DataMessageHeader dataHeader;

        // This call names one byte more than the buffer holds, so the size has to be refused
        // before the bytes are read.
        QVERIFY(!f.stream->sendData(bytes, 1048555));
        QVERIFY(!f.stream->sendVideoMessage(header, bytes, 1048535));
        QVERIFY(!f.stream->sendDataMessage(dataHeader, bytes, 1048533));
        QCOMPARE(f.clientEnd->written().size(), before);
        QVERIFY(f.platform.logContains("exceeds the limit of 1048554 bytes", 3));

        QVERIFY(f.stream->sendData(bytes, 1048554));
        QVERIFY(f.stream->sendVideoMessage(header, bytes, 1048534));
        QVERIFY(f.stream->sendDataMessage(dataHeader, bytes, 1048532));
        f.toPeer();
        QCOMPARE(f.peer->failure(), std::string());
        QCOMPARE(f.peer->frames().size(), size_t(3));
        QCOMPARE(f.peer->frames()[1].payload.size(), size_t(1048554));
    }

    void sendingWithoutChannelFails()
    {
        FakePlatform platform;
        DataPacketStreamClientSide stream(&platform, nullptr);
        QVERIFY(!stream.sendVideoAck(VideoAckMessage()));
        QVERIFY(platform.logContains("[DataPacketStream::writeMessage] No connection available.", 3));
    }

    void plainSendsTwoWrites()
    {
        Fixture f;
        VideoAckMessage ack;
        ack.values[0] = 0x01020304;
        QVERIFY(f.stream->sendVideoAck(ack));
        // The length 0x16 is 22, 2 type bytes and five 4-byte values. Type 51 is 0x33, and the
        // four values left at zero give the 32 zero digits.
        QCOMPARE(QByteArray::fromStdString(f.clientEnd->written()).toHex(),
                 QByteArray("00000016003301020304") + QByteArray(32, '0'));
    }

    void silentPeerIsCutOff_data()
    {
        QTest::addColumn<bool>("sendsNonce");
        QTest::addColumn<int>("earliest");
        QTest::addColumn<int>("latest");
        QTest::newRow("after the nonce") << true << 4000 << 8000;
        QTest::newRow("never sends its nonce") << false << 4000 << 6000;
    }

    void silentPeerIsCutOff()
    {
        QFETCH(bool, sendsNonce);
        QFETCH(int, earliest);
        QFETCH(int, latest);
        Fixture f;
        // Shifts the peer's last bytes off the whole seconds, so that the measured silence does
        // not depend on both starting on the same tick.
        f.platform.advance(300);
        if (sendsNonce)
            f.peer->sendNonce(0, 0, 0, 0);
        f.peer->send(5, "");
        f.toClient();
        const int64_t lastBytes = f.platform.getElapsedTimeMs();
        // The cap ends the loop for a stream that never gives up. The silence is then far above
        // the latest value and the check below fails.
        while (!f.listener.events.contains("disconnected:shutdown") && f.platform.getElapsedTimeMs() < 20000)
            f.platform.advance(100);
        const int64_t silence = f.platform.getElapsedTimeMs() - lastBytes;
        QVERIFY2(silence > earliest && silence <= latest, qPrintable(QString::number(silence)));
        QVERIFY(f.platform.logContains("Connection broken due to lack of alive messages"));
    }

    void talkingPeerStaysConnected()
    {
        Fixture f;
        f.peer->sendNonce(0, 0, 0, 0);
        // Thirty seconds of talk, well beyond the 8 seconds after which a silent peer is cut off
        // at the latest.
        for (int i = 0; i < 30; ++i) {
            f.peer->send(5, "");
            f.toClient();
            f.platform.advance(1000);
        }
        QCOMPARE(f.listener.events.first(), QStringLiteral("connected"));
        QCOMPARE(f.listener.events.filter("disconnected"), QStringList());
    }

    // The owner drops or replaces the channel while hearing of its end, inside the channel's own call.
    void listenerReplacesChannelWhenDisconnected_data()
    {
        QTest::addColumn<int>("cause"); // 0 peer closes, 1 bad tag, 2 watchdog
        QTest::addColumn<bool>("replace");
        QTest::newRow("peer closes, close") << 0 << false;
        QTest::newRow("peer closes, replace") << 0 << true;
        QTest::newRow("bad tag, close") << 1 << false;
        QTest::newRow("bad tag, replace") << 1 << true;
        QTest::newRow("watchdog, close") << 2 << false;
        QTest::newRow("watchdog, replace") << 2 << true;
    }

    void listenerReplacesChannelWhenDisconnected()
    {
        QFETCH(int, cause);
        QFETCH(bool, replace);
        Fixture f;
        auto next = MemoryChannel::createPair();
        std::unique_ptr<MemoryChannel> nextPeerEnd(next.second);
        bool replaced = false;
        f.listener.onDisconnected = [&](const std::string &) {
            if (replaced)
                return;
            // Set before the call, because changing the channel may report a disconnect again from
            // inside. Without the guard the same channel could be handed to the stream twice.
            replaced = true;
            if (replace)
                f.stream->setChannel(next.first);
            else
                f.stream->closeChannel();
        };
        f.peer->sendNonce(0, 0, 0, 0);
        f.toClient();
        if (cause == 0) {
            f.clientEnd->closeFromPeer();
        } else if (cause == 1) {
            f.peer->corruptNextFrame(6);
            f.peer->send(5, "");
            f.clientEnd->deliver();
        } else {
            // Longer than the 8000 ms that silentPeerIsCutOff allows, so the watchdog must have
            // fired.
            f.platform.advance(9000);
        }
        QVERIFY(replaced);
        f.clientEnd = nullptr;
        if (!replace) {
            // The stream never received this end, so the test still owns it. In the replacing rows
            // setChannel has passed it on.
            delete next.first;
            f.platform.advance(10000);
            QCOMPARE(f.platform.activeTimerCount(), 1); // statistics only
            return;
        }
        // The new channel works from the start: plain, then encrypted after its own nonce.
        DataPlanePeer secondPeer(nextPeerEnd.get(), encryptionKey(), authenticationKey());
        secondPeer.sendNonce(7, 7, 7, 7);
        secondPeer.send(50, videoPayload(9, "again"));
        next.first->deliver();
        // Looks only at what followed the latest "connected". The list is searched for whole
        // entries, so the "disconnected" events do not match.
        QCOMPARE(f.listener.events.mid(f.listener.events.lastIndexOf("connected")),
                 (QStringList{"connected", "video:5"}));
    }

    // The Base Unit picks every counter; counters used twice under one key are logged once per
    // connection, and the stream keeps working.
    void reusedCountersWarnOncePerConnection_data()
    {
        QTest::addColumn<ConnectionScript>("script");
        QTest::addColumn<int>("warnings");
        // Starting points this far apart keep the ranges of a few messages from ever touching, so
        // an overlap comes only from a row that builds one.
        const uint64_t G = uint64_t(1) << 40;
        QTest::newRow("fresh counters on a new channel") << ConnectionScript([=](Connections &c) {
            c.nonce(1 * G, 2 * G, 3 * G, 4 * G);
            c.traffic(3);
            c.reconnect();
            c.nonce(5 * G, 6 * G, 7 * G, 8 * G);
            c.traffic(3);
        }) << 0;
        // The first connection is clean, and the second and third each repeat its counters. The
        // third has no traffic, so the warning has to come with the nonce itself.
        QTest::newRow("the same counters on a new channel") << ConnectionScript([=](Connections &c) {
            c.nonce(1 * G, 2 * G, 3 * G, 4 * G);
            c.traffic(3);
            c.reconnect();
            c.nonce(1 * G, 2 * G, 3 * G, 4 * G);
            c.traffic(3);
            c.reconnect();
            c.nonce(1 * G, 2 * G, 3 * G, 4 * G);
        }) << 2;
        // Five messages take the send authenticator from 3G to 3G + 5, so a restart at 3G + 2
        // lands on used values. The third nonce repeats counters as well, but on the same
        // connection it adds no second warning.
        QTest::newRow("a second nonce into a used range") << ConnectionScript([=](Connections &c) {
            c.nonce(1 * G, 2 * G, 3 * G, 4 * G);
            c.traffic(5);
            c.nonce(5 * G, 6 * G, 3 * G + 2, 8 * G);
            c.traffic(2);
            c.nonce(1 * G + 1, 2 * G, 3 * G, 4 * G);
        }) << 1;
        // Both directions use one cipher key, so equal starting points already mean the same
        // counter twice.
        QTest::newRow("send start equals receive start") << ConnectionScript([=](Connections &c) {
            c.nonce(7, 7, 3 * G, 4 * G);
            c.traffic(2);
        }) << 1;
        // Two messages take the send counter from 10 to 12, still below the first receive counter
        // 14. Two more bring it to 14, so the overlap has to be noticed while sending and not only
        // when a nonce arrives.
        QTest::newRow("send counters run into the receive range") << ConnectionScript([=](Connections &c) {
            c.nonce(10, 14, 3 * G, 4 * G);
            c.traffic(2);
            QCOMPARE(c.warnings(), 0);
            c.traffic(2);
        }) << 1;
        QTest::newRow("new keys start an empty record") << ConnectionScript([=](Connections &c) {
            c.nonce(1 * G, 2 * G, 3 * G, 4 * G);
            c.traffic(3);
            c.f.stream->setKeys(base64(encryptionKey()), base64(authenticationKey()));
            c.reconnect();
            c.nonce(1 * G + 1, 2 * G, 3 * G, 4 * G);
            QCOMPARE(c.warnings(), 1); // the same keys again keep the record
            // The record belongs to a pair of keys. Under the new pair the first counters count as
            // unused, and the total stays at 1.
            c.f.stream->setKeys(base64(std::string(32, 'k')), base64(std::string(16, 'v')));
            c.peers.clear();
            c.peer = nullptr;
            // Done by hand because reconnect() would build a peer with the fixture's keys, which
            // could not talk to a stream that has the new ones.
            auto pair = MemoryChannel::createPair();
            c.peerEnds.emplace_back(pair.second);
            c.f.stream->setChannel(pair.first);
            c.clientEnd = pair.first;
            c.peers.push_back(
                std::make_unique<DataPlanePeer>(pair.second, std::string(32, 'k'), std::string(16, 'v')));
            c.peer = c.peers.back().get();
            c.nonce(1 * G, 2 * G, 3 * G, 4 * G);
            c.traffic(2);
        }) << 1;
    }

    void reusedCountersWarnOncePerConnection()
    {
        QFETCH(ConnectionScript, script);
        QFETCH(int, warnings);
        Connections c;
        script(c);
        QCOMPARE(c.warnings(), warnings);
        // Frames still flow on the last connection.
        const int before = c.videosReceived();
        c.traffic(1);
        QCOMPARE(c.videosReceived(), before + 1);
        QVERIFY(c.peer->failure().empty());
    }
};

// No application object is created, so there is no event loop to rely on. The tests deliver data
// and advance time themselves.
QTEST_APPLESS_MAIN(TestDataPlaneStream)
#include "tst_DataPlaneStream.moc"
