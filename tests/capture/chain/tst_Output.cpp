/*
 * Pushes prepared items into the stages at the output end of the chain and checks what each leaves
 * behind: the changed region from the change finder, the payload from the encoders, and the video
 * and frame rate signals from the propagation. The push works on the calling thread, so the item
 * can be read as soon as it returns. The test's own lock keeps the item alive until then. The
 * change finder, the H.264 encoder and the frame rate depend on earlier frames, so the order of
 * the pushes matters in their tests.
 */
#include "CapturingLogSink.h"
#include "ChainFixtures.h"
#include "GrabberFixtures.h"
#include "TVKDataPropagationElement.h"
#include "TVKEncodingElement.h"
#include "TVKFindDifferencesElement.h"
#include "TVKH264Codec.h"
#include "TVKH264EncodingElement.h"

#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

namespace {

void fill(TVKScreenGrabberImage *image, quint32 colour)
{
    // Treats the buffer as one run of 32-bit pixels, so the image needs four bytes a pixel and no
    // gap between its rows.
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
        // With no earlier frame to compare, the finder marks the item as a partial update whose
        // region is the whole picture.
        QVERIFY(first->mvPartialUpdate);
        QCOMPARE(first->mvDirtyRegion, QRegion(0, 0, 320, 200));
        // The finder keeps the frame's image until the next one.
        QVERIFY(first->mpGetCurrentImage()->mpGetLockOwners().contains(
            QStringLiteral("TVKFindDifferencesElement")));

        HeldItem same(320, 200);
        fill(same->mpGetCurrentImage(), 0x111111);
        finder.mpPushData(same.get());
        QVERIFY(same->mvDirtyRegion.isEmpty());
        // Once the second frame has been compared, its image takes the place of the first, whose
        // lock is dropped.
        QVERIFY(!first->mpGetCurrentImage()->mpGetLockOwners().contains(
            QStringLiteral("TVKFindDifferencesElement")));

        HeldItem changed(320, 200);
        fill(changed->mpGetCurrentImage(), 0x111111);
        // Changes the single pixel at x 200, y 100. The region has to contain it but may be
        // larger; only the far corner is checked to lie outside.
        reinterpret_cast<quint32 *>(changed->mpGetCurrentImage()->mpGetScanLine(100))[200] = 0xff0000;
        finder.mpPushData(changed.get());
        QVERIFY(changed->mvDirtyRegion.contains(QPoint(200, 100)));
        QVERIFY(!changed->mvDirtyRegion.contains(QPoint(0, 0)));

        // The pixels can stay unfilled: with another size there is nothing to compare, and the
        // whole picture counts as changed.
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
        // The finder does not keep this image for a later comparison either: the item's own lock
        // is the only one left.
        QCOMPARE(item->mpGetCurrentImage()->mpGetLockOwners(),
                 QStringList{QStringLiteral("TVKScreenGrabberData")});
    }

    void propagationFreesImagesAndSignalsFramesWithBytes()
    {
        TVKDataPropagationElement propagation;
        QSignalSpy video(&propagation, &TVKDataPropagationElement::sgVideoDataAvailable);
        HeldItem empty(8, 8);
        TVKScreenGrabberImage *image = empty->mpGetCurrentImage();
        // This extra lock keeps the image alive after the item has let go of it, so its owners can
        // still be read.
        image->mpLock(QStringLiteral("watch"));
        propagation.mpPushData(empty.get());
        // Without a payload there is nothing to signal, but the images are given up all the same.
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
        // The wrapper copied into the spy still locks the item, under a name that contains the
        // signal's. Further copies may add locks, hence at least one.
        QVERIFY(full->mpGetLockOwners().filter(QStringLiteral("sgVideoDataAvailable_")).size() >= 1);
        QVERIFY(full->mvLatency >= 0);
    }

    void hybridEncoderGetsTheRestOfTheFrameBudget_data()
    {
        QTest::addColumn<int>("budget");
        QTest::addColumn<int>("given");
        QTest::newRow("budget 0: 10 ms") << 0 << 10;
        QTest::newRow("budget 5: 10 ms") << 5 << 10;
        QTest::newRow("budget 33") << 33 << 33;
    }

    void hybridEncoderGetsTheRestOfTheFrameBudget()
    {
        QFETCH(int, budget);
        QFETCH(int, given);
        FakeCodec codec;
        TVKEncodingElement encoding;
        encoding.mpSetCodec(&codec);
        HeldItem item(40, 30);
        item->mvFrameBudget = budget;
        encoding.mpPushData(item.get());
        // Without a region from earlier elements the whole frame is encoded.
        QCOMPARE(item->mvDirtyRegion, QRegion(0, 0, 40, 30));
        // The fake codec's payload is the picture width as text.
        QCOMPARE(item->mvPayload, QByteArray("40"));
        QCOMPARE(codec.budgets().size(), 1);
        // Time already spent on the frame is taken off its budget, so budget 33 may arrive as
        // anything from 10 to 33. For budgets 0 and 5 both bounds are 10, which makes the check
        // exact.
        QVERIFY(codec.budgets().at(0) <= given && codec.budgets().at(0) >= qMin(given, 10));
    }

