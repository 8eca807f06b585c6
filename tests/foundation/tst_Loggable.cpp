/*
 * Checks how a logging base class turns levels and placeholder text into logger items. A capturing
 * sink is attached before each data row and detached after it, so a test sees just the items of
 * its own calls. The tests log through a small subclass whose switch they control, then compare
 * the types and messages the sink collected.
 */
#include "CapturingLogSink.h"
#include "Loggable.h"

#include <QTest>

namespace {

// Supplies the overridable switch, which a test can flip between calls through the public field.
class Driver : public Loggable
{
public:
    bool enabled = true;
    bool mpIsLoggingEnabled() override { return enabled; }
};

} // namespace

class TestLoggable : public QObject
{
    Q_OBJECT
    CapturingLogSink *mvSink = nullptr;

private slots:
    void init() { mvSink = CapturingLogSink::attach(0); }
    void cleanup() { mvSink->detach(); }

    // Levels count down in severity while types count up, so 0 to 3 map to 5 - level. Level 4
    // breaks the pattern and becomes 0, skipping type 1, and values outside 0 to 4 become -1.
    void levelsBecomeLogTypes_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("type");
        QTest::newRow("0 fatal") << 0 << 5;
        QTest::newRow("1 error") << 1 << 4;
        QTest::newRow("2 warn") << 2 << 3;
        QTest::newRow("3 info") << 3 << 2;
        QTest::newRow("4 debug") << 4 << 0;
        QTest::newRow("5 status") << 5 << -1;
        QTest::newRow("-1 status") << -1 << -1;
    }

    // Sends the same level through the single-argument, list and static calls, which must agree on
    // the type. The static one needs no object.
    void levelsBecomeLogTypes()
    {
        QFETCH(int, level);
        QFETCH(int, type);
        Driver driver;
        driver.mpLog(level, QStringLiteral("value %1"), 3);
        driver.mpLogList(level, QStringLiteral("list"), {});
        Loggable::mfLogMessage(level, QStringLiteral("static"));
        const QList<ICLoggerItem> items = mvSink->items();
        QCOMPARE(items.size(), 3);
        for (const ICLoggerItem &item : items) {
            QCOMPARE(item.mpGetType(), type);
            QCOMPARE(item.mpGetClassId(), qint64(0));
        }
        QCOMPARE(mvSink->messages(), (QStringList{"value 3", "list", "static"}));
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QString>("logged");

        QTest::newRow("number and text")
            << "[A::b] %1 of %2" << QVariantList{7, "text"} << "[A::b] 7 of text";
        QTest::newRow("any order, repeated") << "%2-%1-%2" << QVariantList{"a", "b"} << "b-a-b";
        // All digits after the percent sign are read as one number: the result is "a j", not "a"
        // followed by "a0".
        QTest::newRow("%10 is the tenth argument")
            << "%1 %10" << QVariantList{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"} << "a j";
        // A number beyond the list is left whole and is not reread as %1 followed by a zero.
        QTest::newRow("%10 without ten arguments stays") << "%1 %10" << QVariantList{"a"} << "a %10";
        // Replacement is a single pass: the "%2" that comes in as the first argument stays,
        // although a second argument exists.
        QTest::newRow("argument text is not replaced again") << "%1 %2" << QVariantList{"%2", "x"} << "%2 x";
        // Numbering starts at 1, so %0 has no argument, and %3 exceeds the two given. A percent
        // sign without a number is plain text.
        QTest::newRow("unnumbered and unknown stay")
            << "100% %0 %3 %" << QVariantList{"a", "b"} << "100% %0 %3 %";
        QTest::newRow("empty list logs the format") << "%1 as is" << QVariantList{} << "%1 as is";
    }

    void placeholders()
    {
        QFETCH(QString, format);
        QFETCH(QVariantList, arguments);
        QFETCH(QString, logged);
        Driver driver;
        driver.mpLogList(2, format, arguments);
        QCOMPARE(mvSink->messages(), QStringList{logged});
        QCOMPARE(mvSink->items().first().mpGetType(), 3);
    }

    // With one argument each %1 is filled, and %2 stays as it is.
    void singleArgumentReplacesEveryFirstPlaceholder()
    {
        Driver driver;
        driver.mpLog(3, QStringLiteral("%1 and %1, not %2"), QStringLiteral("x"));
        QCOMPARE(mvSink->messages(), QStringList{"x and x, not %2"});
    }

    // Uses level 0, the most severe, to show that the switch outranks severity in both member
    // calls.
    void disabledLogsNothing()
    {
        Driver driver;
        driver.enabled = false;
        driver.mpLog(0, QStringLiteral("%1"), 1);
        driver.mpLogList(0, QStringLiteral("%1"), {1});
        QVERIFY(mvSink->items().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLoggable)
#include "tst_Loggable.moc"
