/*
 * Tests the stages that reshape a picture or carry it to another thread: scaling, padding, the AV
 * sync square and the hand-over. Scaling and padding draw into the item's spare image, which then
 * becomes the current one, so the tests look at the image pointers or the pixels after the push.
 * The hand-over puts items in a queue that its own thread empties into the next stage; there the
 * tests wait until their own lock is the only one left, which shows that the stages are done with
 * the item.
 */
#include "ChainFixtures.h"
#include "TVKAVSyncElement.h"
#include "TVKLocalAVSyncSink.h"
#include "TVKLocalCommunication.h"
#include "TVKPaddingElement.h"
#include "TVKScalingElement.h"
#include "TVKThreadChangeElement.h"
#include "TempDir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

void paint(TVKScreenGrabberImage *image, quint32 colour)
{
    auto *pixels = reinterpret_cast<quint32 *>(image->mpGetBuffer());
    // Fills the image as one run, which relies on four bytes a pixel and rows that follow each
    // other without a gap.
    std::fill(pixels, pixels + image->mpGetWidth() * image->mpGetHeight(), colour);
}

quint32 pixel(TVKScreenGrabberImage *image, int x, int y)
{
    // The top byte of an RGB32 pixel carries no colour, so it is masked off before comparing.
    return reinterpret_cast<const quint32 *>(image->mpGetScanLine(y))[x] & 0xffffff;
}

} // namespace

class TestShaping : public QObject
{
    Q_OBJECT
private:
    TempDir mvRuntime;

private slots:
    void initTestCase()
    {
        QVERIFY(mvRuntime.isValid());
        // XDG wants this directory open to its owner alone.
        QFile::setPermissions(mvRuntime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(mvRuntime.path()));
    }

