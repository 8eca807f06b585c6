/*
 * Drives a datagram channel without USB hardware: packets are taken from it or handed to it as
 * byte arrays, with the test playing the other end. Outgoing datagrams go from the out list
 * through next(), which returns header and payload; incoming ones go through receive() into the in
 * list and are collected by datagrams(). The tests follow fragmenting, acknowledgement, resending
 * and loss, and count free chunks to see that each one finds its way back. Time comes from a fake
 * clock set up for each test.
 */
#include "CapturingLogSink.h"
#include "ChannelUDP.h"
#include "FakeTransportClock.h"
#include "ICLoggerModel.h"

#include <QTest>
#include <memory>

namespace {

// Both lists hold four chunks of 4096 bytes, the number that the free-chunk checks below refer to.
// They are declared before the channel because its constructor takes their addresses.
struct Link
{
    Link() : in(4096 * 4, "in", 4096), out(4096 * 4, "out", 4096), channel(3, &in, &out) {}

    // Returns the next packet the channel wants to send, header included, or an empty array if
    // there is none. The marks are cleared first, so each call counts as a new round of sending
    // and may repeat an unacknowledged packet.
    QByteArray next(uint16_t room)
    {
        channel.clearSentMarks();
        char buffer[4096];
        uint16_t size = room;
        bool noSpace = false;
        if (!channel.getNextPacket(buffer, size, gfGetElapsedMilliseconds(), fresh, resent, noSpace))
            return QByteArray();
        return QByteArray(buffer, size);
    }
    // Hands the channel one packet as if the peer had sent it. The tests use id 0 with no payload
    // for a packet that only acknowledges.
    void receive(uint16_t id, const QByteArray &payload, uint16_t ack = 0, uint8_t flags = 0)
    {
        QByteArray p(8, 0);
        PacketHeader{3, uint16_t(payload.size()), id, ack, flags}.writeTo(p.data());
        p += payload;
        channel.processPacket(p.constData(), uint16_t(p.size()));
    }
    QByteArray ack()
    {
        char buffer[8];
        uint16_t size = 8;
        channel.composeAck(buffer, size);
        return QByteArray(buffer, 8);
    }
    // Empties the input list and gives its chunks back, so a call also makes room for further
    // packets. The bytes are copied before the release, after which the chunk may be filled again.
    QList<QByteArray> datagrams()
    {
        QList<QByteArray> all;
        char *chunk = nullptr;
        uint32_t length = 0;
        while (in.getReadChunk(&chunk, &length)) {
            all << QByteArray(chunk, int(length));
            in.releaseReadChunk(chunk);
        }
        return all;
    }

    CBlockBufferList in;
    CBlockBufferList out;
    ChannelUDP channel;
    uint32_t fresh = 0, resent = 0;
};

// The pattern repeats every 256 bytes, and 1500 is not a multiple of that, so swapped or missing
// fragments change the joined result.
QByteArray datagram(int size, char seed)
{
    QByteArray d(size, 0);
    for (int i = 0; i < size; ++i)
        d[i] = char(seed + i * 13);
    return d;
}

} // namespace

