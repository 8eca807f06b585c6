/*
 * Passes whole USB reports through a ReportLayer that sits on a real MultiplexingLayer with one
 * channel. A received report is checked for type and checksum before its payload reaches the input
 * buffer, and a composed one is compared byte by byte. A received report starts with the type,
 * 0xFF for data or 0xFE for a reset; a composed one has a zero byte in front, so its fields lie
 * one byte later. Data payloads therefore start at offset 5 in the first case and 6 in the second.
 */
#include "FakeTransportClock.h"
#include "MultiplexingLayer.h"
#include "ReportLayer.h"

#include <QTest>

namespace {

// Steps of 7 run through 3, 10, 17 and so on and reach all 256 byte values before repeating. Half
// of them are above 127, so a sum over signed chars would come out wrong.
QByteArray pattern(int n)
{
    QByteArray p(n, 0);
    for (int i = 0; i < n; ++i)
        p[i] = char((i * 7 + 3) & 0xFF);
    return p;
}

// A report as the client receives it: type, checksum, payload, zeros up to length.
QByteArray inputReport(int length, const QByteArray &payload, int checksumDelta, bool zeroChecksum)
{
    QByteArray report(length, 0);
    report[0] = char(0xFF);
    // Overwrites as many bytes as it inserts, so the report keeps its length as long as the
    // payload fits behind the 5 header bytes.
    report.replace(5, payload.size(), payload);
    // The sum runs over everything behind the header, zero fill included. checksumDelta belongs to
    // the second branch only, so it has no effect when zeroChecksum is set.
    uint32_t sum =
        zeroChecksum ? 0 : ReportLayer::computeChecksum(report.constData() + 5, length - 5) + checksumDelta;
    gfPutBigEndian32(report.data() + 1, sum);
    return report;
}

QByteArray packet(uint8_t channel, uint16_t id, const QByteArray &payload)
{
    QByteArray p(8, 0);
    PacketHeader{channel, uint16_t(payload.size()), id, 0, 0}.writeTo(p.data());
    return p + payload;
}

} // namespace

class TestUsbReportLayer : public QObject
{
    Q_OBJECT

    FakeTransportClock *mClock = nullptr;
    MultiplexingLayer *mMux = nullptr;
    CBlockCircularBuffer *mIn = nullptr, *mOut = nullptr;
    // Lives through the whole test class while the objects above are made anew for each test, so
    // init has to hand it the new multiplexer every time.
    ReportLayer mLayer;

private slots:
    void init()
    {
        mClock = new FakeTransportClock;
        mMux = new MultiplexingLayer;
        mIn = new CBlockCircularBuffer(8192, "in");
        mOut = new CBlockCircularBuffer(8192, "out");
        mMux->addChannel(1, mIn, mOut, 1);
        // Received reports are 1024 bytes long and composed ones 4096. The null pointer means that
        // there is no reset extension.
        mLayer.init(1024, 4096, mMux, nullptr);
    }
    void cleanup()
    {
        // The multiplexer goes first, since its channel works on the two buffers.
        delete mMux;
        delete mIn;
        delete mOut;
        delete mClock;
    }

