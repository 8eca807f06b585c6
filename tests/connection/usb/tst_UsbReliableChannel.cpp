/*
 * Plays the peer of a single ChannelTCP and checks its numbering, acknowledgement and resend
 * rules. Through Link, a test writes to the output ring and pulls packets with next(), or feeds
 * packets in with receive() and looks at the input ring and at ack(). Sent bytes stay in the
 * output ring until the peer acknowledges them, which is what makes a resend possible. The fake
 * clock moves only when a test advances it, so timeouts are tested on their exact boundary. init
 * creates it before a test builds its Link, and the Link is gone before cleanup destroys it.
 */
#include "CapturingLogSink.h"
#include "ChannelTCP.h"
#include "FakeTransportClock.h"
#include "ICLoggerModel.h"

#include <QTest>
#include <memory>

namespace {

// One reliable channel (id 2) between the test and its buffers; each next() is a new report.
struct Link
{
    explicit Link(uint32_t inputCapacity = 65536)
        : in(inputCapacity, "in"), out(1 << 20, "out"), channel(2, &in, &out)
    {
    }

    // The default room of 18 is 8 header bytes + 10 payload bytes, so 50 written bytes leave as
    // five packets. size goes in as the room and comes back as the packet length. An empty result
    // means that no packet was given out.
    QByteArray next(uint16_t room = 18)
    {
        channel.clearSentMarks();
        char buffer[4096];
        uint16_t size = room;
        bool noSpace = false;
        if (!channel.getNextPacket(buffer, size, gfGetElapsedMilliseconds(), fresh, resent, noSpace))
            return QByteArray();
        return QByteArray(buffer, size);
    }
    // An id of 0 with no payload is a pure acknowledgement. Flag 1 asks for a resend after a loss;
    // flag 2 is the overflow reason.
    void receive(uint16_t id, const QByteArray &payload, uint16_t ack = 0, uint8_t flags = 0)
    {
        QByteArray p(8, 0);
        PacketHeader{2, uint16_t(payload.size()), id, ack, flags}.writeTo(p.data());
        p += payload;
        channel.processPacket(p.constData(), uint16_t(p.size()));
    }
    // The pure acknowledgement due now, or empty.
    QByteArray ack()
    {
        char buffer[8];
        uint16_t size = 8;
        return channel.composeAck(buffer, size) ? QByteArray(buffer, 8) : QByteArray();
    }
    // Reading also takes the bytes out of the ring, which fullInputAsksForOverflowResend uses to
    // make room.
    QByteArray received()
    {
        QByteArray bytes(int(in.getNumBytesForRead()), 0);
        in.read(bytes.data(), uint32_t(bytes.size()), true);
        return bytes;
    }

    // Both rings stand before channel because it is constructed with their addresses, and members
    // are built in the order of declaration.
    CBlockCircularBuffer in;
    CBlockCircularBuffer out;
    ChannelTCP channel;
    // Running totals over the calls of next(), headers included: two resent packets of 10 payload
    // bytes add 36 to resent.
    uint32_t fresh = 0, resent = 0;
};

QByteArray header(uint16_t length, uint16_t id, uint16_t ack, uint8_t flags)
{
    QByteArray h(8, 0);
    PacketHeader{2, length, id, ack, flags}.writeTo(h.data());
    return h;
}

PacketHeader headerOf(const QByteArray &packet)
{
    return PacketHeader::readFrom(packet.constData());
}

} // namespace

class TestUsbReliableChannel : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeTransportClock> mClock;
    CapturingLogSink *mSink = nullptr;