    void scaling_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<bool>("scaled");
        QTest::newRow("1080p to 720p") << QSize(1920, 1080) << QSize(1280, 720) << true;
        QTest::newRow("enlarged") << QSize(64, 48) << QSize(128, 96) << true;
        QTest::newRow("same size") << QSize(1920, 1080) << QSize(1920, 1080) << false;
        QTest::newRow("no target") << QSize(1920, 1080) << QSize(-1, -1) << false;
        // Both sides of the target are needed; a missing height is not worked out from the width,
        // and the picture stays as it is.
        QTest::newRow("no target height") << QSize(1920, 1080) << QSize(1280, -1) << false;
    }

    void scaling()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, target);
        QFETCH(bool, scaled);
        HeldItem item(source.width(), source.height());
        TVKScreenGrabberImage *original = item->mpGetCurrentImage();
        paint(original, 0x00336699);
        item->mvTargetWidth = target.width();
        item->mvTargetHeight = target.height();
        item->mvPartialUpdate = true;
        // This region is in source coordinates, so it only remains valid if the picture is not
        // scaled.
        item->mvDirtyRegion = QRegion(5, 5, 10, 10);
        TVKScalingElement scaling;
        scaling.mpPushData(item.get());
        if (!scaled) {
            QCOMPARE(item->mpGetCurrentImage(), original);
            QCOMPARE(item->mvDirtyRegion, QRegion(5, 5, 10, 10));
            return;
        }
        TVKScreenGrabberImage *result = item->mpGetCurrentImage();
        // The images have changed places: the source is now the spare and can be drawn over by a
        // later stage.
        QCOMPARE(item->mpGetSpareImage(), original);
        QCOMPARE(result->mpGetSize(), target);
        QCOMPARE(result->mpGetFormat(), QImage::Format_RGB32);
        // A plain colour must come through the scaling unchanged, and the last row shows that the
        // target is filled to the bottom.
        QCOMPARE(pixel(result, target.width() / 2, target.height() - 1), 0x336699u);
        // Scaling touches the whole picture, so the small region of the source is replaced by one
        // that covers the target.
        QCOMPARE(item->mvDirtyRegion, QRegion(0, 0, target.width(), target.height()));
    }

    void scalingWithoutSpareMakesOne()
    {
        // Built by hand because a HeldItem brings a spare image along, and here the element has to
        // make one itself.
        auto *item = new TVKScreenGrabberData(1, nullptr);
        item->mpLock(QStringLiteral("test"));
        auto *image = new TVKScreenGrabberImage(1);
        image->mpSetProperties(40, 40, QImage::Format_RGB32);
        item->mpSetCurrentImage(image);
        item->mvTargetWidth = item->mvTargetHeight = 20;
        TVKScalingElement().mpPushData(item);
        QCOMPARE(item->mpGetCurrentImage()->mpGetSize(), QSize(20, 20));
        // The source image is kept as the spare even though the item had none before.
        QCOMPARE(item->mpGetSpareImage(), image);
        QVERIFY(item->mvDirtyRegion.isEmpty()); // no partial update: the change finder decides
        item->mpUnlock(QStringLiteral("test")); // frees item and both images (ASan checks)
    }

    void padding_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("padding");
        // The first two rows fill up to 1280 x 720, as 712 + 8 = 720 and 1264 + 16 = 1280. The
        // last pads both sides at once, from 30 x 20 to 32 x 23.
        QTest::newRow("8 rows") << QSize(1280, 712) << QSize(0, 8);
        QTest::newRow("16 columns") << QSize(1264, 720) << QSize(16, 0);
        QTest::newRow("both") << QSize(30, 20) << QSize(2, 3);
    }

    void padding()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, padding);
        HeldItem item(source.width(), source.height());
        paint(item->mpGetCurrentImage(), 0x00ffffff);
        // The spare gets its final size now, so the colour painted next is still in it when the
        // element draws, and padding that was not cleared would show.
        item->mpGetSpareImage()->mpSetProperties(source.width() + padding.width(),
                                                 source.height() + padding.height(), QImage::Format_RGB32);
        paint(item->mpGetSpareImage(), 0x00abcdef); // stale pixels of an earlier frame
        item->mvPaddingX = padding.width();
        item->mvPaddingY = padding.height();
        item->mvDirtyRegion = QRegion(1, 1, 2, 2);
        TVKPaddingElement().mpPushData(item.get());
        TVKScreenGrabberImage *result = item->mpGetCurrentImage();
        QCOMPARE(result->mpGetSize(), source + padding);
        const int w = source.width();
        const int h = source.height();
        // The picture keeps its place at the top left; the padding is added on the right and
        // below, in black.
        QCOMPARE(pixel(result, 0, 0), 0xffffffu);
        QCOMPARE(pixel(result, w - 1, h - 1), 0xffffffu);
        if (padding.width() > 0)
            QCOMPARE(pixel(result, w, 0), 0u);
        if (padding.height() > 0) {
            QCOMPARE(pixel(result, 0, h), 0u);
            // This corner lies in the added rows even if no columns are added: for 1280 x 712 and
            // 8 rows it is the pixel at 1279, 719.
            QCOMPARE(pixel(result, w + padding.width() - 1, h + padding.height() - 1), 0u);
        }
        // The origin has not moved, so the region still fits and is left alone.
        QCOMPARE(item->mvDirtyRegion, QRegion(1, 1, 2, 2));
    }

    void noPaddingOrNegativePaddingLeavesTheImage_data()
    {
        QTest::addColumn<QSize>("padding");
        QTest::newRow("none") << QSize(0, 0);
        // Negative padding is ignored as a whole; it does not crop the picture.
        QTest::newRow("negative") << QSize(-8, 0);
    }

    void noPaddingOrNegativePaddingLeavesTheImage()
    {
        QFETCH(QSize, padding);
        HeldItem item(16, 16);
        TVKScreenGrabberImage *original = item->mpGetCurrentImage();
        item->mvPaddingX = padding.width();
        item->mvPaddingY = padding.height();
        TVKPaddingElement().mpPushData(item.get());
        QCOMPARE(item->mpGetCurrentImage(), original);
        QCOMPARE(original->mpGetSize(), QSize(16, 16));
    }

    void avSyncPaintsAndReportsOnTheHelperLink()
    {
        TVKLocalCommunication helper(QStringLiteral("avsynctest"));
        // The helper has to listen before the element sends its first message, and the spy must be
        // in place by then too.
        QVERIFY(helper.mpStartCommunication(2));
        QSignalSpy received(&helper, &TVKLocalCommunication::sgMessageReceivedFromOtherInstance);

        ManualClock clock;
        clock.mvNow = 1000;
        TVKAVSyncElement element(&clock, std::make_unique<TVKLocalAVSyncSink>());
        HeldItem item(100, 100);
        item->mvAVSyncTest = true;
        auto frameAt = [&](quint32 now) {
            clock.mvNow = now;
            // Painting the picture grey again removes the square of the frame before, so the
            // pixels checked afterwards come from this push.
            paint(item->mpGetCurrentImage(), 0x00808080);
            element.mpPushData(item.get());
        };

        // The first frame starts the cycle with a black square: 20 s later, at 21000, it turns
        // white, and after 5 s more, at 26000, black again. The frames at 20999 and 25999 sit one
        // millisecond before each change.
        frameAt(1000);
        // The 200 x 200 square sticks out to the left and below; the painter clips it.
        QCOMPARE(pixel(item->mpGetCurrentImage(), 0, 0), 0u);
        QCOMPARE(pixel(item->mpGetCurrentImage(), 99, 99), 0u);
        frameAt(20999);
        frameAt(21000);
        QCOMPARE(pixel(item->mpGetCurrentImage(), 50, 50), 0xffffffu);
        frameAt(25999);
        QCOMPARE(pixel(item->mpGetCurrentImage(), 50, 50), 0xffffffu);
        frameAt(26000);
        QCOMPARE(pixel(item->mpGetCurrentImage(), 50, 50), 0u);

        // Messages are sent on a change only, so the frames at 20999 and 25999 add none, and the
        // location comes once. It is not clipped: the square sits at the right edge, so x is 100 -
        // 200 = -100.
        const QStringList expected{QStringLiteral("color:black"), QStringLiteral("location:-100:0:200:200"),
                                   QStringLiteral("color:white"), QStringLiteral("playsound"),
                                   QStringLiteral("color:black")};
        // The messages cross a local link and arrive through the event loop, so they are waited
        // for before their order is compared.
        QTRY_COMPARE(received.size(), expected.size());
        QStringList messages;
        for (const QList<QVariant> &arguments : qAsConst(received))
            messages << arguments.at(0).toString();
        QCOMPARE(messages, expected);
    }

    void avSyncOffLeavesThePicture()
    {
        TVKAVSyncElement element;
        HeldItem item(300, 300);
        paint(item->mpGetCurrentImage(), 0x00808080);
        element.mpPushData(item.get());
        // The square would cover x from 100 to 299 at the top right, so this corner would change
        // first if the test picture were drawn.
        QCOMPARE(pixel(item->mpGetCurrentImage(), 299, 0), 0x808080u);
    }

    void threadChangeRunsTheNextStageOnItsThread()
    {
        TVKThreadChangeElement element;
        // The name is also the one the element locks items under, as the owner list below shows.
        element.mpSetName(QStringLiteral("TVKThreadChangeElement_1"));
        RecordingElement next;
        element.mpSetNextElement(&next);
        element.mpStart();
        HeldItem first(1, 1);
        HeldItem second(1, 1);
        element.mpPushData(first.get());
        element.mpPushData(second.get());
        QTRY_COMPARE(next.count(), 2);
        // The element is itself the thread that it runs the next stage on.
        QVERIFY(next.threads().value(0) == &element);
        // The hand-over keeps its lock while the next stage works, so the item cannot be freed in
        // between.
        QCOMPARE(next.owners().value(0), QStringLiteral("test,TVKThreadChangeElement_1,RecordingElement"));
        // The next stage's advance work ran on the pushing thread, before the item was queued.
        const QString here =
            QStringLiteral("test@") + QString::number(quintptr(QThread::currentThread()), 16);
        QCOMPARE(next.prepared(), QStringList({here, here}));
        // The count goes up while the item is still locked, so the release has to be waited for
        // separately.
        QTRY_COMPARE(second->mpGetLockOwners(), QStringList{QStringLiteral("test")});

        // Waiting for an item, the thread ends at once.
        QElapsedTimer timer;
        timer.start();
        element.mpStop();
        QVERIFY(timer.elapsed() < 10000); // a hang guard
        QVERIFY(element.isFinished());
    }

    // The stage behind a hand-over rests for all its work on an item: on the hand-over's thread and
    // ahead on the pushing thread. Where the pushing thread is an earlier hand-over's, that stage
    // leaves the work ahead to the later one, so it is rested for once.
    void threadChangeRestsForTheWorkDoneAhead_data()
    {
        QTest::addColumn<float>("load");
        QTest::addColumn<bool>("twoStages");
        QTest::addColumn<QList<int>>("firstRests");
        QTest::addColumn<QList<int>>("lastRests");
        // One item costs 10 ms ahead and 20 ms on its turn. With 30 ms of work a load of 0.5 asks
        // for 30 ms of rest, 0.25 for 30 * 0.75 / 0.25 = 90, and 1 for none.
        QTest::newRow("half") << 0.5f << false << QList<int>{} << QList<int>{30};
        QTest::newRow("quarter") << 0.25f << false << QList<int>{} << QList<int>{90};
        QTest::newRow("whole: no rest") << 1.0f << false << QList<int>{} << QList<int>{};
        QTest::newRow("half, behind another hand-over") << 0.5f << true << QList<int>{} << QList<int>{30};
    }
    void threadChangeRestsForTheWorkDoneAhead()
    {
        QFETCH(float, load);
        QFETCH(bool, twoStages);
        QFETCH(QList<int>, firstRests);
        QFETCH(QList<int>, lastRests);
        // Time as each thread sees it: work moves on the clock of the thread that does it only, so a
        // stage's stopwatch does not run while another thread works.
        struct ThreadClocks
        {
            void advance(int ms)
            {
                // The test thread and the stages' threads share the map, and looking up a thread
                // for the first time inserts its clock at 0, so reading needs the lock as well.
                std::lock_guard<std::mutex> locker(lock);
                clocks[QThread::currentThread()] += ms;
            }
            qint64 now()
            {
                std::lock_guard<std::mutex> locker(lock);
                return clocks[QThread::currentThread()];
            }
            qint64 total()
            {
                std::lock_guard<std::mutex> locker(lock);
                qint64 sum = 0;
                for (const auto &clock : clocks)
                    sum += clock.second;
                return sum;
            }
            std::mutex lock;
            std::map<QThread *, qint64> clocks;
        };
        // Takes 10 ms ahead and 20 ms on its turn.
        struct Timed : TVKScreenGrabberElement
        {
            explicit Timed(ThreadClocks *clocks)
                : TVKScreenGrabberElement(QStringLiteral("Timed")), clocks(clocks)
            {
            }
            void mpPrepareAhead(TVKScreenGrabberDataBase *) override { clocks->advance(10); }
            void mpProcessData(TVKScreenGrabberDataBase *) override { clocks->advance(20); }
            ThreadClocks *clocks;
        };
        // Rests as the test's clocks tell, noting each rest.
        struct Stage
        {
            Stage(ThreadClocks *clocks, float load)
            {
                element.mpSetMaxCpuLoad(load);
                // The first function tells the time, the second stands in for sleeping: it notes
                // the length and returns at once. It runs on the stage's thread while the test may
                // read the list, hence the lock.
                element.mpSetWorkClock({[clocks] { return clocks->now(); },
                                        [this](int ms) {
                                            std::lock_guard<std::mutex> locker(lock);
                                            rests << ms;
                                        }});
            }
            QList<int> rested()
            {
                std::lock_guard<std::mutex> locker(lock);
                return rests;
            }
            // The thread must be stopped before a Stage is destroyed: rests and lock are declared
            // later and go first, and the sleep function uses both.
            TVKThreadChangeElement element;
            std::mutex lock;
            QList<int> rests;
        };
        ThreadClocks clocks;
        Timed timed(&clocks);
        Stage first(&clocks, load);
        Stage last(&clocks, load);
        last.element.mpSetNextElement(&timed);
        first.element.mpSetNextElement(&last.element);
        // With a single stage the item enters at the last hand-over, and the first one runs
        // without ever getting an item.
        TVKThreadChangeElement &entry = twoStages ? first.element : last.element;
        HeldItem item(1, 1);
        // The push comes before the threads start. With one stage the 10 ms ahead therefore count
        // on the test thread's clock; with two they count on the first stage's thread, when it
        // passes the item on.
        entry.mpPushData(item.get());
        first.element.mpStart();
        last.element.mpStart();
        QTRY_COMPARE(item->mpGetLockOwners(), QStringList{QStringLiteral("test")});
        first.element.mpStop();
        last.element.mpStop(); // after its rest
        // The work is 10 + 20 = 30 ms in each row. If both hand-overs prepared the item, it would
        // come to 40.
        QCOMPARE(clocks.total(), qint64(30));
        QCOMPARE(first.rested(), firstRests);
        QCOMPARE(last.rested(), lastRests);
    }

    void threadChangeLetsGoOfQueuedItemsWhenStopped()
    {
        HeldItem item(1, 1);
        TVKThreadChangeElement element; // never started: nothing takes the item
        element.mpPushData(item.get());
        QCOMPARE(element.mpGetNumberOfQueuedItems(), 1);
        // The stop empties the queue even though no thread ever ran, and drops the lock the
        // element took when the item was pushed.
        element.mpStop();
        QCOMPARE(element.mpGetNumberOfQueuedItems(), 0);
        QCOMPARE(item->mpGetLockOwners(), QStringList{QStringLiteral("test")});
    }
};

QTEST_GUILESS_MAIN(TestShaping)
#include "tst_Shaping.moc"
