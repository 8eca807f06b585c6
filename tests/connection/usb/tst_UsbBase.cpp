/*
 * Checks the small pieces the USB transport is built on: packet numbering, the packet header, the
 * nesting mutex and the replaceable millisecond clock. The numbering tests feed tables of ids to
 * pure functions, while the mutex and clock tests depend on the order of their calls.
 */
#include "FakeTransportClock.h"
#include "TransportBase.h"

#include <QTest>
#include <thread>

class TestUsbBase : public QObject
{
    Q_OBJECT
private slots:
    void packetIdsWrapToOne_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("next");
        QTest::newRow("first") << 0 << 1;
        QTest::newRow("middle") << 41 << 42;
        QTest::newRow("before the end") << 0xFFFE << 0xFFFF;
        // Plain 16-bit addition would give 0 here. Counting goes from 0xFFFF straight to 1, so 0
        // is never handed out as the next id.
        QTest::newRow("wrap skips 0") << 0xFFFF << 1;
    }
    void packetIdsWrapToOne()
    {
        QFETCH(int, id);
        QFETCH(int, next);
        QCOMPARE(int(nextPacketId(uint16_t(id))), next);
    }

    // An id counts as sent before another if the other lies 1 to 150 steps ahead, counted modulo
    // 65536. From 0xFFF0 to 3 that is 19 steps, so the order holds across the wrap.
    void windowOrderAcrossTheWrap_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<bool>("before");
        QTest::newRow("equal ids are not ordered") << 7 << 7 << false;
        QTest::newRow("next") << 7 << 8 << true;
        QTest::newRow("150 ahead") << 7 << 157 << true;
        QTest::newRow("151 ahead") << 7 << 158 << false;
        QTest::newRow("behind") << 8 << 7 << false;
        QTest::newRow("across the wrap") << 0xFFF0 << 3 << true;
    }
    void windowOrderAcrossTheWrap()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(bool, before);
        QCOMPARE(isSentBefore(uint16_t(a), uint16_t(b)), before);
    }

    void headerIsBigEndianAndRoundTrips()
    {
        char bytes[8];
        PacketHeader{3, 4088, 0x1234, 0xFFFF, 0x02}.writeTo(bytes);
        // Reads as channel 03, length 0ff8 (4088), packet id 1234, acknowledged id ffff and flags
        // 02.
        QCOMPARE(QByteArray(bytes, 8), QByteArray::fromHex("030ff81234ffff02"));
        PacketHeader h = PacketHeader::readFrom(bytes);
        QCOMPARE(int(h.channel), 3);
        QCOMPARE(int(h.length), 4088);
        QCOMPARE(int(h.packetId), 0x1234);
        QCOMPARE(int(h.ackId), 0xFFFF);
        QCOMPARE(int(h.flags), 2);
        // The largest packet is the whole 4096 bytes, header included.
        QCOMPARE(QUOLTDATAPACKET_MAXSIZE - QUOLTDATAPACKET_HEADERSIZE, 4088);
    }

    void mutexNestsInOneThreadAndReportsBusyElsewhere()
    {
        Mutex mutex("test");
        MutexLocker outer(mutex);
        // tryLock() returns true when the mutex is busy, the reverse of std::mutex::try_lock().
        QVERIFY(!mutex.tryLock()); // false: not busy for its holder, now held twice
        mutex.unlock();
        bool busy = false;
        // One unlock() has undone the nested lock, but outer still holds the mutex, so another
        // thread must find it busy. The join comes before busy is read, so the two threads never
        // touch it at once.
        std::thread([&] { busy = mutex.tryLock(); }).join();
        QVERIFY(busy);
        QCOMPARE(QString::fromStdString(mutex.name()), QStringLiteral("test"));
    }

    void clockUnstartedWithFlagThenRuns()
    {
        // This process has not read the real clock yet.
        QCOMPARE(gfGetElapsedMilliseconds(true), 0u);
        QVERIFY(gfGetElapsedMilliseconds() < 1000u);
        FakeTransportClock fake(5000);
        QCOMPARE(gfGetElapsedMilliseconds(), 5000u);
        // Under the fake clock a sleep moves the time on by its length, 5000 + 30, so tests need
        // not really wait.
        gfTransportSleep(30);
        QCOMPARE(gfGetElapsedMilliseconds(), 5030u);
    }
};

QTEST_GUILESS_MAIN(TestUsbBase)
#include "tst_UsbBase.moc"
