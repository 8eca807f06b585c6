// Built with _GLIBCXX_DEBUG, whose checked algorithms abort on a comparison that is not a strict
// weak order (such as one that holds for equal ids).
#include "TransportBase.h"

#include <QTest>
#include <algorithm>
#include <random>
#include <vector>

namespace {

struct Record
{
    uint16_t mvId;
};

} // namespace

class TestUsbWindowSort : public QObject
{
    Q_OBJECT
private slots:
    void packetsSortIntoSendingOrderAcrossTheWrap_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::newRow("no wrap") << 10 << 150;
        QTest::newRow("across 0xFFFF") << 0xFFFF - 70 << 150;
        QTest::newRow("single") << 5 << 1;
    }
    void packetsSortIntoSendingOrderAcrossTheWrap()
    {
        QFETCH(int, first);
        QFETCH(int, count);
        std::vector<Record> records;
        uint16_t id = uint16_t(first);
        for (int i = 0; i < count; ++i, id = nextPacketId(id))
            records.push_back({id});
        const std::vector<Record> expected = records;
        std::vector<Record *> inFlight;
        for (Record &r : records)
            inFlight.push_back(&r);
        std::shuffle(inFlight.begin(), inFlight.end(), std::mt19937(42));
        sortByWindow(inFlight);
        for (int i = 0; i < count; ++i)
            QCOMPARE(inFlight[size_t(i)]->mvId, expected[size_t(i)].mvId);
    }
};

QTEST_GUILESS_MAIN(TestUsbWindowSort)
#include "tst_UsbWindowSort.moc"
