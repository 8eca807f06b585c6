/*
 * Tests DataClient, which turns captured frames into records for a receiver, from the byte layout
 * of one record to the threads of a whole stream. The layout and aiming tests call it without a
 * connection. The streaming tests use DataFixture, where a fake engine feeds the client and an
 * emulated receiver on loopback collects records and sends acknowledgements. Since those run on
 * other threads, the tests wait for a state instead of expecting it at once.
 */
#include "CapturingLogSink.h"
#include "DataClient.h"
#include "PrismletDataReceiver.h"
#include "PrismletTestKit.h"
#include "QlpTcpChannel.h"

#include <QProcess>
#include <QTest>

#include <memory>

namespace {

// The receiver checks with the same bytes that connect() gives to SendSenderId, so the two must
// not differ.
const std::string kKey("\x5A\x17\xC3\x08", 4);

// A channel that opens but never takes a byte.
class StuckChannel : public IOChannel
{
public:
    int Open() override { return 0; }
    void Close() override { closed = true; }
    void SetHandshake(const char *, const char *) override {}
    bool IsConnected() override { return !closed; }
    // The sleep keeps a polling reader from spinning. After Close the result turns to -1, which
    // lets such a reader finish.
    int WaitForData() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return closed ? -1 : 0;
    }
    // Zero means nothing taken but no error either, so a sender that just retries gets nowhere and
    // needs a time limit.
    int Send(const void *, int) override { return 0; }
    int Recv(void *, int) override { return -1; }
    int Peek(void *, int) override { return -1; }
    void Flush() override {}
    // Atomic because Close may come from another thread than the one waiting for data.
    std::atomic<bool> closed{false};
};

// A data connection over loopback TCP to the emulated receiver, capturing from a fake engine.
struct DataFixture
{
    explicit DataFixture(int width = 320, int height = 240, int bits = 32)
    {
        // The client takes ownership; the plain pointer is kept so that tests can change the
        // engine's settings while it streams.
        engine = new FakeCaptureEngine(width, height, bits);
        client = std::make_unique<DataClient>(std::unique_ptr<CaptureEngine>(engine));
    }
    bool connect()
    {
        // The port is known once the receiver listens, so this comes before the channel is made.
        if (!receiver.start())
            return false;
        channel = std::make_unique<QlpTcpChannel>("127.0.0.1", receiver.port());
        client->SetIOChannel(channel.get());
        // OpenConnect reports success as 0, but SendSenderId as 32.
        return client->OpenConnect(true) == 0 &&
               client->SendSenderId(reinterpret_cast<const uint8_t *>(kKey.data())) == 32;
    }
    // Streaming with the receiver's acknowledgements held back, once the first four records are in.
    bool startWithoutAcks()
    {
        // Set before connecting, so that not even the first record is acknowledged.
        receiver.setAckDelayMs(-1);
        return connect() && configure() == 0 && client->Start(true) == 0 && receiver.waitForRecords(4, 10000);
    }
    // JPEG on the whole device of the engine's size.
    int configure(int codec = 4, uint8_t layout = 0)
    {
        int w = 0, h = 0;
        engine->GetWindowSize(&w, &h);
        return client->Configure(0, 0, 0, w, h, 32, layout, codec, 0, 1, 0, 0, 0);
    }

    // Members are destroyed from the last to the first, so the client goes before the channel it
    // was given by plain pointer, and the channel before the receiver.
    PrismletDataReceiver receiver{kKey};
    std::unique_ptr<QlpTcpChannel> channel;
    FakeCaptureEngine *engine = nullptr; // owned by the client
    std::unique_ptr<DataClient> client;
};

// If python3 is missing or the program fails, the output is empty and the caller's comparison
// fails. Trimming removes the newline that print adds.
QByteArray python(const QString &program)
{
    QProcess process;
    process.start(QStringLiteral("python3"), {QStringLiteral("-c"), program});
    process.waitForFinished(30000);
    return process.readAllStandardOutput().trimmed();
}

} // namespace

