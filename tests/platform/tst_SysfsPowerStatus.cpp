/*
 * Checks how a folder of power supply attributes becomes one reading of plugged-in state,
 * percentage and seconds left. One table builds valid trees and compares the three values. The
 * other damages a working tree in one way at a time and expects the read to fail without touching
 * the caller's reading. Both go through a temporary PowerSupplyTree whose root is handed to
 * SysfsPowerStatus.
 */
#include "PowerSupplyTree.h"
#include "platform/linux/SysfsPowerStatus.h"

#include <QTest>

// Readings of prepared supply folders: each row lists "supply/attribute=value" lines.
class SysfsPowerStatusTest : public QObject
{
    Q_OBJECT

private slots:
    // A percentage of 255 and a time of -1 are the expected values when there is nothing to tell.
    // In the summed row the rates add up too: 30000000 left at 5000000 an hour is 6 hours, or
    // 21600 seconds, and 30 of 90 is cut to 33.
    void readings_data()
    {
        QTest::addColumn<QStringList>("attributes");
        QTest::addColumn<bool>("pluggedIn");
        QTest::addColumn<int>("percentage");
        QTest::addColumn<int>("secondsLeft");

        // With mains offline, "plugged in" has to come from something else in the rows that expect
        // it.
        const QStringList mainsOff{"AC/type=Mains", "AC/online=0"};
        // 20000000 of 40000000 is 50 %, and at 10000000 an hour it lasts 2 hours, or 7200 seconds.
        QTest::newRow("energy, discharging")
            << (mainsOff + QStringList{"BAT0/type=Battery", "BAT0/status=Discharging",
                                       "BAT0/energy_now=20000000", "BAT0/energy_full=40000000",
                                       "BAT0/power_now=10000000"})
            << false << 50 << 7200;
        // 30 of 90 Wh: the sum, not the mean of 20 % and 50 %.
        QTest::newRow("two batteries summed")
            << (mainsOff + QStringList{"BAT0/type=Battery", "BAT0/status=Discharging",
                                       "BAT0/energy_now=10000000", "BAT0/energy_full=50000000",
                                       "BAT0/power_now=5000000", "BAT1/type=Battery", "BAT1/status=Unknown",
                                       "BAT1/energy_now=20000000", "BAT1/energy_full=40000000",
                                       "BAT1/power_now=0"})
            << false << 33 << 21600;
        // The same sums with charge and current: 1000000 of 4000000 is 25 %, and at 2000000 an
        // hour it lasts half an hour, or 1800 seconds.
        QTest::newRow("charge, discharging")
            << (mainsOff + QStringList{"BAT0/type=Battery", "BAT0/status=Discharging",
                                       "BAT0/charge_now=1000000", "BAT0/charge_full=4000000",
                                       "BAT0/current_now=2000000"})
            << false << 25 << 1800;
        // Without amounts the ready-made percentage is taken, but no time can be worked out from
        // it.
        QTest::newRow("capacity only")
            << (mainsOff + QStringList{"BAT0/type=Battery", "BAT0/status=Discharging", "BAT0/capacity=67"})
            << false << 67 << -1;
        // A rate of 0 cannot be divided by, so the time stays unknown while the percentage still
        // holds.
        QTest::newRow("discharging at no rate")
            << (mainsOff + QStringList{"BAT0/type=Battery", "BAT0/status=Discharging",
                                       "BAT0/energy_now=20000000", "BAT0/energy_full=40000000",
                                       "BAT0/power_now=0"})
            << false << 50 << -1;
        // One online supply is enough, even with mains offline. No time is given although a rate
        // is present, because the battery is filling.
        QTest::newRow("charging from USB") << QStringList{"ucsi/type=USB_C",
                                                          "ucsi/online=1",
                                                          "AC/type=Mains",
                                                          "AC/online=0",
                                                          "BAT0/type=Battery",
                                                          "BAT0/status=Charging",
                                                          "BAT0/energy_now=20000000",
                                                          "BAT0/energy_full=40000000",
                                                          "BAT0/power_now=10000000"}
                                           << true << 50 << -1;
        // A machine without a battery must be running on outside power, whatever AC/online says.
        QTest::newRow("no battery") << mainsOff << true << 255 << -1;
        QTest::newRow("a mouse's battery is no battery")
            << (mainsOff + QStringList{"hidpp/type=Battery", "hidpp/scope=Device", "hidpp/capacity=5"})
            << true << 255 << -1;
        // An empty set of supplies is a valid reading, unlike the missing folder in unreadable().
        QTest::newRow("nothing at all") << QStringList{} << true << 255 << -1;
    }

    void readings()
    {
        QFETCH(QStringList, attributes);
        QFETCH(bool, pluggedIn);
        QFETCH(int, percentage);
        QFETCH(int, secondsLeft);
        PowerSupplyTree tree;
        tree.repairFolder();
        for (const QString &line : attributes) {
            // "BAT0/energy_now=20000000" is cut at the first '=' and then at the first '/', giving
            // supply BAT0, attribute energy_now and the value.
            const QString key = line.section('=', 0, 0);
            tree.set(key.section('/', 0, 0), key.section('/', 1), line.section('=', 1).toUtf8());
        }
        platform::PowerReading reading;
        QVERIFY(platform::SysfsPowerStatus(tree.root()).read(&reading));
        QCOMPARE(reading.pluggedIn, pluggedIn);
        QCOMPARE(reading.percentage, percentage);
        QCOMPARE(reading.secondsLeft, secondsLeft);
    }

    void unreadable_data()
    {
        // unreadable() compares these strings by hand and sends an unmatched one to its last
        // branch, so a new fault needs a branch of its own there.
        QTest::addColumn<QString>("fault");
        QTest::newRow("no folder") << "no folder";
        QTest::newRow("a file in place of the folder") << "file";
        QTest::newRow("a value that is no number") << "garbage";
        QTest::newRow("a value that cannot be read") << "folder value";
    }

    void unreadable()
    {
        QFETCH(QString, fault);
        PowerSupplyTree tree;
        tree.setLaptop(false, 50);
        // The last branch puts a folder where the AC/online file was. Opening it as a file to read
        // fails even for root, which removing permission bits would not achieve. The folder is
        // made under another name first, since the file still holds the name.
        if (fault == QLatin1String("no folder"))
            tree.removeAll();
        else if (fault == QLatin1String("file"))
            tree.breakFolder();
        else if (fault == QLatin1String("garbage"))
            tree.set(QStringLiteral("BAT0"), QStringLiteral("energy_now"), "n/a");
        else
            QVERIFY(QDir(tree.root()).mkpath(QStringLiteral("sys/class/power_supply/AC/online.d")) &&
                    QFile::remove(tree.root() + QStringLiteral("/sys/class/power_supply/AC/online")) &&
                    QDir(tree.root())
                        .rename(QStringLiteral("sys/class/power_supply/AC/online.d"),
                                QStringLiteral("sys/class/power_supply/AC/online")));
        platform::PowerReading reading;
        // A value no row would produce by chance, so the last check shows that a failed read
        // leaves the caller's reading as it was.
        reading.percentage = 42;
        QVERIFY(!platform::SysfsPowerStatus(tree.root()).read(&reading));
        QCOMPARE(reading.percentage, 42);
    }
};

// Needs no GUI application, so the tests run without a display.
QTEST_GUILESS_MAIN(SysfsPowerStatusTest)
#include "tst_SysfsPowerStatus.moc"
