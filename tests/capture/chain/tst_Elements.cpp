/*
 * Checks the element base classes without a grabber around them: how a pushed item travels along
 * linked elements and who locks it on the way, how long a load limit makes an element pause, and
 * when a capture region counts as changed. RecordingElement notes the lock owners seen at work
 * time, so the tests read them once mpPushData has returned.
 */
#include "CapturingLogSink.h"
#include "ChainFixtures.h"
#include "TVKCapturingElement.h"

#include <QTest>

class TestElements : public QObject
{
    Q_OBJECT
private slots:
    void pushHoldsWorksPassesAndReleases_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("enabled") << true;
        QTest::newRow("disabled") << false;
    }

    void pushHoldsWorksPassesAndReleases()
    {
        QFETCH(bool, enabled);
        RecordingElement first(QStringLiteral("first"));
        RecordingElement last(QStringLiteral("last"));
        first.mpSetEnabled(enabled);
        first.mpSetNextElement(&last);
        HeldItem item(4, 4);
        first.mpPushData(item.get());
        // A disabled element skips its own work but still locks the item and hands it on, so last
        // sees the same owners in both rows.
        QCOMPARE(first.count(), enabled ? 1 : 0);
        QCOMPARE(last.count(), 1);
        // The last element works on the item while every element before it still holds it.
        QCOMPARE(last.owners().value(0), QStringLiteral("test,first,last"));
        QCOMPARE(item->mpGetLockOwners(), QStringList{QStringLiteral("test")});
    }

    void lastElementReleasesAnItemItAlonHolds()
    {
        RecordingElement only;
        auto *item = new TVKScreenGrabberData(1, nullptr);
        item->mpLock(QStringLiteral("pool"));
        only.mpPushData(item);
        QCOMPARE(only.count(), 1);
        // The pool lock still stands here, and by itself it does not count as use.
        QVERIFY(!item->mpIsInUse());
        item->mpUnlock(QStringLiteral("pool"));
    }

    void loadLimitSleep_data()
    {
        QTest::addColumn<float>("load");
        QTest::addColumn<int>("work");
        QTest::addColumn<int>("sleep");
        // The pause is work * (1 - load) / load, at most 1000 ms: 70 * 0.3 / 0.7 = 30, while 400 *
        // 0.9 / 0.1 = 3600 is cut to 1000.
        QTest::newRow("half: as long as the work") << 0.5f << 40 << 40;
        QTest::newRow("0.7: three sevenths") << 0.7f << 70 << 30;
        QTest::newRow("0.25: three times") << 0.25f << 100 << 300;
        QTest::newRow("0.1 of 400 ms: capped at 1 s") << 0.1f << 400 << 1000;
        QTest::newRow("no work") << 0.5f << 0 << 0;
        QTest::newRow("load 0: longest pause") << 0.0f << 5 << 1000;
        // Only the top is limited: 10 * (1 - 2) / 2 = -5 comes back unclamped.
        QTest::newRow("load over 1: negative") << 2.0f << 10 << -5;
    }

    void loadLimitSleep()
    {
        QFETCH(float, load);
        QFETCH(int, work);
        QFETCH(int, sleep);
        QCOMPARE(TVKScreenGrabberElement::mpLoadLimitSleep(load, work), sleep);
    }

    void captureRegionBaseStoresOnlyChanges()
    {
        struct Probe : TVKCapturingElementBase
        {
            Probe() : TVKCapturingElementBase(QStringLiteral("probe")) {}
            int changes = 0;
            void mpSetCaptureRegion(int x, int y, int w, int h, bool alpha, int rotation) override
            {
                changes += mfStoreCaptureRegion(x, y, w, h, alpha, rotation);
            }
        } probe;
        probe.mpSetCaptureRegion(0, 0, 0, 0, false, 0); // rotation was never set: a change
        probe.mpSetCaptureRegion(0, 0, 0, 0, false, 0);
        probe.mpSetCaptureRegion(0, 0, 0, 0, false, 1);
        probe.mpSetCaptureRegion(0, 0, 0, 0, true, 1);
        // The repeated second call adds nothing: 1 + 0 + 1 + 1 = 3.
        QCOMPARE(probe.changes, 3);
    }
};

QTEST_GUILESS_MAIN(TestElements)
#include "tst_Elements.moc"
