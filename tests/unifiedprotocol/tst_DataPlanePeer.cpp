/*
 * Runs a client stream against a test peer and checks the messages that each side decodes from the
 * other. The peer first sends four starting counters, after which the listener reports "connected"
 * and messages can flow. Sending only queues work for the tests: toPeer and toClient carry the
 * bytes across, so results are checked after those calls. The second test also damages a frame and
 * expects the connection to end.
 */
#include "DataPlaneFixture.h"

#include <QTest>

using namespace dataplanetest;

class TestDataPlanePeer : public QObject
{
    Q_OBJECT
private slots:
    // Each side decodes the other's alive, video, acknowledgement and data messages; twice, so
    // that the largest starting counters wrap.
    void bothSidesDecodeEachOther_data()
    {
        QTest::addColumn<quint64>("start");
        QTest::newRow("0") << quint64(0);
        QTest::newRow("3") << quint64(3);
        QTest::newRow("2^63") << quint64(1ULL << 63);
        // With this start the first counter wraps after a single message. The sums in sendNonce
        // wrap too: start 0 gives 0, 100, 2^64-1 and 7.
        QTest::newRow("2^64-1") << quint64(~0ULL);
    }

    void bothSidesDecodeEachOther()
    {
        QFETCH(quint64, start);
        Fixture f;
        // Four different counters, so that a mix-up of directions or roles shows.
        f.peer->sendNonce(start, start + 100, start - 1, start + 7);
        f.toClient();
        QCOMPARE(f.listener.events, QStringList{"connected"});

        // The second round keeps the same connection, so it decodes only if both sides moved their
        // counters on equally in the first.
        for (int round = 0; round < 2; ++round) {
            f.peer->clearFrames();
            f.listener.events.clear();
            f.listener.payloads.clear();

            f.platform.advance(1000); // an alive message
            VideoMessageHeader header;
            header.kind = 1;
            header.frameType = 2;
            header.width = 1920;
            header.height = 1080;
            header.timestamp = 123456;
            header.frameNumber = 42;
            header.payloadLength = 5;
            QVERIFY(f.stream->sendVideoMessage(header, reinterpret_cast<const unsigned char *>("frame"), 5));
            VideoAckMessage ack;
            ack.values[4] = 9;
            QVERIFY(f.stream->sendVideoAck(ack));
            DataMessageHeader dataHeader;
            dataHeader.field6 = 0x0102030405060708ULL;
            QVERIFY(f.stream->sendDataMessage(dataHeader, reinterpret_cast<const unsigned char *>("dd"), 2));
            f.toPeer();
            QCOMPARE(f.peer->failure(), std::string());
            // The alive message comes first because the clock was advanced before the three send
            // calls; the frames keep that order.
            QCOMPARE(f.peer->frames().size(), size_t(4));
            QCOMPARE(f.peer->frames()[0].type, uint16_t(5));
            QCOMPARE(f.peer->frames()[1].type, uint16_t(50));
            // The video header takes 20 bytes in big-endian order. The first line holds kind 1,
            // frame type 2, width 1920 (0780) and height 1080 (0438); then come timestamp 123456
            // (0001e240), frame number 42 (2a) and payload length 5.
            QCOMPARE(QByteArray::fromStdString(f.peer->frames()[1].payload).toHex(),
                     QByteArray("0001000207800438"
                                "0001e240"
                                "0000002a"
                                "00000005") +
                         QByteArray("frame").toHex());
            QCOMPARE(f.peer->frames()[2].type, uint16_t(51));
            // Each value takes four bytes, so values[4] follows 16 bytes of zeros.
            QCOMPARE(f.peer->frames()[2].payload, std::string(16, '\0') + bigEndian(9, 4));
            QCOMPARE(f.peer->frames()[3].type, uint16_t(100));
            // The data header is 22 bytes: field6 sits at offset 6 and eight zero bytes follow it.
            // The peer's own data message below uses the same length.
            QCOMPARE(f.peer->frames()[3].payload, std::string(6, '\0') + bigEndian(0x0102030405060708ULL, 8) +
                                                      std::string(8, '\0') + "dd");

            f.peer->send(5, "");
            f.peer->send(50, videoPayload(77, "pixels"));
            f.peer->send(51, std::string(16, '\0') + bigEndian(78, 4));
            f.peer->send(100, std::string(22, '\0') + "data");
            f.toClient();
            // Four messages were sent but three events are expected, because the alive message is
            // not reported to the listener. The numbers are the payload length for video and data,
            // and the acknowledged value for "ack".
            QCOMPARE(f.listener.events, (QStringList{"video:6", "ack:78", "data:4"}));
            QCOMPARE(f.listener.payloads, (std::vector<std::string>{"pixels", "data"}));
            QCOMPARE(f.listener.lastVideo.frameNumber, 77u);
            QCOMPARE(f.listener.lastVideo.width, uint16_t(640));
            QCOMPARE(f.listener.lastVideo.payloadLength, 6u);
        }
    }

    void thousandVideoFramesAreAcknowledged()
    {
        Fixture f;
        int acks = 0;
        f.peer->setAcknowledgeVideo(true);
        f.peer->sendNonce(1, 2, 3, 4);
        f.toClient();
        const std::string frame = patternedFrame();
        const int count = 1000;
        for (int i = 0; i < count; ++i) {
            // The send below reads this many bytes from frame, so the size must not exceed the
            // length of the pattern.
            const uint32_t size = rampedFrameSize(i, count);
            VideoMessageHeader header;
            header.frameNumber = uint32_t(i);
            header.payloadLength = size;
            QVERIFY(f.stream->sendVideoMessage(header, reinterpret_cast<const unsigned char *>(frame.data()),
                                               size));
            f.clientEnd->clearWritten();
            f.toPeer();
            QCOMPARE(f.peer->failure(), std::string());
            // The 20 extra bytes are the video header; the frame's own bytes start at offset 20.
            QCOMPARE(f.peer->frames().back().payload.size(), size_t(size) + 20);
            QVERIFY(f.peer->frames().back().payload.compare(20, size, frame, 0, size) == 0);
            f.peer->clearFrames();
            f.toClient();
            // The events are not cleared in this loop, so the total must grow by exactly one per
            // frame.
            acks = int(f.listener.events.filter("ack:").size());
            QCOMPARE(acks, i + 1);
        }
        // The last acknowledgement is "ack:999", which ties the value to the frame number and not
        // to the count of frames.
        QCOMPARE(f.listener.events.last(), QStringLiteral("ack:%1").arg(count - 1));

        // This must come before send, as it applies to the next frame. The failed tag check is
        // logged with message type 50, and the connection shuts down.
        f.peer->corruptNextFrame(40);
        f.peer->send(50, videoPayload(1, std::string(100, 'x')));
        f.toClient();
        QVERIFY(f.platform.logContains("VMAC failure. MT=50"));
        QCOMPARE(f.listener.events.last(), QStringLiteral("disconnected:shutdown"));
    }
};

QTEST_APPLESS_MAIN(TestDataPlanePeer)
#include "tst_DataPlanePeer.moc"
