/*
 * Checks a battery monitor against a made-up power-supply folder. Each test writes supply values
 * into the tree, lets the monitor read them at mpStart(), through check() or on its timer, and
 * compares the signals and log lines that follow. Signal counts run on through a test, while
 * expect() clears the captured log after each step. init() builds a fresh tree and monitor, with
 * the alarm threshold at 10 percent.
 */
#include "BatteryMonitor.h"
#include "CapturingLogSink.h"
#include "ICLoggerModel.h"
#include "PowerSupplyTree.h"
#include "platform/linux/SysfsPowerStatus.h"

#include <QSignalSpy>
#include <QTest>

class BatteryMonitorTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        mvTree = std::make_unique<PowerSupplyTree>();
        mvMonitor =
            std::make_unique<BatteryMonitor>(std::make_unique<platform::SysfsPowerStatus>(mvTree->root()));
        mvMonitor->mpSetThreshold(10);
        // The spies exist before mpStart(), so the change signalled by its first reading counts as
        // number 1.
        mvAlarms = std::make_unique<QSignalSpy>(mvMonitor.get(), &BatteryMonitor::sgAlarm);
        mvChanges = std::make_unique<QSignalSpy>(mvMonitor.get(), &BatteryMonitor::sgChanged);
        mvSink = CapturingLogSink::attach(0);
    }

    void cleanup()
    {
        mvSink->detach();
        mvAlarms.reset();
        mvChanges.reset();
        // The monitor goes before the tree whose root it was given to read.
        mvMonitor.reset();
        mvTree.reset();
    }

    // One alarm per run: not for the same state again, not for a lower charge, not after plugging
    // in and out.
    void alarmOnce()
    {
        mvTree->setLaptop(true, 50);
        mvMonitor->mpStart();
        expect(1, 0, "Battery status: Plugged in: yes, Percentage: 50, Seconds left: -1");

        mvTree->setLaptop(false, 9);
        check();
        // 9 is below the threshold of 10, so the alarm count rises to 1. The expected times allow
        // 180 seconds per percent: 9 * 180 = 1620, and 8 * 180 = 1440 further down.
        expect(2, 1, "Battery status: Plugged in: no, Percentage: 9, Seconds left: 1620");
        QCOMPARE(mvAlarms->first(), (QList<QVariant>{9, 1620}));

        check();
        expect(2, 1, nullptr);

        mvTree->setLaptop(false, 8);
        check();
        expect(3, 1, "Battery status: Plugged in: no, Percentage: 8, Seconds left: 1440");

        mvTree->setLaptop(true, 5);
        check();
        expect(4, 1, "Battery status: Plugged in: yes, Percentage: 5, Seconds left: -1");
        mvTree->setLaptop(false, 5);
        check();
        expect(5, 1, "Battery status: Plugged in: no, Percentage: 5, Seconds left: 900");
    }

    void noBatteryNeverAlarms()
    {
        mvTree->set(QStringLiteral("AC"), QStringLiteral("type"), "Mains");
        mvTree->set(QStringLiteral("AC"), QStringLiteral("online"), "0");
        mvMonitor->mpStart();
        // Although the mains supply reads offline, the absence of a battery gives plugged in, with
        // 255 for the percentage and -1 for the time.
        expect(1, 0, "Battery status: Plugged in: yes, Percentage: 255, Seconds left: -1");
    }

    // An unreadable supply keeps the last values and warns once until a read works again.
    void unreadableTree()
    {
        mvTree->setLaptop(false, 40);
        mvMonitor->mpStart();
        expect(1, 0, "Battery status: Plugged in: no, Percentage: 40, Seconds left: 7200");

        const QString warning =
            QStringLiteral("[BatteryMonitor::mpOnCheckBatteryStatus] The power status cannot "
                           "be read; keeping the last values.");
        for (int round = 0; round < 2; ++round) {
            mvTree->breakFolder();
            check();
            check();
            QTRY_VERIFY(mvSink->contains(warning));
            // A second warning, from the second check, would need time to reach the sink, so the
            // exact comparison waits first.
            QTest::qWait(50);
            QCOMPARE(mvSink->messages(), QStringList{warning});
            // The variables start with values other than the expected ones, so a call that left
            // them untouched would fail.
            bool pluggedIn = true;
            int percentage = 0, secondsLeft = 0;
            mvMonitor->mpGetStatus(pluggedIn, percentage, secondsLeft);
            QCOMPARE(pluggedIn, false);
            QCOMPARE(percentage, 40);
            QCOMPARE(secondsLeft, 7200);
            QCOMPARE(mvChanges->count(), 1);
            mvSink->clear();

            // A working read in between re-arms the warning.
            mvTree->repairFolder();
            // The same values as before the failure are no change, so the count stays at 1.
            mvTree->setLaptop(false, 40);
            check();
            QCOMPARE(mvChanges->count(), 1);
        }
    }

    void pollsOnItsTimer()
    {
        mvMonitor->mpSetPollInterval(50);
        mvTree->setLaptop(true, 80);
        mvMonitor->mpStart();
        QCOMPARE(mvChanges->count(), 1);
        mvTree->setLaptop(true, 81);
        // Nothing calls check() here, so the second change has to come from the timer.
        QTRY_COMPARE(mvChanges->count(), 2);
    }

private:
    void check() { mvMonitor->mpOnCheckBatteryStatus(); }

    // The signals so far and the one line the last step logged (none when null).
    void expect(int changes, int alarms, const char *logged)
    {
        QCOMPARE(mvChanges->count(), changes);
        QCOMPARE(mvAlarms->count(), alarms);
        if (logged) {
            QTRY_COMPARE(mvSink->messages(), QStringList{QString::fromLatin1(logged)});
        } else {
            QTest::qWait(50);
            QCOMPARE(mvSink->messages(), QStringList{});
        }
        mvSink->clear();
    }

    std::unique_ptr<PowerSupplyTree> mvTree;
    std::unique_ptr<BatteryMonitor> mvMonitor;
    std::unique_ptr<QSignalSpy> mvAlarms;
    std::unique_ptr<QSignalSpy> mvChanges;
    CapturingLogSink *mvSink = nullptr;
};

QTEST_GUILESS_MAIN(BatteryMonitorTest)
#include "tst_BatteryMonitor.moc"