class TestDataClient : public QObject
{
    Q_OBJECT

private slots:
    void recordMatchesItsLayout_data()
    {
        // The codec byte is not always the codec number: 4 and 7 are written as they are, while 9
        // becomes 0.
        QTest::addColumn<int>("codec");
        QTest::addColumn<int>("codecByte");
        QTest::newRow("jpeg") << 4 << 4;
        QTest::newRow("h264") << 7 << 7;
        QTest::newRow("other") << 9 << 0;
    }
    void recordMatchesItsLayout()
    {
        QFETCH(int, codec);
        QFETCH(int, codecByte);
        const std::string payload("\xFF\xD8pay", 5);
        // The 960x528 picture at (960, 276) is written as inclusive corners, so the far one is
        // (1919, 803). At 16 bits the raw size is 1013760, and adding the four coordinates gives
        // the check sum 1017718.
        const std::string record =
            DataClient::BuildRecord(16, codec, 0x01020304, 960, 276, 960, 528,
                                    reinterpret_cast<const uint8_t *>(payload.data()), 5, 70000, 0x81);
        // Python packs the same fields on its own, big-endian and without padding, so a mistake in
        // BuildRecord is not repeated in the expected bytes.
        const QString program =
            QStringLiteral(
                "import struct\n"
                "bpp, w, h, x, y = 16, 960, 528, 960, 276\n"
                "raw = bpp * w * h // 8\n"
                "x2, y2 = x + w - 1, y + h - 1\n"
                "rec = b'VANTUIB' + struct.pack('>BBBIHHHHIIII', bpp, %1, 0, 0x01020304, x, y, x2, y2, raw,"
                " raw + x + y + x2 + y2, raw, 5)\n"
                "rec += b'VSMK' + struct.pack('>I', 20070810) + b'\\xff\\xd8pay'\n"
                "rec += struct.pack('>IBHH', 70000, 0x81, 1, 1) + bytes(27) + b'IBTAIL'\n"
                "print(rec.hex())\n")
                .arg(codecByte);
        QCOMPARE(QByteArray::fromStdString(record).toHex(), python(program));
    }

    void aimsIntoTheFrameBuffer_data()
    {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QSize>("device");
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("codec");
        QTest::addColumn<QRect>("frame"); // offsets and frame size

        // The right half is 960x1080. Scaling 1920x1080 to a width of 960 gives a height of 540,
        // cut to 528 as a multiple of 16. Centring gives y = (1080 - 528) / 2 = 276, and x starts
        // at the half's edge, 960.
        QTest::newRow("right half") << QSize(1920, 1080) << QSize(1920, 1080) << 2 << 4
                                    << QRect(960, 276, 960, 528);
        QTest::newRow("left half") << QSize(1920, 1080) << QSize(1920, 1080) << 1 << 4
                                   << QRect(0, 276, 960, 528);
        // Without scaling the size is not cut: 1080 is no multiple of 16 and stays.
        QTest::newRow("whole, same size")
            << QSize(1920, 1080) << QSize(1920, 1080) << 0 << 4 << QRect(0, 0, 1920, 1080);
        // A smaller desktop is centred, not enlarged: (1920 - 1280) / 2 = 320 and (1080 - 720) / 2
        // = 180.
        QTest::newRow("layout 0x80 is whole")
            << QSize(1280, 720) << QSize(1920, 1080) << 0x80 << 7 << QRect(320, 180, 1280, 720);
        // The height decides: 720 / 1200 is 0.6, so the width becomes 1152 and leaves 64 columns
        // on each side.
        QTest::newRow("down-scaling keeps the aspect")
            << QSize(1920, 1200) << QSize(1280, 720) << 0 << 7 << QRect(64, 0, 1152, 720);
        // The width decides: 1920 / 2560 is 0.75, so the height would be 810 and is cut to 800,
        // with y = 140.
        QTest::newRow("wide source") << QSize(2560, 1080) << QSize(1920, 1080) << 0 << 7
                                     << QRect(0, 140, 1920, 800);
        // Centring gives x = 460, which JPEG lowers to 448, the next multiple of 16. The y offset
        // of 40 is left alone, as is the size of 1000.
        QTest::newRow("jpeg offset on 16")
            << QSize(1000, 1000) << QSize(1920, 1080) << 0 << 4 << QRect(448, 40, 1000, 1000);
        QTest::newRow("h264 offset as is")
            << QSize(1000, 1000) << QSize(1920, 1080) << 0 << 7 << QRect(460, 40, 1000, 1000);
    }
    void aimsIntoTheFrameBuffer()
    {
        QFETCH(QSize, client);
        QFETCH(QSize, device);
        QFETCH(int, layout);
        QFETCH(int, codec);
        QFETCH(QRect, frame);
        DataClient data(std::make_unique<FakeCaptureEngine>(client.width(), client.height()));
        QCOMPARE(data.Configure(0, 0, 0, device.width(), device.height(), 32, uint8_t(layout), codec, 0, 1, 0,
                                0, 0),
                 0);
        QCOMPARE(QRect(data.OffsetX(), data.OffsetY(), data.FrameWidth(), data.FrameHeight()), frame);
    }

