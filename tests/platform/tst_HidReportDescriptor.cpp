/*
 * Tests two pure functions that need no device: one derives report lengths from a HID report
 * descriptor, the other picks a device from a list of enumerated paths. Both tests are table
 * driven, with each data function feeding the test of the same name. To cover a new case, add a
 * row.
 */
#include "platform/linux/HidReportDescriptor.h"

#include <QTest>

namespace {

// Put before each non-empty row's bytes, so a row spells out only the items it is about.
const QByteArray kButtonHead = QByteArray::fromHex("0600ff0901a101");

} // namespace

class TestHidReportDescriptor : public QObject
{
    Q_OBJECT
private slots:
    void lengthsComeFromTheDescriptor_data()
    {
        QTest::addColumn<QByteArray>("descriptor");
        QTest::addColumn<uint>("input");
        QTest::addColumn<uint>("output");
        QTest::addColumn<bool>("ids");
        // Report size 8; count 1024 in, 4096 out; no report ids.
        QTest::newRow("no ids") << kButtonHead + QByteArray::fromHex("750896000409018102960010090291 02c0")
                                << 1024u << 4096u << false;
        QTest::newRow("one id adds its byte")
            << kButtonHead + QByteArray::fromHex("85017508953f8102953f9102c0") << 64u << 64u << true;
        // Two ids are two separate reports, so the longest one counts and not their sum; the next
        // row shows items under one id being added.
        QTest::newRow("longest of two ids")
            << kButtonHead + QByteArray::fromHex("850175089510810285027508 96ff03 8102 9504 9102c0") << 1024u
            << 5u << true;
        QTest::newRow("items of one id add up")
            << kButtonHead + QByteArray::fromHex("750195088102750895038102c0") << 4u << 0u << false;
        QTest::newRow("pop restores the pushed size")
            << kButtonHead + QByteArray::fromHex("7508a475109501b4950281 02c0") << 2u << 0u << false;
        QTest::newRow("long item skipped")
            << kButtonHead + QByteArray::fromHex("fe0210aabb750895028102c0") << 2u << 0u << false;
        // What was counted before the cut still stands: the input length is 2, not 0.
        QTest::newRow("truncated item ends the walk")
            << kButtonHead + QByteArray::fromHex("7508950281029600") << 2u << 0u << false;
        QTest::newRow("none declared") << QByteArray() << 0u << 0u << false;
    }
    void lengthsComeFromTheDescriptor()
    {
        QFETCH(QByteArray, descriptor);
        QFETCH(uint, input);
        QFETCH(uint, output);
        QFETCH(bool, ids);
        // For the empty row data() may be null with size 0, and the parser has to accept that.
        std::vector<uint8_t> bytes(descriptor.begin(), descriptor.end());
        const HidReportLengths lengths = gfParseHidReportDescriptor(bytes.data(), bytes.size());
        QCOMPARE(lengths.input, input);
        QCOMPARE(lengths.output, output);
        QCOMPARE(lengths.reportIds, ids);
    }

    void filterNamesPathsExactly_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("useFilter");
        QTest::addColumn<int>("chosen");
        // Enumerated: /dev/hidraw1, /dev/hidraw10, /dev/hidraw2.
        QTest::newRow("no filter: first") << QString() << false << 0;
        // The first entry, /dev/hidraw1, is a prefix of this filter, yet index 1 is expected: only
        // whole paths match.
        QTest::newRow("exact path") << "/dev/hidraw10" << true << 1;
        QTest::newRow("a prefix is not a match") << "/dev/hidraw" << true << -1;
        QTest::newRow("inside a longer path is not a match") << "/dev/hidraw1x" << true << -1;
        // Indexes 0 and 2 both match, and the later one wins.
        QTest::newRow("two paths: the last enumerated") << "/dev/hidraw1;/dev/hidraw2" << true << 2;
        // Blanks around a path are ignored, and the empty part after the comma selects nothing.
        QTest::newRow("spaces and commas") << " /dev/hidraw1 , " << true << 0;
        QTest::newRow("empty filter matches nothing") << "" << true << -1;
    }
    void filterNamesPathsExactly()
    {
        QFETCH(QString, filter);
        QFETCH(bool, useFilter);
        QFETCH(int, chosen);
        const std::vector<std::string> enumerated{"/dev/hidraw1", "/dev/hidraw10", "/dev/hidraw2"};
        const std::string text = filter.toStdString();
        // A null pointer means no filter and takes the first device, while a pointer to an empty
        // string is a filter that matches nothing and gives -1.
        QCOMPARE(gfChooseHidDevice(enumerated, useFilter ? &text : nullptr), chosen);
    }
};

QTEST_GUILESS_MAIN(TestHidReportDescriptor)
#include "tst_HidReportDescriptor.moc"
