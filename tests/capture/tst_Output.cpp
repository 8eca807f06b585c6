#include "ChainFixtures.h"
#include "TVKDataPropagationElement.h"
#include "TVKFindDifferencesElement.h"

#include <QSignalSpy>
#include <QTest>

namespace {

void fill(TVKScreenGrabberImage *image, quint32 colour)
{
    auto *pixels = reinterpret_cast<quint32 *>(image->mpGetBuffer());
    std::fill(pixels, pixels + image->mpGetWidth() * image->mpGetHeight(), colour);
}

} // namespace

class TestOutput : public QObject
{
    Q_OBJECT
private slots:
    void changeFinderEncodesFirstAndResizedFramesWhole()
    {
        TVKFindDifferencesElement finder;
        HeldItem first(320, 200);
        fill(first->mpGetCurrentImage(), 0x111111);
        finder.mpPushData(first.get());
        QVERIFY(first->mvPartialUpdate);
        QCOMPARE(first->mvDirtyRegion, QRegion(0, 0, 320, 200));
        // The finder keeps the frame's image until the next one.
        QVERIFY(first->mpGetCurrentImage()->mpGetLockOwners().contains(
            QStringLiteral("TVKFindDifferencesElement")));

        HeldItem same(320, 200);
        fill(same->mpGetCurrentImage(), 0x111111);
        finder.mpPushData(same.get());
        QVERIFY(same->mvDirtyRegion.isEmpty());
        QVERIFY(!first->mpGetCurrentImage()->mpGetLockOwners().contains(
            QStringLiteral("TVKFindDifferencesElement")));

        HeldItem changed(320, 200);
        fill(changed->mpGetCurrentImage(), 0x111111);
        reinterpret_cast<quint32 *>(changed->mpGetCurrentImage()->mpGetScanLine(100))[200] = 0xff0000;
        finder.mpPushData(changed.get());
        QVERIFY(changed->mvDirtyRegion.contains(QPoint(200, 100)));
        QVERIFY(!changed->mvDirtyRegion.contains(QPoint(0, 0)));

        HeldItem resized(160, 100);
        finder.mpPushData(resized.get());
        QCOMPARE(resized->mvDirtyRegion, QRegion(0, 0, 160, 100));
    }

    void changeFinderSkipsItemsThatCameWithTheirRegion()
    {
        TVKFindDifferencesElement finder;
        HeldItem item(64, 64);
        item->mvPartialUpdate = true;
        item->mvDirtyRegion = QRegion(1, 2, 3, 4);
        finder.mpPushData(item.get());
        QCOMPARE(item->mvDirtyRegion, QRegion(1, 2, 3, 4));
        QCOMPARE(item->mpGetCurrentImage()->mpGetLockOwners(),
                 QStringList{QStringLiteral("TVKScreenGrabberData")});
    }

    void propagationFreesImagesAndSignalsFramesWithBytes()
    {
        TVKDataPropagationElement propagation;
        QSignalSpy video(&propagation, &TVKDataPropagationElement::sgVideoDataAvailable);
        HeldItem empty(8, 8);
        TVKScreenGrabberImage *image = empty->mpGetCurrentImage();
        image->mpLock(QStringLiteral("watch"));
        propagation.mpPushData(empty.get());
        QCOMPARE(video.size(), 0);
        QVERIFY(!empty->mpGetCurrentImage() && !empty->mpGetSpareImage());
        QCOMPARE(image->mpGetLockOwners(), QStringList{QStringLiteral("watch")});
        image->mpUnlock(QStringLiteral("watch"));

        HeldItem full(8, 8);
        full->mvPayload = QByteArray("frame");
        full->mvPipelineTimer.start();
        propagation.mpPushData(full.get());
        QCOMPARE(video.size(), 1);
        const auto wrapper = video.at(0).at(0).value<TVKScreenGrabberDataWrapper>();
        QCOMPARE(wrapper.mpGetData(), full.get());
        QVERIFY(full->mpGetLockOwners().filter(QStringLiteral("sgVideoDataAvailable_")).size() >= 1);
        QVERIFY(full->mvLatency >= 0);
    }

    void frameRateIsMeasuredOverAtLeastASecond()
    {
        ManualClock clock;
        clock.mvNow = 5000;
        TVKDataPropagationElement propagation(&clock);
        QSignalSpy rate(&propagation, &TVKDataPropagationElement::sgActualFrameRateInfoAvailable);
        HeldItem item(1, 1);
        for (int frame = 0; frame < 29; ++frame) {
            clock.mvNow = 5000 + frame * 999 / 28;
            propagation.mpPushData(item.get());
        }
        QCOMPARE(rate.size(), 0);
        clock.mvNow = 6000;
        propagation.mpPushData(item.get());
        QCOMPARE(rate.size(), 1);
        QCOMPARE(rate.at(0).at(0).toFloat(), 30.0f);
        clock.mvNow = 6999;
        propagation.mpPushData(item.get());
        QCOMPARE(rate.size(), 1);
        clock.mvNow = 8000;
        propagation.mpPushData(item.get());
        QCOMPARE(rate.at(1).at(0).toFloat(), 1.0f);
    }
};

QTEST_GUILESS_MAIN(TestOutput)
#include "tst_Output.moc"