private slots:
    void init()
    {
        mClock = std::make_unique<FakeTransportClock>();
        mSink = CapturingLogSink::attach(0);
    }
    void cleanup()
    {
        ICLoggerModel::mpGetInstance()->mpRemoveObserver(nullptr);
        mClock.reset();
    }

    // An acknowledgement frees its own packet and those before it. Sending alone does not shrink
    // the ring.
    void acknowledgementsFreeCumulatively()
    {
        Link link;
        link.out.write("aaaaaaaaaabbbbbbbbbbccccccccccddddddddddeeeeeeeeee", 50);
        for (uint16_t id = 1; id <= 5; ++id)
            QCOMPARE(headerOf(link.next()).packetId, id);
        QCOMPARE(link.fresh, 5u * 18);
        QVERIFY(link.next().isEmpty()); // everything is in flight

        link.receive(0, QByteArray(), 2);
        // Acknowledging 2 frees packets 1 and 2, which leaves 3 packets and their 30 bytes.
        QCOMPARE(link.channel.packetsInFlight(), 3u);
        QCOMPARE(link.out.getNumBytesForRead(), 30u);
        link.receive(0, QByteArray(), 2); // a duplicate changes nothing
        QCOMPARE(link.channel.packetsInFlight(), 3u);
        QVERIFY(mSink->contains(
            QStringLiteral("processAckV2: ACK 2 ALREADY received, ACKS in list = 3 for channel 2")));
        link.receive(0, QByteArray(), 5); // frees 3, 4 and 5
        QCOMPARE(link.channel.packetsInFlight(), 0u);
        QCOMPARE(link.channel.bytesInFlight(), 0u);
        QCOMPARE(link.out.getNumBytesForRead(), 0u);

        // The bytes after the freed ones follow from the ring's new read position.
        link.out.write("ffff", 4);
        QCOMPARE(link.next(), header(4, 6, 0, 0) + "ffff");
    }

    void gapAsksForAResendOnce()
    {
        Link link;
        link.receive(1, "a");
        link.receive(3, "c"); // ahead: dropped, resend requested
        // The acknowledgement names 1, the last packet taken in order, and carries flag 1 for the
        // gap at packet 2.
        QCOMPARE(link.ack(), header(0, 0, 1, 1));
        link.receive(3, "c"); // a request is outstanding: no second one
        link.receive(1, "a"); // behind: dropped silently
        // Without new data a pure acknowledgement comes only after 100 ms. This one has no flag,
        // since the request went out with the previous one.
        mClock->advance(100);
        QCOMPARE(link.ack(), header(0, 0, 1, 0));
        mClock->advance(3251); // an old request is forgotten, so the next gap asks again
        link.receive(3, "c");
        QCOMPARE(link.ack(), header(0, 0, 1, 1));
        // Packet 3 was dropped, not stored, so the peer has to deliver it again after packet 2.
        link.receive(2, "b");
        link.receive(3, "c");
        QCOMPARE(link.received(), QByteArray("abc"));
        // The clock has not moved since the last acknowledgement: newly accepted packets make the
        // next one due at once.
        QCOMPARE(link.ack(), header(0, 0, 3, 0));
    }

    // The request also acknowledges 1, so packet 1 is freed and the round covers 2 and 3, oldest
    // first. New data waits until the peer has acknowledged what was resent.
    void peerRequestGoesBackToTheOldest()
    {
        Link link;
        link.out.write("111111111122222222223333333333", 30);
        for (int i = 0; i < 3; ++i)
            link.next();
        link.receive(0, QByteArray(), 1, 1); // packet 2 was lost
        QVERIFY(link.channel.isResending());
        QVERIFY(
            mSink->contains(QStringLiteral("RESEND requested by PEER on channel 2 because of Packet Lost")));
        link.out.write("4444444444", 10);
        QCOMPARE(link.next(), header(10, 2, 0, 0) + "2222222222");
        QCOMPARE(link.next(), header(10, 3, 0, 0) + "3333333333");
        QCOMPARE(link.resent, 36u);
        QVERIFY(link.next().isEmpty()); // no new data while resending
        link.receive(0, QByteArray(), 3);
        QVERIFY(!link.channel.isResending());
        QCOMPARE(link.next(), header(10, 4, 0, 0) + "4444444444");
    }

    void fullInputAsksForOverflowResend()
    {
        Link link(8);
        link.in.write("xxxx", 4);
        link.receive(1, "hello"); // 5 bytes, 4 free: dropped
        QVERIFY(
            mSink->contains(QStringLiteral("packet thrown away due to buffer 2 overflow: payloadSize:5")));
        link.out.write("z", 1);
        QCOMPARE(link.next(), header(1, 1, 0, 2) + "z"); // the reason rides on the next packet
        link.received();
        // A packet dropped for lack of room does not move the expected id, so the same id 1 is
        // accepted on the second try.
        link.receive(1, "hello"); // still expected
        QCOMPARE(link.received(), QByteArray("hello"));
    }

    // A new channel starts in the reset state, where it drops everything but packet 1 and asks for
    // no resend.
    void resetAcceptsOnlyPacketOne()
    {
        Link link;
        link.receive(2, "b");
        link.receive(3, "c");
        // Two packets are dropped, but only one message is logged.
        QCOMPARE(mSink->messages().filter(QStringLiteral("thrown away during active RESET")).size(), 1);
        QVERIFY(link.ack().isEmpty()); // no acknowledgement while the reset is active
        link.receive(1, "a");
        QCOMPARE(link.received(), QByteArray("a"));
        QCOMPARE(link.ack(), header(0, 0, 1, 0));
    }

    // The last acknowledgement is repeated even when nothing new has arrived: not after 99 ms, but
    // after exactly 100.
    void pureAcknowledgementEvery100ms()
    {
        Link link;
        link.receive(1, "a");
        QCOMPARE(link.ack(), header(0, 0, 1, 0));
        QVERIFY(link.ack().isEmpty());
        mClock->advance(99);
        QVERIFY(link.ack().isEmpty());
        mClock->advance(1);
        QCOMPARE(link.ack(), header(0, 0, 1, 0));
    }

    void unacknowledgedPacketIsResentAfter3000ms()
    {
        Link link;
        link.out.write("x", 1);
        link.next();
        // The timeout needs more than 3000 ms, so at exactly 3000 nothing is sent yet.
        mClock->advance(3000);
        QVERIFY(link.next().isEmpty());
        mClock->advance(1);
        QCOMPARE(link.next(), header(1, 1, 0, 0) + "x");
        QVERIFY(mSink->contains(
            QStringLiteral("getPacketToReSend: timeout on packet 1, RESEND requested on channel 2")));
        // Resent once per round: the next round starts 3000 ms after that send.
        QVERIFY(link.next().isEmpty());
        mClock->advance(3001);
        link.next(); // opens round 2
        QCOMPARE(link.next(), header(1, 1, 0, 0) + "x");
    }

    // New data is cut to fit the room, but a resend goes out whole: the packet is 18 bytes and
    // only 12 are offered. noSpace tells the caller that the channel is not idle and still has a
    // packet due.
    void resendThatDoesNotFitKeepsTheTurn()
    {
        Link link;
        link.out.write("0123456789", 10);
        link.next();
        mClock->advance(3001);
        link.channel.clearSentMarks();
        char buffer[16];
        uint16_t size = 12;
        bool noSpace = false;
        QVERIFY(!link.channel.getNextPacket(buffer, size, gfGetElapsedMilliseconds(), link.fresh, link.resent,
                                            noSpace));
        QVERIFY(noSpace);
    }

    void idsWrapOnlyWhenEverythingIsAcknowledged()
    {
        Link link;
        // Uses up ids 1 to 65534. Each is acknowledged before the next is sent, so nothing piles
        // up in flight.
        for (uint32_t id = 1; id < 0xFFFF; ++id) {
            link.out.write("p", 1);
            link.next();
            link.receive(0, QByteArray(), uint16_t(id));
        }
        link.out.write("qr", 2);
        // Room for 9 bytes lets only "q" out under the last id and keeps "r" back. It has to wait
        // until 65535 is acknowledged and then goes out as id 1, because 0 is the id of pure
        // acknowledgements.
        QCOMPARE(headerOf(link.next(9)).packetId, uint16_t(0xFFFF));
        QVERIFY(link.next().isEmpty());
        QVERIFY(mSink->contains(QStringLiteral("mvLastPacketID == QUOLTDATAPACKET_MAXPACKETID")));
        link.receive(0, QByteArray(), 0xFFFF);
        QCOMPARE(link.next(), header(1, 1, 0, 0) + "r");
    }
};

QTEST_GUILESS_MAIN(TestUsbReliableChannel)
#include "tst_UsbReliableChannel.moc"
