/*
 * Checks the clock exchange between a host and a button by feeding TimestampSync hand-made 60-byte
 * messages while a fake clock supplies the time. The object is driven as initiator, which sends T1
 * and works out offset and delay from the answer, and as responder, which fills in its own times.
 * Because the class reads the clock inside its calls, a test sets sgNow just before the call that
 * should see that time.
 */
#include "TimestampSync.h"

#include <QTest>
#include <cmath>

namespace {

// Time in seconds, shared by the tests through fakeNow(); it keeps its value from one test to the
// next until it is set again.
double sgNow = 0;
double fakeNow()
{
    return sgNow;
}

// Builds a message with t1 at byte 0, t2 at 8, t3 at 16, t5 at 32, base at 40 and rate at 48; the
// rest stays zero. Base and rate are written lowest byte first, so a base of 5000 (0x1388) becomes
// 88 13 00 00.
QByteArray answer(double t1, double t2, double t3, double t5, uint32_t base, uint32_t rate)
{
    QByteArray m(60, 0);
    TimestampSync::writeTimeStamp(m.data(), t1);
    TimestampSync::writeTimeStamp(m.data() + 8, t2);
    TimestampSync::writeTimeStamp(m.data() + 16, t3);
    TimestampSync::writeTimeStamp(m.data() + 32, t5);
    for (int i = 0; i < 4; ++i) {
        m[40 + i] = char(base >> (8 * i));
        m[48 + i] = char(rate >> (8 * i));
    }
    return m;
}

} // namespace

class TestButtonTimestampSync : public QObject
{
    Q_OBJECT
private slots:
    // The clock is set for the whole class, not for one object, so cleanup() takes the fake one
    // out again after each test.
    void init() { TimestampSync::setClock(&fakeNow); }
    void cleanup() { TimestampSync::setClock(nullptr); }

    void exchangeGivesOffsetDelayAndButtonTime()
    {
        TimestampSync sync;
        sync.mpResetSync(true);
        QVERIFY(!sync.mpIsClockValid());
        QCOMPARE(sync.mpGetTimestamp(true), 0u); // no exchange yet
        QVERIFY(sync.mpTryStartSync());
        // A second start is refused while an exchange is under way.
        QVERIFY(!sync.mpTryStartSync());
        sgNow = 10.0;
        QByteArray sent(sync.mpGetNextSyncMessage(), 60);
        QCOMPARE(sent.left(8), QByteArray::fromHex("0a00000000000000")); // T1, little-endian
        QCOMPARE(sent.mid(8), QByteArray(52, 0));
        sgNow = 10.5;
        sync.mpProcessSyncMessage(answer(10.0, 20.5, 20.75, 20.0, 5000, 1000).constData(), 60);
        // The answer arrives at T4 = 10.5. The offset is ((20.5 - 10.0) + (20.75 - 10.5)) / 2 =
        // 10.375, and the delay is the round trip of 0.5 less the 0.25 spent at the other side.
        QCOMPARE(sync.offset(), 10.375);
        QCOMPARE(sync.delay(), 0.25);
        QCOMPARE(int(sync.state()), int(TimestampSync::Idle));
        sync.mpSetClockValid(true);
        sgNow = 10.625;
        // Local time 10.625 plus offset 10.375 is 21.0, one second after the reference 20.0. At
        // 1000 ticks a second that adds 1000 to the base of 5000.
        QCOMPARE(sync.mpGetTimestamp(true), 6000u);
        QCOMPARE(sync.mpGetTimestamp(false), 5000u);
    }

    void wrongLengthsAreIgnored()
    {
        TimestampSync sync;
        sync.mpTryStartSync();
        sgNow = 3.0;
        sync.mpGetNextSyncMessage();
        // One byte short of 60: the message must change nothing, so the exchange keeps waiting and
        // the offset stays 0.
        sync.mpProcessSyncMessage(answer(3.0, 9, 9, 9, 1, 1).constData(), 59);
        QCOMPARE(int(sync.state()), int(TimestampSync::InitiatorSent));
        QCOMPARE(sync.offset(), 0.0);
    }

    // The reply repeats the initiator's T1 (7.0) and adds the time of receipt (101.0), the time of
    // sending (101.5) and the reference taken at the reset (100.0).
    void responderAnswersWithItsReference()
    {
        TimestampSync button;
        sgNow = 100.0;
        button.mpResetSync(false);
        sgNow = 101.0;
        button.mpProcessSyncMessage(answer(7.0, 0, 0, 0, 0, 0).constData(), 60);
        sgNow = 101.5;
        QByteArray reply(button.mpGetNextSyncMessage(), 60);
        QCOMPARE(TimestampSync::readTimeStamp(reply.constData()), 7.0);
        QCOMPARE(TimestampSync::readTimeStamp(reply.constData() + 8), 101.0);
        QCOMPARE(TimestampSync::readTimeStamp(reply.constData() + 16), 101.5);
        QCOMPARE(TimestampSync::readTimeStamp(reply.constData() + 32), 100.0);
    }

    void outOfRangeTimesStayDefined_data()
    {
        QTest::addColumn<double>("local");
        QTest::addColumn<uint>("expected");
        // Button time = (local + 0 - 2) x 1000 + 0, wrapping at 32 bits.
        QTest::newRow("plain") << 3.0 << 1000u;
        // 4294970 - 2 = 4294968 seconds make 4294968000 ticks, which is 704 after the wrap at
        // 4294967296.
        QTest::newRow("wraps past 2^32") << 4294970.0 << uint(uint64_t(4294968) * 1000 % 4294967296ull);
        QTest::newRow("far beyond int64") << 1e300 << 0u;
        QTest::newRow("not a number") << std::nan("") << 0u;
    }
    void outOfRangeTimesStayDefined()
    {
        QFETCH(double, local);
        QFETCH(uint, expected);
        TimestampSync sync;
        sync.mpTryStartSync();
        sgNow = 1.0;
        sync.mpGetNextSyncMessage();
        // With all four exchange times at 1.0 the offset is 0, leaving only the reference of 2.0
        // and the rate of 1000 in the formula.
        sync.mpProcessSyncMessage(answer(1.0, 1.0, 1.0, 2.0, 0, 1000).constData(), 60);
        sgNow = local;
        QCOMPARE(sync.mpGetTimestamp(true), expected);

        char stamp[8];
        // A negative time is stored as zero, and one too large for the format is held below 2^32
        // seconds.
        TimestampSync::writeTimeStamp(stamp, -5.0);
        QCOMPARE(QByteArray(stamp, 8), QByteArray(8, 0));
        TimestampSync::writeTimeStamp(stamp, 1e300);
        QCOMPARE(TimestampSync::readTimeStamp(stamp) < 4294967296.0, true);
    }
};

QTEST_GUILESS_MAIN(TestButtonTimestampSync)
#include "tst_ButtonTimestampSync.moc"