    void h264SkipsOddSizesWithAWarning_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("encoded");
        // The width must divide by 16 and the height by 2: 1280 / 16 = 80 and 720 is even, whereas
        // 721 is odd and 1288 / 16 = 80.5.
        QTest::newRow("1280 x 720") << QSize(1280, 720) << true;
        QTest::newRow("1280 x 721") << QSize(1280, 721) << false;
        QTest::newRow("1288 x 720") << QSize(1288, 720) << false;
    }

    void h264SkipsOddSizesWithAWarning()
    {
        QFETCH(QSize, size);
        QFETCH(bool, encoded);
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        TVKH264Codec codec;
        TVKH264EncodingElement encoding;
        encoding.mpSetCodec(&codec);
        TVKDataPropagationElement propagation;
        encoding.mpSetNextElement(&propagation);
        QSignalSpy video(&propagation, &TVKDataPropagationElement::sgVideoDataAvailable);
        HeldItem item(size.width(), size.height());
        fill(item->mpGetCurrentImage(), 0x204060);
        item->mvTimestamp = 77;
        encoding.mpPushData(item.get());
        // A skipped picture leaves the payload empty, so the propagation behind the encoder sends
        // no signal.
        QCOMPARE(video.size(), encoded ? 1 : 0);
        QCOMPARE(item->mvPayload.isEmpty(), !encoded);
        if (encoded)
            QCOMPARE(qFromBigEndian<quint32>(item->mvPayload.constData()), 77u);
        const QString warning =
            QStringLiteral("[TVKH264EncodingElement::mpProcessData] Width not a multiple of 16 "
                           "or height not a multiple of 2. Width: %1, height: %2.")
                .arg(size.width())
                .arg(size.height());
        QTRY_COMPARE(sink->contains(warning), !encoded);
        sink->detach();
    }

    // A picture converted ahead on the handing thread codes to the same bytes as one the encoder
    // converts itself; a conversion made for another frame, or already used, is not taken.
    void h264TakesThePictureConvertedAheadOnlyForItsFrame_data()
    {
        QTest::addColumn<bool>("otherFrame");
        QTest::addColumn<bool>("usedBefore");
        QTest::newRow("its frame") << false << false;
        QTest::newRow("made for another frame") << true << false;
        QTest::newRow("already used") << false << true;
    }

    void h264TakesThePictureConvertedAheadOnlyForItsFrame()
    {
        QFETCH(bool, otherFrame);
        QFETCH(bool, usedBefore);
        // Large enough for the encoder's own conversion in bands with a helper thread; the conversion
        // ahead ends in a band of fewer rows than the others.
        constexpr int kWidth = 640;
        constexpr int kHeight = 490;
        // Each element has a codec of its own, and both get the same frames in the same order. An
        // encoder's output depends on the frames before, so the payloads can only match if both
        // have the same history.
        TVKH264Codec aheadCodec, ownCodec;
        TVKH264EncodingElement ahead, own;
        ahead.mpSetCodec(&aheadCodec);
        own.mpSetCodec(&ownCodec);
        HeldItem aheadItem(kWidth, kHeight);
        HeldItem ownItem(kWidth, kHeight);
        auto encodeBoth = [&](int frame, quint32 seed, bool prepare) {
            for (const HeldItem *item : {&aheadItem, &ownItem}) {
                auto *pixels = reinterpret_cast<quint32 *>((*item)->mpGetCurrentImage()->mpGetBuffer());
                // Scrambles index and seed into noise, so a picture taken from another frame would
                // show in the coded bytes. The shift leaves 24 bits of colour and a zero top byte.
                for (int i = 0; i < kWidth * kHeight; ++i)
                    pixels[i] = ((quint32(i) + seed * 7919u) * 2654435761u) >> 8;
                (*item)->mvFrameNumber = frame;
            }
            // The conversion reads pixels and frame number, so it has to come after both are set.
            if (prepare)
                ahead.mpPrepareAhead(aheadItem.get());
            ahead.mpPushData(aheadItem.get());
            own.mpPushData(ownItem.get());
            QVERIFY(!aheadItem->mvPayload.isEmpty());
            QCOMPARE(aheadItem->mvPayload, ownItem->mvPayload);
        };
        encodeBoth(1, 11, true);
        if (otherFrame) {
            ahead.mpPrepareAhead(aheadItem.get()); // for frame 1; the item then carries frame 2
            // The picture made with seed 11 is still waiting when frame 2 arrives. If the encoder
            // took it, the payload would differ from the one coded from seed 22.
            encodeBoth(2, 22, false);
        } else if (usedBefore) {
            encodeBoth(1, 33, false); // same frame number, new pixels: the first conversion is spent
        } else {
            encodeBoth(2, 44, true);
        }
    }

    void frameRateIsMeasuredOverAtLeastASecond()
    {
        ManualClock clock;
        clock.mvNow = 5000;
        TVKDataPropagationElement propagation(&clock);
        QSignalSpy rate(&propagation, &TVKDataPropagationElement::sgActualFrameRateInfoAvailable);
        HeldItem item(1, 1);
        for (int frame = 0; frame < 29; ++frame) {
            // Spreads 29 frames from 5000 to 5000 + 28 * 999 / 28 = 5999, one millisecond short of
            // a second, so no rate is due yet.
            clock.mvNow = 5000 + frame * 999 / 28;
            propagation.mpPushData(item.get());
        }
        QCOMPARE(rate.size(), 0);
        clock.mvNow = 6000;
        propagation.mpPushData(item.get());
        QCOMPARE(rate.size(), 1);
        // The frame at 6000 completes the second and is counted too: 30 frames in 1000 ms.
        QCOMPARE(rate.at(0).at(0).toFloat(), 30.0f);
        clock.mvNow = 6999;
        propagation.mpPushData(item.get());
        QCOMPARE(rate.size(), 1);
        clock.mvNow = 8000;
        propagation.mpPushData(item.get());
        // Counting began again at 6000. At 6999 only 999 ms had passed; at 8000 it is two frames
        // in 2000 ms, which makes 1.0.
        QCOMPARE(rate.at(1).at(0).toFloat(), 1.0f);
    }
};

QTEST_GUILESS_MAIN(TestOutput)
#include "tst_Output.moc"