    void refusesEmptySizes_data()
    {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QSize>("device");
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("codec");
        QTest::newRow("device width 0") << QSize(800, 600) << QSize(0, 1080) << 0 << 4;
        QTest::newRow("device height 0") << QSize(800, 600) << QSize(1920, 0) << 0 << 4;
        // One column halved in whole numbers is 0, so the area is empty although the device is
        // not.
        QTest::newRow("half of one column") << QSize(800, 600) << QSize(1, 1080) << 1 << 4;
        QTest::newRow("no desktop") << QSize(0, 0) << QSize(1920, 1080) << 0 << 4;
        // The sizes are good here, so the codec alone has to cause the refusal.
        QTest::newRow("unknown codec") << QSize(800, 600) << QSize(1920, 1080) << 0 << 5;
    }
    void refusesEmptySizes()
    {
        QFETCH(QSize, client);
        QFETCH(QSize, device);
        QFETCH(int, layout);
        QFETCH(int, codec);
        DataClient data(std::make_unique<FakeCaptureEngine>(client.width(), client.height()));
        QCOMPARE(data.Configure(0, 0, 0, device.width(), device.height(), 32, uint8_t(layout), codec, 0, 1, 0,
                                0, 0),
                 -1);
    }

    // No acknowledgement: records 1 to 4 go out, later frames are skipped; an acknowledgement opens
    // the window again, a lower one changes nothing; a reset starts again at serial 1.
    void keepsAtMostFourInFlight()
    {
        DataFixture f;
        QVERIFY(f.startWithoutAcks());
        // At one frame every 5 ms this is time for many more than four, so a count of four shows
        // the limit at work.
        QTest::qWait(300);
        auto records = f.receiver.records();
        QCOMPARE(records.size(), size_t(4));
        for (uint32_t i = 0; i < 4; ++i) {
            QCOMPARE(records[i].serial, i + 1);
            QVERIFY(records[i].valid);
        }
        QCOMPARE(f.receiver.goodSenderIds(), 1);

        // Acknowledging 4 makes room for 5 to 8, and then the window is full again.
        QVERIFY(f.receiver.sendAck(4));
        QVERIFY(f.receiver.waitForRecords(8, 10000));
        QTRY_COMPARE(f.client->AcknowledgedSerial(), 4u);
        QVERIFY(f.receiver.sendAck(2));
        // Gives the lower acknowledgement time to arrive; checking at once would prove nothing.
        QTest::qWait(100);
        QCOMPARE(f.client->AcknowledgedSerial(), 4u);
        QCOMPARE(f.receiver.records().size(), size_t(8));

        f.client->StopEncoding();
        QCOMPARE(f.configure(), 0);
        QCOMPARE(f.client->Start(true), 0);
        QVERIFY(f.receiver.waitForRecords(9, 10000));
        // The receiver keeps its earlier eight records, so index 8 is the first one after the
        // reset.
        QCOMPARE(f.receiver.records().at(8).serial, 1u);
        f.client->CloseConnect();
    }

    // An acknowledgement of a record never sent counts for nothing: one at the top of the serial range
    // would stop the stream for good.
    void ignoresAcknowledgementsOfUnsentRecords()
    {
        DataFixture f;
        QVERIFY(f.startWithoutAcks());
        // The two acknowledgements travel in order, so once 4 shows up the bad one has been dealt
        // with. Had it been accepted, 4 would be lower and be ignored, and the wait below would
        // fail.
        QVERIFY(f.receiver.sendAck(0xffffffffu));
        QVERIFY(f.receiver.sendAck(4));
        QTRY_COMPARE(f.client->AcknowledgedSerial(), 4u);
        QVERIFY(f.receiver.waitForRecords(8, 10000));
        f.client->CloseConnect();
    }

