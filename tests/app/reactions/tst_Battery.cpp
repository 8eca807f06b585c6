#include "BatteryStatistics.h"

#include <QtTest>

class BatteryTest : public QObject
{
    Q_OBJECT

private slots:
    void statistics_data();
    void statistics();
};

namespace {

struct Update
{
    qint64 elapsedMs;
    bool pluggedIn;
    int percentage;
};

} // namespace

Q_DECLARE_METATYPE(QList<Update>)

// A series of updates with threshold 10 and the text of the last one.
void BatteryTest::statistics_data()
{
    QTest::addColumn<QList<Update>>("updates");
    QTest::addColumn<QString>("text");

    QTest::newRow("80 to 70 in 20 min") << QList<Update>{{0, false, 80}, {20 * 60000, false, 70}}
                                        << QStringLiteral("Battery\n\nPlugged in: no\nPercentage: 70 %\n"
                                                          "Rate: -0.5 %/m");
    QTest::newRow("first minute rate 0") << QList<Update>{{1000, true, 90}, {59999, false, 85}}
                                         << QStringLiteral("Battery\n\nPlugged in: no\nPercentage: 85 %\n"
                                                           "Rate: 0 %/m");
    QTest::newRow("six digits") << QList<Update>{{0, false, 50}, {3 * 60000 + 59999, false, 49}}
                                << QStringLiteral("Battery\n\nPlugged in: no\nPercentage: 49 %\n"
                                                  "Rate: -0.333333 %/m");
    QTest::newRow("threshold minute kept")
        << QList<Update>{{0, false, 12},
                         {5 * 60000, false, 10},
                         {9 * 60000, false, 8},
                         {12 * 60000, true, 12}}
        << QStringLiteral(
               "Battery\n\nPlugged in: yes\nPercentage: 12 %\nRate: 0 %/m\nTime to reach 10 %: 5 m");
    QTest::newRow("at start below threshold") << QList<Update>{{30000, false, 5}}
                                              << QStringLiteral("Battery\n\nPlugged in: no\nPercentage: 5 %\n"
                                                                "Rate: 0 %/m\nTime to reach 10 %: 0 m");
}

void BatteryTest::statistics()
{
    QFETCH(QList<Update>, updates);
    QFETCH(QString, text);
    BatteryStatistics statistics(10);
    QString last;
    for (const Update &update : updates)
        last = statistics.mpUpdate(update.elapsedMs, update.pluggedIn, update.percentage);
    QCOMPARE(last, text);
    QCOMPARE(statistics.mpGetPercentageAtStart(), updates.first().percentage);
}

QTEST_GUILESS_MAIN(BatteryTest)
#include "tst_Battery.moc"
