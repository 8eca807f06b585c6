/*
 * Tests the battery statistics first as a calculation of their own and then through the core,
 * where they appear as a popup, and checks the way of the low-battery alarm. The calculation is
 * fed with elapsed times directly. The tests of the monitor change the power-supply tree, where
 * needed set the rig's clock, and then call the monitor's check slot, so twenty minutes pass
 * without any waiting. The alarm enters through a slot of the core and is looked for in the calls
 * of the connection thread.
 */
#include "BatteryStatistics.h"
#include "CapturingLogSink.h"
#include "ReactionsRig.h"
#include "ReactionsTestHelpers.h"

#include <QSignalSpy>
#include <QTest>

namespace {

struct Update
{
    // Time since the start of the statistics, not since the previous update.
    qint64 elapsedMs;
    bool pluggedIn;
    int percentage;
};

} // namespace

// QTest needs the list type registered to carry a whole series in one data column.
Q_DECLARE_METATYPE(QList<Update>)

class BatteryTest : public QObject
{
    Q_OBJECT

private slots:
    void statistics_data();
    void statistics();
    void statisticsPopupFollowsTheMonitor();
    void noPopupWithoutStatistics();
    void alarmReachesTheRoomDisplayOnly();
};

// Series of updates with threshold 10, and the text of the last one.
void BatteryTest::statistics_data()
{
    QTest::addColumn<QList<Update>>("updates");
    QTest::addColumn<QString>("text");

    // The rate is the change since the start divided by whole minutes: (70 - 80) / 20 = -0.5.
    QTest::newRow("80 to 70 in 20 min") << QList<Update>{{0, false, 80}, {20 * 60000, false, 70}}
                                        << QStringLiteral("Battery\n\nPlugged in: no\nPercentage: 70 %\n"
                                                          "Rate: -0.5 %/m");
    // 59999 ms are 0 whole minutes; the rate is then given as 0 instead of dividing by zero.
    QTest::newRow("first minute rate 0") << QList<Update>{{1000, true, 90}, {59999, false, 85}}
                                         << QStringLiteral("Battery\n\nPlugged in: no\nPercentage: 85 %\n"
                                                           "Rate: 0 %/m");
    // 239999 ms count as 3 whole minutes, so the rate is -1 / 3, written with six digits.
    QTest::newRow("six digits") << QList<Update>{{0, false, 50}, {3 * 60000 + 59999, false, 49}}
                                << QStringLiteral("Battery\n\nPlugged in: no\nPercentage: 49 %\n"
                                                  "Rate: -0.333333 %/m");
    // The threshold of 10 is first reached after 5 minutes. Neither the lower value at 9 minutes
    // nor the recovery to 12 % moves that time, and 12 - 12 gives a rate of 0.
    QTest::newRow("threshold minute kept")
        << QList<Update>{{0, false, 12},
                         {5 * 60000, false, 10},
                         {9 * 60000, false, 8},
                         {12 * 60000, true, 12}}
        << QStringLiteral(
               "Battery\n\nPlugged in: yes\nPercentage: 12 %\nRate: 0 %/m\nTime to reach 10 %: 5 m");
    // Starting at 5 %, already below the threshold, counts as reaching it in minute 0.
    QTest::newRow("at start below threshold") << QList<Update>{{30000, false, 5}}
                                              << QStringLiteral("Battery\n\nPlugged in: no\nPercentage: 5 %\n"
                                                                "Rate: 0 %/m\nTime to reach 10 %: 0 m");
}

void BatteryTest::statistics()
{
    QFETCH(QList<Update>, updates);
    QFETCH(QString, text);
    // One object takes the whole series, because it remembers the starting percentage and the
    // minute of the threshold between updates.
    BatteryStatistics statistics;
    QString last;
    for (const Update &update : updates)
        last = statistics.mpUpdate(10, update.elapsedMs, update.pluggedIn, update.percentage).text;
    QCOMPARE(last, text);
    QCOMPARE(statistics.percentageAtStart, updates.first().percentage);
}

// "-batterymonitor": the popup shows at start and each change of the monitor updates text, bar and log.
void BatteryTest::statisticsPopupFollowsTheMonitor()
{
    CapturingLogSink *sink = CapturingLogSink::attach(0);
    ReactionsRig::Options options;
    options.batteryStatistics = true;
    ReactionsRig rig(options);
    // The pointer is kept across the update below, which has to change this popup rather than open
    // another.
    UserMessage *popup = gfFindPopup(rig.core(), QStringLiteral("battery"));
    QVERIFY(popup);
    QCOMPARE(popup->mpGetText(), QStringLiteral("Battery\n\nPlugged in: yes\nPercentage: 50 %\nRate: 0 %/m"));
    QCOMPARE(popup->mpGetDisplayTime(), -1);

    // Tree and clock are set before the check, which reads both. 1200500 ms are 20 whole minutes,
    // and (40 - 50) / 20 gives -0.5.
    rig.power().setLaptop(false, 40);
    rig.setBatteryClock(20 * 60000 + 500);
    rig.batteryMonitor().mpOnCheckBatteryStatus();
    QCOMPARE(popup->mpGetText(),
             QStringLiteral("Battery\n\nPlugged in: no\nPercentage: 40 %\nRate: -0.5 %/m"));
    QCOMPARE(popup->mpGetProgress(), 40);
    QVERIFY(sink->contains(QStringLiteral(
        "Battery statistics. Minutes since start: 20 m. Percentage at start: 50. Percentage now: 40.")));
    sink->detach();
}

void BatteryTest::noPopupWithoutStatistics()
{
    ReactionsRig rig;
    QVERIFY(!gfFindPopup(rig.core(), QStringLiteral("battery")));
    rig.power().setLaptop(false, 40);
    QSignalSpy changes(&rig.batteryMonitor(), &BatteryMonitor::sgChanged);
    rig.batteryMonitor().mpOnCheckBatteryStatus();
    // Proves that the monitor noticed the change, so the missing popup is not merely a missed
    // update.
    QCOMPARE(changes.size(), 1);
    QVERIFY(!gfFindPopup(rig.core(), QStringLiteral("battery")));
}

// No thread: the alarm is dropped. With one, the room display gets it under the user's name.
void BatteryTest::alarmReachesTheRoomDisplayOnly()
{
    ReactionsRig rig;
    rig.core().mpOnBatteryMonitorAlarm(9, 1620);
    QVERIFY(rig.calls().isEmpty());

    rig.core().mpConnectWithBaseUnit();
    QVERIFY(rig.thread());
    rig.core().mpOnBatteryMonitorAlarm(9, 1620);
    // A recorded call is the method name with its arguments separated by a bar. Of the two alarm
    // values only the 9 appears in the message. Comparing the whole list also shows that
    // connecting recorded nothing.
    QCOMPARE(rig.calls(),
             QStringList{QStringLiteral("mpShowMessageOnDisplay(%1|Your battery is low! 9% left.)")
                             .arg(rig.core().mpGetUserName())});
    QVERIFY(!gfFindPopup(rig.core(), QStringLiteral("battery")));
}

QTEST_MAIN(BatteryTest)
#include "tst_Battery.moc"