    void dropsFramesOfAnotherSize()
    {
        DataFixture f;
        QVERIFY(f.connect());
        QCOMPARE(f.configure(), 0);
        // One column more than the 320 that was configured.
        f.engine->deliverWidth = 321;
        QCOMPARE(f.client->Start(true), 0);
        // Waiting for delivered frames makes sure that the zero below means dropped frames and not
        // a capture that had yet to begin.
        QTRY_VERIFY(f.engine->delivered > 10);
        QCOMPARE(f.receiver.records().size(), size_t(0));
        // Back to the size asked for. The stream has to go on by itself, so a wrong frame must not
        // have ended it.
        f.engine->deliverWidth = 0;
        QVERIFY(f.receiver.waitForRecords(3, 10000));
        QCOMPARE(f.receiver.fault(), std::string());
        f.client->CloseConnect();
    }

    // Bottom-up frames arrive top row first; a 16-bit display still gives 32-bit frames.
    void codesBottomUpAndSixteenBitFrames()
    {
        DataFixture f(64, 48, 16);
        f.engine->bottomUp = true;
        QVERIFY(f.connect());
        QCOMPARE(f.configure(), 0);
        QCOMPARE(f.client->Start(true), 0);
        QVERIFY(f.receiver.waitForRecords(2, 10000));
        const PrismletDataReceiver::Record record = f.receiver.records().at(0);
        f.client->CloseConnect();
        QVERIFY(record.valid);
        QCOMPARE(record.bpp, uint8_t(16));
        // Counted at the reported depth of two bytes a pixel, 6144 in total, although the engine
        // delivers four.
        QCOMPARE(record.rawSize, uint32_t(64 * 48 * 2));
        QImage image;
        QVERIFY(image.loadFromData(QByteArray::fromStdString(record.payload), "JPEG"));
        QCOMPARE(image.size(), QSize(64, 48));
        // Green holds the row number, top row first.
        QVERIFY(qAbs(qGreen(image.pixel(32, 2)) - 2) <= 6);
        // The margin allows for JPEG loss. In a picture left upside down, this row would hold
        // about 2.
        QVERIFY(qAbs(qGreen(image.pixel(32, 45)) - 45) <= 6);
    }

    // A Start after a Pause joins the paused encoding thread instead of running a second one.
    void pauseThenStartRunsOneEncodingThread()
    {
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        {
            // The inner scope destroys the client before the log is read, so its threads have
            // written their last lines by then.
            DataFixture f;
            QVERIFY(f.connect());
            QCOMPARE(f.configure(), 0);
            QCOMPARE(f.client->Start(true), 0);
            QVERIFY(f.receiver.waitForRecords(2, 10000));
            f.client->Pause();
            QCOMPARE(f.client->GetStatus(), int(DataClient::Paused));
            QCOMPARE(f.client->Start(false), 0);
            // Counted after the second Start, so two further records are needed to show that the
            // stream really goes on.
            const size_t before = f.receiver.records().size();
            QVERIFY(f.receiver.waitForRecords(before + 2, 10000));
            f.client->StopEncoding();
        }
        const QStringList lines = sink->messages();
        sink->detach();
        // One thread for each Start. The equal number of finishes shows that neither was left
        // running.
        QCOMPARE(lines.filter(QStringLiteral("DataClient: Starting encoding thread")).size(), 2);
        QCOMPARE(lines.filter(QStringLiteral("DataClient: Finished encoding thread")).size(), 2);
    }

    void recordsAStuckChannel()
    {
        // Declared before the client, which holds its address and therefore has to be destroyed
        // first.
        StuckChannel channel;
        DataClient data(std::make_unique<FakeCaptureEngine>(64, 48));
        data.SetIOChannel(&channel);
        QCOMPARE(data.OpenConnect(true), 0);
        // Far below the 10 seconds allowed for the error code to appear, so a slow machine does
        // not fail the test.
        data.SetSendLimitMs(200);
        QCOMPARE(data.Configure(0, 0, 0, 64, 48, 32, 0, 4, 0, 1, 0, 0, 0), 0);
        QCOMPARE(data.Start(true), 0);
        QTRY_COMPARE_WITH_TIMEOUT(data.GetErrorCode(), -6528203, 10000);
        data.CloseConnect();
    }
};

QObject *makeDataClientTest()
{
    return new TestDataClient;
}
#include "tst_DataClient.moc"
