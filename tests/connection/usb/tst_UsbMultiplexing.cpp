/*
 * Feeds hand-built payloads and buffered bytes through a MultiplexingLayer and checks what comes
 * out on the far side. Received payloads enter by processPackets and are judged by the byte counts
 * in the input buffers, while bytes written to the output buffers leave by composeReportPayload
 * and are judged by the channel ids in the payload. The layer is new for each test, but the
 * buffers are members that live on, so init empties them before it registers channels 1 to 3 on
 * them. Time comes from a fake clock, so waiting can be measured to the millisecond.
 */
#include "CapturingLogSink.h"
#include "ChannelTCP.h"
#include "FakeTransportClock.h"
#include "ICLoggerModel.h"
#include "MultiplexingLayer.h"

#include <QTest>
#include <memory>

namespace {

// A declared value of 0xFFFF means "use the real payload size"; another value goes into the header
// as it is, so the header can disagree with the bytes. packet(2, 1, "de", 3) gives 8 + 2 bytes
// whose header announces 3.
QByteArray packet(uint8_t channel, uint16_t id, const QByteArray &payload, uint16_t declared = 0xFFFF)
{
    QByteArray p(8, 0);
    PacketHeader{channel, declared == 0xFFFF ? uint16_t(payload.size()) : declared, id, 0, 0}.writeTo(
        p.data());
    return p + payload;
}

struct Buffers
{
    CBlockCircularBuffer in{65536, "in"};
    CBlockCircularBuffer out{65536, "out"};
};

// The channel ids of the packets in a composed payload.
QList<int> channelsIn(const QByteArray &payload)
{
    QList<int> ids;
    // The length is a big-endian 16-bit value at offset 1 of the 8-byte header, so a packet with 3
    // payload bytes moves at from 0 to 11. A channel byte of 0 is fill and ends the walk.
    for (int at = 0; at + 8 <= payload.size() && payload[at] != 0;) {
        ids << int(uint8_t(payload[at]));
        at += 8 + gfGetBigEndian16(payload.constData() + at + 1);
    }
    return ids;
}

} // namespace

class TestUsbMultiplexing : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeTransportClock> mClock;
    std::unique_ptr<MultiplexingLayer> mMux;
    // Indexed by channel id. Entry 0 belongs to no registered channel and serves as the argument
    // for adds that must be refused.
    Buffers mBuffers[4];
    CapturingLogSink *mSink = nullptr;