    // Expected sums computed independently with python3: sum(payload) % 0xFFFFFFFF.
    void checksumMatchesIndependentSums_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<uint>("sum");
        QTest::newRow("empty") << QByteArray() << 0u;
        // 1 + 2 + 3 + 250 = 256.
        QTest::newRow("small") << QByteArray::fromHex("010203fa") << 256u;
        // 4090 and 1019 are the payload sizes of the two report lengths: 4096 - 6 and 1024 - 5.
        QTest::newRow("4090 pattern") << pattern(4090) << 520833u;
        QTest::newRow("1019 pattern") << pattern(1019) << 129370u;
        // 16843009 * 255 is exactly 4294967295, which the modulus turns into 0. With one more byte
        // the result is 255, where plain 32-bit wraparound would give 254.
        QTest::newRow("sum exactly 2^32-1") << QByteArray(16843009, char(0xFF)) << 0u;
        QTest::newRow("one byte past it") << QByteArray(16843010, char(0xFF)) << 255u;
    }
    void checksumMatchesIndependentSums()
    {
        QFETCH(QByteArray, payload);
        QFETCH(uint, sum);
        QCOMPARE(ReportLayer::computeChecksum(payload.constData(), uint32_t(payload.size())), sum);
    }

    // The results seen in these tests are 0 for accepted, 1 for an unknown type, 2 for data that
    // comes before the awaited reset and 3 for a wrong checksum.
    void receivedReportsAreVerified_data()
    {
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("delivered");
        const QByteArray hello = packet(1, 1, "hello");
        QTest::newRow("correct checksum") << inputReport(1024, hello, 0, false) << 0 << true;
        QTest::newRow("checksum 0 is not checked") << inputReport(1024, hello, 0, true) << 0 << true;
        QTest::newRow("checksum off by one") << inputReport(1024, hello, 1, false) << 3 << false;
        QByteArray unknown = inputReport(1024, hello, 0, false);
        // The checksum does not cover the type byte, so it still matches and the type alone causes
        // the refusal.
        unknown[0] = 0;
        QTest::newRow("type 0x00") << unknown << 1 << false;
    }
    void receivedReportsAreVerified()
    {
        QFETCH(QByteArray, report);
        QFETCH(int, result);
        QFETCH(bool, delivered);
        // Starts as true to show both outcomes: an accepted data report sets it to false, a
        // refused one leaves it alone.
        bool isReset = true;
        uint64_t time = 0;
        QCOMPARE(int(mLayer.processPacket(report.constData(), uint16_t(report.size()), isReset, time)),
                 result);
        QCOMPARE(mIn->getNumBytesForRead(), delivered ? 5u : 0u);
        QCOMPARE(isReset, !delivered);
    }

    void dataWaitsForTheResetReport()
    {
        const QByteArray data = inputReport(1024, packet(1, 1, "abc"), 0, false);
        QByteArray reset(1024, 0);
        reset[0] = char(0xFE);
        // The time is a big-endian 64-bit value at offsets 2 to 9 of a received reset report.
        gfPutBigEndian64(reset.data() + 2, 0x0102030405060708ull);
        bool isReset = false;
        uint64_t time = 0;
        // From here on data reports are refused until a reset report arrives, after which the very
        // same data report is accepted.
        mLayer.setWaitForReset(true);
        QCOMPARE(int(mLayer.processPacket(data.constData(), 1024, isReset, time)), 2);
        QCOMPARE(int(mLayer.processPacket(reset.constData(), 1024, isReset, time)), 0);
        QVERIFY(isReset);
        QCOMPARE(time, 0x0102030405060708ull);
        QCOMPARE(int(mLayer.processPacket(data.constData(), 1024, isReset, time)), 0);
        QVERIFY(!isReset);
        QCOMPARE(mIn->getNumBytesForRead(), 3u);
    }

    void shortResetReportIsReadOnlyInside()
    {
        struct Extension : ResetExtension
        {
            int calls = 0;
            uint8_t dataLength() override { return 2; }
            uint8_t kind() override { return 9; }
            void writeData(char *d) override { d[0] = 'x', d[1] = 'y'; }
            void processData(uint8_t, uint8_t, const char *) override { ++calls; }
        } extension;
        ReportLayer small;
        small.init(8, 4096, mMux, &extension);
        // A heap copy of exactly 8 bytes, so AddressSanitizer sees any read beyond it.
        std::unique_ptr<char[]> report(new char[8]{char(0xFE), 0, 1, 2, 3, 4, 5, 6});
        bool isReset = false;
        uint64_t time = 77;
        QCOMPARE(int(small.processPacket(report.get(), 8, isReset, time)), 0);
        QVERIFY(isReset);
        // The time field would end at offset 10, beyond these 8 bytes. The reset still counts, but
        // time keeps its old value and the extension is not called.
        QCOMPARE(time, 77ull);
        QCOMPARE(extension.calls, 0);

        // A long enough report hands the extension its bytes; a sent one carries them.
        QByteArray full(64, 0);
        full[0] = char(0xFE);
        // Offset 10, right behind the time, holds the length of the extension data. The kind and
        // the data follow it.
        full[10] = 2;
        small.init(64, 64, mMux, &extension);
        small.processPacket(full.constData(), 64, isReset, time);
        QCOMPARE(extension.calls, 1);
        QByteArray sent(64, 'q');
        small.composeResetReport(sent.data(), 0, 0);
        // Length 2, kind 9, then 'x' and 'y' as 78 79. The final 00 shows that the 'q' fill was
        // overwritten behind the data.
        QCOMPARE(sent.mid(11, 5), QByteArray::fromHex("0209787900"));
    }

    void resetReportLayout()
    {
        QByteArray report(4096, 'q');
        QVERIFY(mLayer.composeResetReport(report.data(), 0, 258));
        // 258 is 0x0102, written big-endian in the 8 bytes from offset 3. The report is zero from
        // offset 11 on, because without an extension there is no data length to announce.
        QCOMPARE(report.left(11), QByteArray::fromHex("00fe000000000000000102"));
        QCOMPARE(report.mid(11), QByteArray(4096 - 11, 0));
    }

    // The answer false means that there was nothing to send, yet a complete data report is still
    // written over the 'q' fill.
    void emptyDataReportCarriesChecksumZero()
    {
        QByteArray report(4096, 'q');
        uint32_t fresh = 0, resent = 0;
        // A channel just reset has nothing to send and owes no acknowledgement.
        QVERIFY(!mLayer.composeDataReport(report.data(), fresh, resent, 0));
        QCOMPARE(report.left(6), QByteArray::fromHex("00ff00000000"));
        QCOMPARE(report.mid(6), QByteArray(4090, 0));
    }

    void dataReportCarriesPacketsAndTheirChecksum()
    {
        mOut->write("payload", 7);
        QByteArray report(4096, 0);
        uint32_t fresh = 0, resent = 0;
        QVERIFY(mLayer.composeDataReport(report.data(), fresh, resent, 0));
        // 8 header bytes + 7 payload bytes.
        QCOMPARE(fresh, 15u);
        QCOMPARE(resent, 0u);
        QCOMPARE(report.mid(6, 15), packet(1, 1, "payload"));
        // The checksum at offset 2 covers the full 4090 bytes behind it, not just the 15 that are
        // in use.
        QCOMPARE(gfGetBigEndian32(report.constData() + 2),
                 ReportLayer::computeChecksum(report.constData() + 6, 4090));
    }
};

QTEST_GUILESS_MAIN(TestUsbReportLayer)
#include "tst_UsbReportLayer.moc"
