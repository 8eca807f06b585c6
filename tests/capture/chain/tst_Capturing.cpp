#include "CapturingLogSink.h"
#include "ChainFixtures.h"
#include "TVKCapturingElement.h"

#include <QTest>

namespace {

// Hands out the stamps it was given, one per call.
class ScriptedClock : public TVKTimestampProvider
{
public:
    explicit ScriptedClock(QList<quint32> stamps) : mvStamps(std::move(stamps)) {}
    quint32 mpGetTimestamp() override { return mvStamps.isEmpty() ? 0 : mvStamps.takeFirst(); }

private:
    QList<quint32> mvStamps;
};

} // namespace

class TestCapturing : public QObject
{
    Q_OBJECT
private slots:
    void sameRegionStartsOneThread()
    {
        TVKCapturingElement element;
        element.mpSetCaptureRegion(0, 0, 64, 32, false, 0);
        element.mpSetCaptureRegion(0, 0, 64, 32, false, 0);
        QCOMPARE(element.mpGetThreadStarts(), 1);
        element.mpSetCaptureRegion(0, 0, 64, 32, true, 0);
        element.mpSetCaptureRegion(0, 0, 64, 32, true, 2);
        QCOMPARE(element.mpGetThreadStarts(), 3);
    }

    void grabsQueuedItemsOnItsThreadAndWarnsOnceOnATimestampJump()
    {
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        ScriptedClock clock({100, 50, 60});
        TVKCapturingElement element;
        RecordingElement next;
        element.mpSetNextElement(&next);
        element.mpSetCaptureRegion(10, 20, 64, 32, false, 0);
        HeldItem first(1, 1, &clock);
        HeldItem second(1, 1, &clock);
        HeldItem third(1, 1, &clock);
        for (const HeldItem *item : {&first, &second, &third})
            element.mpPushData(item->get());
        QTRY_COMPARE(next.count(), 3);
        QVERIFY(next.threads().value(0) != QThread::currentThread());
        QCOMPARE(next.owners().value(0), QStringLiteral("test,TVKCapturingElement,RecordingElement"));
        QCOMPARE(first->mvTimestamp, 100u);
        QCOMPARE(third->mvTimestamp, 60u);
        QCOMPARE(first->mpGetCurrentImage()->mpGetSize(), QSize(64, 32));
        QTRY_COMPARE(first->mpGetLockOwners(), QStringList{QStringLiteral("test")});
        QTRY_VERIFY(sink->contains(QStringLiteral("Timestamp jump! From 100 to 50.")));
        QCOMPARE(sink->messages().filter(QStringLiteral("Timestamp jump!")).size(), 1);
        sink->detach();
    }

    void withoutNextElementTheItemIsStillReleased()
    {
        TVKCapturingElement element;
        element.mpSetCaptureRegion(0, 0, 16, 16, false, 0);
        HeldItem item(1, 1);
        item->mvPartialUpdate = true;
        element.mpPushData(item.get());
        QTRY_COMPARE_WITH_TIMEOUT(item->mpGetLockOwners(), QStringList{QStringLiteral("test")}, 30000);
        QCOMPARE(item->mpGetCurrentImage()->mpGetSize(), QSize(16, 16));
        QVERIFY(!item->mvPartialUpdate);
    }

    void disabledElementPassesOnWithoutGrabbing()
    {
        TVKCapturingElement element;
        element.mpSetEnabled(false);
        RecordingElement next;
        element.mpSetNextElement(&next);
        HeldItem item(3, 3);
        element.mpPushData(item.get());
        QCOMPARE(next.count(), 1);
        QCOMPARE(next.threads().value(0), QThread::currentThread());
        QCOMPARE(item->mpGetCurrentImage()->mpGetSize(), QSize(3, 3));
    }

    void stopLetsGoOfQueuedItemsAndTheNextRegionRestarts()
    {
        HeldItem item(1, 1);
        TVKCapturingElement element; // no region yet: no thread takes the item
        element.mpPushData(item.get());
        QCOMPARE(item->mpGetLockOwners().size(), 2);
        element.mpStop();
        QCOMPARE(item->mpGetLockOwners(), QStringList{QStringLiteral("test")});
        element.mpSetCaptureRegion(0, 0, 8, 8, false, 0);
        element.mpStop();
        element.mpSetCaptureRegion(0, 0, 8, 8, false, 0);
        QCOMPARE(element.mpGetThreadStarts(), 2);
    }
};

QTEST_GUILESS_MAIN(TestCapturing)
#include "tst_Capturing.moc"