class TestUsbDatagramChannel : public QObject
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

    void largeDatagramIsFragmented()
    {
        Link link;
        const QByteArray d = datagram(4000, 1);
        QVERIFY(link.out.write(d.constData(), 4000));
        QList<int> sizes, flags;
        QByteArray joined;
        // Room for 1508 bytes is an 8-byte header and 1500 of payload, so 4000 bytes leave as
        // 1500, 1500 and 1000. Flag 2 marks a fragment that is followed by more.
        for (QByteArray p = link.next(1508); !p.isEmpty(); p = link.next(1508)) {
            PacketHeader h = PacketHeader::readFrom(p.constData());
            sizes << h.length;
            flags << h.flags;
            joined += p.mid(8);
        }
        QCOMPARE(sizes, (QList<int>{1500, 1500, 1000}));
        QCOMPARE(flags, (QList<int>{2, 2, 0}));
        QCOMPARE(joined, d);
    }

    void chunkIsFreedByItsLastFragmentsAcknowledgement()
    {
        Link link;
        link.out.write(datagram(3000, 2).constData(), 3000); // fragments 1, 2
        while (!link.next(1508).isEmpty()) {
        }
        const uint32_t freeBefore = link.out.freeChunks();
        // Acknowledging fragment 1 frees nothing, since fragment 2 lies in the same chunk and may
        // still have to be sent again.
        link.receive(0, QByteArray(), 1);
        QCOMPARE(link.out.freeChunks(), freeBefore);
        link.receive(0, QByteArray(), 2);
        QCOMPARE(link.out.freeChunks(), freeBefore + 1);
        QCOMPARE(link.channel.packetsUnacknowledged(), 0u);

        // One acknowledgement covering the last fragments of two datagrams frees both.
        link.out.write("first", 5);
        link.next(100);
        link.out.write("second", 6);
        link.next(100);
        // The two datagrams went out as packets 3 and 4; an acknowledgement covers the named
        // packet and those before it.
        link.receive(0, QByteArray(), 4);
        QCOMPARE(link.out.freeChunks(), 4u);
        // Acknowledgements outside what was sent are ignored.
        link.receive(0, QByteArray(), 9);
        QCOMPARE(link.out.freeChunks(), 4u);
    }

    void gapIsReportedInTheNextFlags()
    {
        Link link;
        for (uint16_t id = 1; id <= 4; ++id)
            link.receive(id, "d");
        link.receive(7, "x"); // 5 expected
        QByteArray expected(8, 0);
        // The answer acknowledges 4, the last packet received in order, and flag 1 tells of the
        // gap. Packet 7 is not stored, so four datagrams remain.
        PacketHeader{3, 0, 0, 4, 0x01}.writeTo(expected.data());
        QCOMPARE(link.ack(), expected);
        PacketHeader{3, 0, 0, 4, 0x00}.writeTo(expected.data());
        QCOMPARE(link.ack(), expected); // reported once
        QCOMPARE(link.datagrams().size(), 4);
    }

    void peerFlagsGoBackUntilAllIsAcknowledged()
    {
        Link link;
        for (const char *d : {"one", "two", "three"}) {
            link.out.write(d, uint32_t(strlen(d)));
            link.next(100);
        }
        // Acknowledges packet 1 and reports a gap, which leaves "two" and "three" to be sent
        // again.
        link.receive(0, QByteArray(), 1, 0x01);
        QVERIFY(link.channel.isResending());
        link.out.write("four", 4);
        // While resending, the unacknowledged packets go round; nothing new leaves.
        QList<QByteArray> sent;
        for (int i = 0; i < 3; ++i)
            sent << link.next(100).mid(8);
        QCOMPARE(sent, (QList<QByteArray>{"two", "three", "two"}));
        // Acknowledging 3 clears the last open packet, so resending ends and the waiting "four"
        // may go.
        link.receive(0, QByteArray(), 3);
        QVERIFY(!link.channel.isResending());
        QCOMPARE(link.next(100).mid(8), QByteArray("four"));
    }

    void oversizedDatagramIsDroppedAndTheNextIsIntact()
    {
        Link link;
        const QByteArray big = datagram(5000, 3);
        uint16_t id = 1;
        // Fragments of 1500, 1500, 1500 and 500 bytes; the third would bring the datagram to 4500
        // and so past the 4096 of a chunk. What follows, up to the fragment without flag 2,
        // belongs to the dropped datagram and must not begin a new one.
        for (int offset = 0; offset < 5000; offset += 1500)
            link.receive(id++, big.mid(offset, 1500), 0, offset + 1500 < 5000 ? 0x02 : 0);
        QVERIFY(mSink->contains(QStringLiteral("datagram exceeds 4096 bytes on channel 3")));
        const QByteArray small = datagram(2000, 4);
        link.receive(id++, small.left(1500), 0, 0x02);
        link.receive(id++, small.mid(1500), 0, 0);
        QCOMPARE(link.datagrams(), QList<QByteArray>{small});
        QCOMPARE(link.in.freeChunks(), 4u);
    }

    void fullInputDropsAndKeepsTheIdExpected()
    {
        Link link;
        for (uint16_t id = 1; id <= 4; ++id)
            link.receive(id, "x");
        // The four chunks are taken, so packet 5 is thrown away and 5 stays the expected id. Once
        // the list is emptied the same packet is accepted; had the id moved on, the repeat would
        // be refused and the datagram lost.
        link.receive(5, "y");
        QVERIFY(
            mSink->contains(QStringLiteral("packet thrown away due to buffer 3 overflow: payloadSize:1")));
        QCOMPARE(link.datagrams().size(), 4);
        link.receive(5, "y");
        QCOMPARE(link.datagrams(), QList<QByteArray>{"y"});
    }

    void resetForgetsEverythingAndKeepsChunks()
    {
        Link link;
        link.receive(1, "partial", 0, 0x02);
        link.out.write("queued", 6);
        link.next(100);
        // Happens with one datagram half received and one sent but not acknowledged. Both chunks
        // must come back, and numbering starts again, so id 1 is accepted anew and "whole" is not
        // joined to "partial".
        link.channel.reset(true);
        QCOMPARE(link.out.freeChunks(), 4u);
        QCOMPARE(link.channel.packetsUnacknowledged(), 0u);
        link.receive(1, "whole");
        QCOMPARE(link.datagrams(), QList<QByteArray>{"whole"});
        QCOMPARE(link.in.freeChunks(), 4u);
    }
};

QTEST_GUILESS_MAIN(TestUsbDatagramChannel)
#include "tst_UsbDatagramChannel.moc"