private slots:
    void init()
    {
        mClock = std::make_unique<FakeTransportClock>();
        mMux = std::make_unique<MultiplexingLayer>();
        for (auto &b : mBuffers) {
            b.in.reset();
            b.out.reset();
        }
        for (uint8_t id = 1; id <= 3; ++id)
            QVERIFY(mMux->addChannel(id, &mBuffers[id].in, &mBuffers[id].out, 1));
        mSink = CapturingLogSink::attach(0);
    }
    void cleanup()
    {
        ICLoggerModel::mpGetInstance()->mpRemoveObserver(nullptr);
        // The layer works on mBuffers by pointer, so it is released here while they still exist,
        // and before the clock.
        mMux.reset();
        mClock.reset();
    }

    // The two counts are bytes waiting in the input buffers after the call. An empty logged text
    // means that the log is not looked at, not that nothing was logged.
    void receivedPayloadsAreWalked_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("deliveredToOne");
        QTest::addColumn<int>("deliveredToTwo");
        QTest::addColumn<QString>("logged");
        const QByteArray first = packet(1, 1, "abc");
        const QByteArray second = packet(2, 1, "defg");
        QTest::newRow("two packets, zero fill")
            << first + second + QByteArray(20, 0) << true << 3 << 4 << QString();
        // 8 header bytes + 4088 payload bytes = 4096, the last size accepted.
        QTest::newRow("largest payload, 4096 bytes")
            << packet(1, 1, QByteArray(4088, 'x')) << true << 4088 << 0 << QString();
        // The extra byte is only fill, yet the size is tested before the walk, so the valid packet
        // in front is not delivered either.
        QTest::newRow("4097 bytes refused whole")
            << packet(1, 1, QByteArray(4088, 'x')) + QByteArray(1, 0) << false << 0 << 0
            << QStringLiteral("cannot handle size > QUOLTDATAPACKET_MAXSIZE");
        // A channel id of 0 ends the walk at once and counts as success, so the packet behind it
        // is not reached.
        QTest::newRow("first byte 0") << QByteArray(1, 0) + first << true << 0 << 0 << QString();
        QTest::newRow("below a header") << QByteArray(7, 1) << false << 0 << 0
                                        << QStringLiteral("cannot handle size < QUOLTDATAPACKET_HEADERSIZE");
        // The first packet takes 11 of the 21 bytes and leaves 10, but the second header announces
        // 8 + 3 = 11. What was delivered before the error stays delivered.
        QTest::newRow("header announces more than remains")
            << first + packet(2, 1, "de", 3) << false << 3 << 0
            << QStringLiteral("totalSizeOfPacket (11) > (aSize (21)");
        // The trailing bytes are 2 because a 0 would end the walk as fill. With fewer than 8 bytes
        // left there is no room for another header.
        for (int trailing = 1; trailing <= 7; ++trailing)
            QTest::newRow(qPrintable(QStringLiteral("%1 trailing bytes").arg(trailing)))
                << first + QByteArray(trailing, 2) << false << 3 << 0
                << QStringLiteral("totalSizeOfPacket (8)");
        // The unknown channel turns the answer to false, but its length is still good for stepping
        // over its 10 bytes to the packet for channel 2.
        QTest::newRow("unknown channel, walk goes on")
            << packet(9, 1, "zz") + second << false << 0 << 4 << QString();
    }
    void receivedPayloadsAreWalked()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, answer);
        QFETCH(int, deliveredToOne);
        QFETCH(int, deliveredToTwo);
        QFETCH(QString, logged);
        // An exact-size heap copy: AddressSanitizer catches any read past the payload.
        std::unique_ptr<char[]> bytes(new char[payload.size()]);
        memcpy(bytes.get(), payload.constData(), payload.size());
        QCOMPARE(mMux->processPackets(bytes.get(), uint16_t(payload.size())), answer);
        QCOMPARE(int(mBuffers[1].in.getNumBytesForRead()), deliveredToOne);
        QCOMPARE(int(mBuffers[2].in.getNumBytesForRead()), deliveredToTwo);
        if (!logged.isEmpty())
            QVERIFY2(mSink->contains(logged), qPrintable(mSink->messages().join('\n')));
    }

    void channelZeroAndDuplicatesAreRefused()
    {
        CBlockBufferList list(4096, "l", 4096);
        QVERIFY(!mMux->addChannel(0, &mBuffers[0].in, &mBuffers[0].out, 1));
        QVERIFY(!mMux->addChannelUDP(0, &list, &list, 1));
        QVERIFY(mSink->contains(QStringLiteral("0 is not an authorized channel ID")));
        QCOMPARE(mMux->channelCount(), size_t(3));

        // A second add of id 2 resets the existing channel as connected and keeps its buffers.
        mMux->resetChannel(2, false);
        QVERIFY(!mMux->channel(2)->isConnected());
        QVERIFY(!mMux->addChannel(2, &mBuffers[0].in, &mBuffers[0].out, 1));
        QVERIFY(mSink->contains(QStringLiteral("MultiplexingLayer::addChannel - channel 2 already exist")));
        QVERIFY(mMux->channel(2)->isConnected());
        // Shows which buffer the channel reads from: had the refused add switched it to
        // mBuffers[0], these bytes would not be sent.
        mBuffers[2].out.write("kept", 4);
        char payload[200];
        uint32_t fresh = 0, resent = 0;
        QVERIFY(mMux->composeReportPayload(payload, sizeof payload, 0, fresh, resent));
        QCOMPARE(channelsIn(QByteArray(payload, sizeof payload)), QList<int>{2});
    }

    // Channel 1 cannot be disconnected. The call still answers true and logs a message, and
    // resetAllChannels disconnects channel 2 but spares channel 1.
    void controlChannelStaysConnected()
    {
        QVERIFY(mMux->resetChannel(1, false));
        QVERIFY(mMux->channel(1)->isConnected());
        QVERIFY(
            mSink->contains(QStringLiteral("do not reset channel 1 aChannelID with connectionstate==false")));
        mMux->resetAllChannels();
        QVERIFY(mMux->channel(1)->isConnected());
        QVERIFY(!mMux->channel(2)->isConnected());
        QVERIFY(!mMux->resetChannel(7, true));
        // Indexes count from 0 in the order of the channels, so index 1 is id 2 here and index 2
        // is id 3.
        QVERIFY(mMux->resetChannelForIndex(1, true));
        QVERIFY(mMux->channel(2)->isConnected());
        QVERIFY(mMux->removeChannelForIndex(2));
        QVERIFY(!mMux->channel(3));
    }

    void busyChannelsTakeTurnsPacketByPacket()
    {
        // Seven reports of one byte take 3 bytes from channel 1 and 2 from each of the others, so
        // none of the three runs dry.
        for (int id = 1; id <= 3; ++id)
            mBuffers[id].out.write("0123456789", 10);
        // The smallest payload holds one 1-byte packet, so each report shows whose turn it is.
        QList<int> order;
        for (int report = 0; report < 7; ++report) {
            char payload[MultiplexingLayer::kMinimumPayload];
            uint32_t fresh = 0, resent = 0;
            QVERIFY(mMux->composeReportPayload(payload, sizeof payload, 0, fresh, resent));
            order << channelsIn(QByteArray(payload, sizeof payload));
        }
        // The turn is remembered between calls. The last report went to channel 1, so channel 2
        // would be next.
        QCOMPARE(order, (QList<int>{1, 2, 3, 1, 2, 3, 1}));

        // A channel with nothing to send is passed over.
        mBuffers[2].out.reset();
        // Sent bytes stay in the ring until they are acknowledged, so the ring is emptied together
        // with a reset of the channel that sent from it.
        mMux->resetChannel(2, true);
        order.clear();
        for (int report = 0; report < 4; ++report) {
            char payload[MultiplexingLayer::kMinimumPayload];
            uint32_t fresh = 0, resent = 0;
            mMux->composeReportPayload(payload, sizeof payload, 0, fresh, resent);
            order << channelsIn(QByteArray(payload, sizeof payload));
        }
        QCOMPARE(order, (QList<int>{3, 1, 3, 1}));
    }

    void idleCompositionPlacesOnlyAcknowledgements()
    {
        // Accepting this packet leaves channel 2 owing an acknowledgement, the one thing the layer
        // then has to send.
        QByteArray incoming = packet(2, 1, "hi");
        mMux->processPackets(incoming.constData(), uint16_t(incoming.size()));
        char payload[100];
        uint32_t fresh = 0, resent = 0;
        const uint32_t before = mClock->value();
        QVERIFY(mMux->composeReportPayload(payload, sizeof payload, 0, fresh, resent));
        QCOMPARE(mClock->value(), before); // timeout 0 does not wait
        QByteArray expectedAck(8, 0);
        PacketHeader{2, 0, 0, 1, 0}.writeTo(expectedAck.data());
        QCOMPARE(QByteArray(payload, 8), expectedAck);
        // The rest of the payload is zeroed, and the first 0 in a channel position tells the
        // receiver to stop.
        QCOMPARE(QByteArray(payload + 8, 92), QByteArray(92, 0));
        // Bare acknowledgements count neither as fresh nor as resent bytes.
        QCOMPARE(fresh + resent, 0u);

        // Nothing to say: waits out the timeout in 1 ms steps, then answers false.
        QVERIFY(!mMux->composeReportPayload(payload, sizeof payload, 30, fresh, resent));
        // The wait ends once more than 30 ms have passed, hence 31. That is below the 100 ms after
        // which the channel would repeat its acknowledgement and have something to say.
        QCOMPARE(mClock->value() - before, 31u);
    }

    // The size is tested before anything is written: the 'q' bytes survive although channel 1 has
    // data waiting.
    void tooSmallPayloadIsRefused()
    {
        mBuffers[1].out.write("data", 4);
        QByteArray payload(72, 'q');
        uint32_t fresh = 0, resent = 0;
        QVERIFY(!mMux->composeReportPayload(payload.data(), 72, 0, fresh, resent));
        QCOMPARE(payload, QByteArray(72, 'q'));
        QVERIFY(mSink->contains(QStringLiteral("cannot handle size 72 < 73")));
    }
};

QTEST_GUILESS_MAIN(TestUsbMultiplexing)
#include "tst_UsbMultiplexing.moc"
