/*
 * Checks the elements that carry a screen picture from capture to H.264 coding, singly and in
 * short linked chains. A Frame supplies the picture memory, enters an element through mpPushData
 * or straight through mpProcessData, and a Recorder at the end of a chain counts what comes out.
 * Whether an element still holds a frame is read from mpIsInUse, so many tests end by checking
 * that it has been let go. Where frames cross threads, the tests either keep the hand-over's
 * thread from starting until the queue has been inspected, or poll until the result appears. Log
 * messages count as results too, and are read from the sink attached around each test.
 */
#include "CapturingLogSink.h"
#include "DataPlaneMessages.h"
#include "EngineFixture.h"
#include "TVKScreenGrabberImage.h"
#include "UPCapturingElement.h"
#include "UPData.h"
#include "UPH264EncodingElement.h"
#include "UPImageElements.h"
#include "UPThreadChangeElement.h"
#include "UPVantuCapturingElement.h"

#include <QRandomGenerator>
#include <QTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The end of a test chain: counts and keeps what arrives, from any thread.
struct Recorder : UPElement
{
    // Enabled at once so that pushed frames reach mpProcessData; a disabled element may merely
    // pass them on, as the capture element does below.
    Recorder() : UPElement(QStringLiteral("Recorder")) { mpSetEnabled(true); }
    void mpProcessData(TVKScreenGrabberDataBase *data) override
    {
        // The cast is unchecked, so a chain ending here may carry UPScreenGrabberData frames only.
        auto *frame = static_cast<UPScreenGrabberData *>(data);
        // Frames can arrive on a hand-over's thread while the test thread polls the count.
        std::lock_guard<std::mutex> locker(lock);
        // A frame without a picture is counted but adds no image, so indexes into images match the
        // arrival order only while each frame carries one.
        if (frame->mpGetImage())
            images.push_back(frame->mpGetImage()->mpToQImage());
        ++count;
    }
    // Tests read images without the lock, which works because they first see the expected count
    // here and have no further frame queued.
    int received()
    {
        std::lock_guard<std::mutex> locker(lock);
        return count;
    }
    std::mutex lock;
    std::vector<QImage> images;
    int count = 0;
};

// A frame with its two pictures, held the way the pool holds them; freed with the fixture.
struct Frame
{
    UPScreenGrabberData *data;
    // Both pictures are kept here as well as in the frame: an element can take the picture out of
    // the frame, as the size mismatch test shows, and the destructor must still release it.
    TVKScreenGrabberImage *image = new TVKScreenGrabberImage(1);
    TVKScreenGrabberImage *temp = new TVKScreenGrabberImage(2);

    // Without a size the pictures stay unformatted, which suits the capture tests, where the
    // element has to shape and fill them.
    Frame(int width = 0, int height = 0, QColor fill = Qt::white) : data(new UPScreenGrabberData(1, nullptr))
    {
        // One hold on each object for the life of the fixture. This hold alone does not make
        // mpIsInUse true, so the tests can use that call to see whether an element has let go.
        data->mpLock(QString());
        image->mpLock(QString());
        temp->mpLock(QString());
        data->mpSetImage(image);
        data->mpSetTempImage(temp);
        if (width > 0) {
            image->mpSetProperties(width, height, QImage::Format_RGB32);
            const QRgb value = fill.rgb();
            // Filled row by row through the scan lines, so the result does not depend on how far
            // apart the rows lie in memory.
            for (int y = 0; y < height; ++y)
                std::fill_n(reinterpret_cast<QRgb *>(image->mpGetScanLine(y)), width, value);
        }
    }
    ~Frame()
    {
        data->mpUnlock(QString());
        image->mpUnlock(QString());
        temp->mpUnlock(QString());
    }
    // The target size includes the padding: 80x40 with a horizontal padding of 16 leaves 64x40 for
    // the scaled picture.
    void target(int w, int h, int hp, int vp)
    {
        data->mvTargetWidth = w;
        data->mvTargetHeight = h;
        data->mvHorPadding = hp;
        data->mvVerPadding = vp;
    }
    // The fixed seed gives equal pictures to frames of equal size, which the byte comparison of
    // two chains relies on. Random pixels also compress badly, so coded key frames come out large.
    // The picture must have its size before this is called.
    void noise()
    {
        TVKScreenGrabberImage *picture = data->mpGetImage();
        auto *bytes = reinterpret_cast<quint32 *>(picture->mpGetBuffer());
        QRandomGenerator random(7);
        random.fillRange(bytes, picture->mpGetByteSize() / 4);
    }
};

// Describes tightly packed rows of four bytes a pixel, so 64x48 gives a size of 12288. The block
// only points at the pixels; their owner must outlive its use.
GrabixImageBlock block(unsigned char *data, int width, int height, bool reversed)
{
    GrabixImageBlock b{};
    b.data = data;
    b.width = width;
    b.height = height;
    b.size = width * height * 4;
    b.reversed = reversed ? 1 : 0;
    return b;
}

} // namespace

class TestElements : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init and cleanup around each data row as well, so the sink is attached anew for
    // every row.
    void init() { mvSink = CapturingLogSink::attach(0); }
    void cleanup() { mvSink->detach(); }

    void restKeepsTheCpuShare_data()
    {
        QTest::addColumn<int>("work");
        QTest::addColumn<float>("load");
        QTest::addColumn<int>("rest");
        // The expected rest is work * (1 / load - 1): 40 ms at a quarter gives 40 * 3 = 120. At
        // 400 ms the same sum gives 1200, which the cap cuts to 1000, and a load of zero counts as
        // 0.01, so 5 ms gives 5 * 99 = 495.
        QTest::newRow("quarter, 40 ms") << 40 << 0.25f << 120;
        QTest::newRow("quarter, 400 ms capped") << 400 << 0.25f << 1000;
        QTest::newRow("half, 30 ms") << 30 << 0.5f << 30;
        QTest::newRow("whole") << 30 << 1.0f << 0;
        QTest::newRow("zero clamps to 0.01") << 5 << 0.0f << 495;
        QTest::newRow("above one clamps to 1") << 30 << 5.0f << 0;
    }
    void restKeepsTheCpuShare()
    {
        QFETCH(int, work);
        QFETCH(float, load);
        QFETCH(int, rest);
        QCOMPARE(upRestAfter(work, load), rest);
    }

    void disabledCaptureElementPassesFramesOn()
    {
        UPCapturingElement capture;
        Recorder recorder;
        capture.mpLinkTo(&recorder);
        Frame frame(8, 8, Qt::red);
        // The element was never enabled, so the frame must come through on this call with its
        // picture unchanged and without a capture thread being made.
        capture.mpPushData(frame.data);
        QCOMPARE(recorder.received(), 1);
        QCOMPARE(recorder.images[0].pixel(0, 0), QColor(Qt::red).rgb());
        QCOMPARE(capture.mpGetThreadCount(), 0);
    }

    void regionChangeReplacesTheCaptureThread()
    {
        UPCapturingElement capture;
        QVERIFY(capture.mpSetCaptureRegion(QRect(0, 0, 64, 48), false, 0, 0, 1));
        // The same region again reports no change and leaves the thread alone. Only the first and
        // third calls make one, hence two log lines but a thread count of 1.
        QVERIFY(!capture.mpSetCaptureRegion(QRect(0, 0, 64, 48), false, 0, 0, 1));
        QVERIFY(capture.mpSetCaptureRegion(QRect(0, 0, 32, 48), false, 0, 0, 1));
        QCOMPARE(capture.mpGetThreadCount(), 1);
        QCOMPARE(mvSink->messages().filter(QStringLiteral("Initializing 1 capturing threads.")).size(), 2);
    }

    // The capture engine's pictures: the size must match, bottom-up ones are turned over.
    void engineFramesFillQueuedFrames()
    {
        FakeSession session(QSize(64, 48));
        UPVantuCapturingElement element(2, nullptr, 0, QRect(0, 0, 64, 48), 0);
        Recorder recorder;
        element.mpLinkTo(&recorder);
        QImage source(64, 48, QImage::Format_RGB32);
        // Red holds the column and green the row, so no two pixels are alike and a shifted or
        // turned picture cannot pass for the right one.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                source.setPixel(x, y, qRgb(x, y, 7));

        GrabixImageBlock whole = block(source.bits(), 64, 48, false);
        QCOMPARE(element.mpProcessFrame(&whole, 5), 0); // nothing queued: unused, unlogged
        QVERIFY(!mvSink->contains(QStringLiteral("No frame available")));

        Frame wrongSize;
        element.mpPushData(wrongSize.data);
        // Half the width of the region the element was made for, with a frame waiting, so the size
        // check is reached.
        GrabixImageBlock smaller = block(source.bits(), 32, 48, false);
        QCOMPARE(element.mpProcessFrame(&smaller, 6), -1);
        QVERIFY(mvSink->contains(
            QStringLiteral("Mismatch in framebuffer size! -> Expected: 64x48 Actual: 32x48")));
        // The refused frame loses its picture and is released rather than left in the queue.
        QCOMPARE(wrongSize.data->mpGetImage(), nullptr);
        QVERIFY(!wrongSize.data->mpIsInUse());

        Frame flipped;
        element.mpPushData(flipped.data);
        // The same pixels, now declared bottom-up, so row 0 of the result must be row 47 of the
        // source.
        GrabixImageBlock bottomUp = block(source.bits(), 64, 48, true);
        QCOMPARE(element.mpProcessFrame(&bottomUp, 7), 0);
        // Still 1 after two pushed frames: the one with the wrong size was not sent on.
        QCOMPARE(recorder.received(), 1);
        QCOMPARE(recorder.images[0], source.mirrored(false, true));
        // The second argument of mpProcessFrame ends up as the frame's timestamp.
        QCOMPARE(flipped.data->mvTimestamp, 7u);
        QVERIFY(
            mvSink->contains(QStringLiteral("[UPVantuCapturingElement::mpProcessFrame] Frame is reversed.")));
    }

    // Enabled, the element runs the capture engine on the session's desktop.
    void engineRunsWhileEnabled()
    {
        FakeSession session(QSize(64, 48));
        UPVantuCapturingElement element(2, nullptr, 0, QRect(0, 0, 64, 48), 0);
        element.mpSetMaxFrameRate(25);
        Recorder recorder;
        element.mpLinkTo(&recorder);
        element.mpSetEnabled(true);
        QVERIFY(element.mpIsStarted());
        std::vector<std::unique_ptr<Frame>> frames;
        // Three queued frames bound the number of pictures that can be delivered, so the count
        // cannot run past 3 while the desktop goes on changing.
        for (int i = 0; i < 3; ++i) {
            frames.push_back(std::make_unique<Frame>());
            element.mpPushData(frames.back()->data);
        }
        // The engine delivers pictures as the desktop changes.
        QElapsedTimer clock;
        clock.start();
        // Alternating colours make every paint a real change. The clock ends the loop after five
        // seconds if pictures stop coming, and the comparison below then fails.
        for (int i = 0; recorder.received() < 3 && clock.elapsed() < 5000; ++i) {
            session.paint(QRect(0, 0, 64, 48), i % 2 ? Qt::darkGreen : Qt::darkRed);
            QTest::qWait(20);
        }
        QCOMPARE(recorder.received(), 3);
        session.paint(QRect(0, 0, 64, 48), Qt::darkGreen);
        QCOMPARE(recorder.images[2].size(), QSize(64, 48));
        const QRgb pixel = recorder.images[2].pixel(10, 10);
        // Capture is not in step with painting, so the third picture may show either colour.
        QVERIFY(pixel == QColor(Qt::darkGreen).rgb() || pixel == QColor(Qt::darkRed).rgb());
        // Disabling pauses the engine and lets go of what waits.
        frames.push_back(std::make_unique<Frame>());
        element.mpSetEnabled(false);
        // Pushed while the element is off, this frame must not remain held once the element has
        // been switched on and off again.
        element.mpPushData(frames.back()->data);
        element.mpSetEnabled(true);
        element.mpSetEnabled(false);
        QCOMPARE(element.mpGetQueueLength(), 0);
        QVERIFY(!frames.back()->data->mpIsInUse());
        // Stopped while the frames and the recorder still exist; both are declared after the
        // element and so are destroyed before it.
        element.mpStop();
        QVERIFY(!element.mpIsStarted());
    }

    void paddingBlackensTheBandAndTheRows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("hp");
        QTest::addColumn<int>("vp");
        // The padding brings 1366 up to 1376, which is 86 * 16, a width the encoder accepts. In
        // the last row 30 becomes 32 in the same way.
        QTest::newRow("columns") << 1366 << 768 << 10 << 0;
        QTest::newRow("rows") << 64 << 36 << 0 << 8;
        QTest::newRow("both") << 30 << 20 << 2 << 4;
    }
    void paddingBlackensTheBandAndTheRows()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, hp);
        QFETCH(int, vp);
        Frame frame(width, height);
        // Target minus padding equals the present size, so scaling has nothing to do and any
        // change comes from the padding element.
        frame.target(width + hp, height + vp, hp, vp);
        UPScalingElement scaling;
        UPPaddingElement padding;
        TVKScreenGrabberImage *image = frame.data->mpGetImage();
        // Neighbouring rows differ in red, so a row copied to the wrong place shows up; the
        // colours repeat only every 256 rows.
        const auto rowColour = [](int y) { return qRgb(y % 256, 100, 200); };
        // The second pass pads an image back at its grab size whose memory still holds a bright
        // earlier picture where the band and the new rows go.
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                // Fetched again because the frame need not hold the same picture object after the
                // first pass.
                image = frame.data->mpGetImage();
                QVERIFY(image->mpSetProperties(width, height, QImage::Format_RGB32));
                // Fills the whole capacity rather than the picture's own bytes, so white also lies
                // in the memory that the wider and taller picture will grow into. Any place the
                // padding fails to write stays bright.
                std::fill_n(reinterpret_cast<QRgb *>(image->mpGetBuffer()), image->mpGetCapacity() / 4,
                            QColor(Qt::white).rgb());
            }
            for (int y = 0; y < height; ++y)
                std::fill_n(reinterpret_cast<QRgb *>(image->mpGetScanLine(y)), width, rowColour(y));
            scaling.mpProcessData(frame.data);
            QCOMPARE(frame.data->mpGetImage(), image); // already at size: untouched
            padding.mpProcessData(frame.data);
            const QImage out = frame.data->mpGetImage()->mpToQImage();
            QCOMPARE(out.size(), QSize(width + hp, height + vp));
            for (int y = 0; y < height + vp; ++y) {
                // The first and last picture columns are where a wrong row distance would show;
                // below the picture both must be black.
                for (int x : {0, width - 1})
                    QCOMPARE(out.pixel(x, y), y < height ? rowColour(y) : qRgb(0, 0, 0));
                for (int x = width; x < width + hp; ++x)
                    QCOMPARE(qGray(out.pixel(x, y)), 0);
            }
        }
    }

    void scalingStretchesToTheStream()
    {
        Frame frame(128, 96, Qt::blue);
        // 80 - 16 leaves a width of 64 and the height stays 40, so the 4:3 source is stretched
        // without keeping its proportions. One solid colour keeps the sampled pixel independent of
        // the scaling filter.
        frame.target(80, 40, 16, 0);
        UPScalingElement scaling;
        scaling.mpProcessData(frame.data);
        QCOMPARE(frame.data->mpGetImage()->mpGetSize(), QSize(64, 40));
        QCOMPARE(frame.data->mpGetImage()->mpToQImage().pixel(30, 20), QColor(Qt::blue).rgb());
    }

    void handOverReleasesItsQueueWhenDisabled()
    {
        UPThreadChangeElement handOver;
        Recorder recorder;
        handOver.mpLinkTo(&recorder);
        handOver.mpSetEnabled(true); // its thread has not been started
        std::vector<std::unique_ptr<Frame>> frames;
        for (int i = 0; i < 3; ++i) {
            frames.push_back(std::make_unique<Frame>(4, 4));
            handOver.mpPushData(frames.back()->data);
        }
        // With no thread taking frames out, the queue length is exact and every pushed frame is
        // still held.
        QCOMPARE(handOver.mpGetQueueLength(), 3);
        QVERIFY(frames[0]->data->mpIsInUse());
        handOver.mpSetEnabled(false);
        QCOMPARE(handOver.mpGetQueueLength(), 0);
        for (auto &frame : frames)
            QVERIFY(!frame->data->mpIsInUse());
        // Enabled again, a new thread carries frames on.
        handOver.mpSetEnabled(true);
        handOver.mpPushData(frames[0]->data);
        QTRY_COMPARE(recorder.received(), 1);
        // Waited for separately, since the frame can still be held for a moment after the recorder
        // has counted it.
        QTRY_VERIFY(!frames[0]->data->mpIsInUse());
    }

    // After each frame the hand-over rests for all the work done for it behind the hand-over: on its
    // own thread, and ahead on the thread that pushed the frame.
    void handOverRestsForTheWorkDoneAhead_data()
    {
        QTest::addColumn<float>("load");
        QTest::addColumn<int>("ahead");
        QTest::addColumn<int>("work");
        QTest::addColumn<QList<int>>("rests");
        // The rest is reckoned from both parts together: (10 + 20) * (1 / 0.5 - 1) = 30, and at a
        // quarter 30 * 3 = 90. A tenth of 200 ms would give 1800 and is capped at 1000. At full
        // load the list stays empty, as the rest function is not even called.
        QTest::newRow("half") << 0.5f << 10 << 20 << QList<int>{30};
        QTest::newRow("quarter") << 0.25f << 10 << 20 << QList<int>{90};
        QTest::newRow("half, nothing ahead") << 0.5f << 0 << 30 << QList<int>{30};
        QTest::newRow("a tenth, capped") << 0.1f << 100 << 100 << QList<int>{1000};
        QTest::newRow("whole: no rest") << 1.0f << 10 << 20 << QList<int>{};
    }
    void handOverRestsForTheWorkDoneAhead()
    {
        QFETCH(float, load);
        QFETCH(int, ahead);
        QFETCH(int, work);
        QFETCH(QList<int>, rests);
        // Takes its time on the test's clock: ahead ms done ahead, work ms on its turn.
        struct Timed : UPElement
        {
            Timed(std::atomic<qint64> *clock, int ahead, int work)
                : UPElement(QStringLiteral("Timed")), clock(clock), ahead(ahead), work(work)
            {
                mpSetEnabled(true);
            }
            void mpPrepareAhead(TVKScreenGrabberDataBase *) override { *clock += ahead; }
            void mpProcessData(TVKScreenGrabberDataBase *) override { *clock += work; }
            // Atomic because the pushing thread adds the work ahead and the hand-over's thread
            // adds the rest.
            std::atomic<qint64> *clock;
            const int ahead;
            const int work;
        };
        std::atomic<qint64> clock{1000};
        std::mutex lock;
        QList<int> rested;
        Timed timed(&clock, ahead, work);
        UPThreadChangeElement handOver;
        handOver.mpSetMaxCpuLoad(load);
        // The first function tells the time and the second takes the place of sleeping: it only
        // notes the requested rest, so even the 1000 ms row finishes at once.
        handOver.mpSetWorkClock({[&clock] { return clock.load(); },
                                 [&lock, &rested](int ms) {
                                     std::lock_guard<std::mutex> locker(lock);
                                     rested << ms;
                                 }});
        handOver.mpLinkTo(&timed);
        handOver.mpSetEnabled(true); // its thread starts once the frame waits in its queue
        Frame frame(4, 4);
        handOver.mpPushData(frame.data);
        // The hand-over's thread is not running yet, so the work ahead can only have been done
        // inside the push.
        QCOMPARE(clock.load(), qint64(1000 + ahead));
        handOver.start();
        QTRY_VERIFY(!frame.data->mpIsInUse());
        handOver.mpSetEnabled(false); // waits for the thread, rest included
        QCOMPARE(clock.load(), qint64(1000 + ahead + work));
        std::lock_guard<std::mutex> locker(lock);
        QCOMPARE(rested, rests);
    }

    void encoderCodesOnlyCodableSizes()
    {
        UPH264EncodingElement encoder;
        encoder.mpSetEnabled(true);
        // 1920 is 120 * 16 and 1080 is even, so this size can be coded; as the encoder's first
        // frame it must become a key frame.
        Frame hd(1920, 1080);
        hd.noise();
        hd.data->mvFrameNumber = 4;
        hd.data->mvTimestamp = 99;
        encoder.mpProcessData(hd.data);
        QVERIFY(hd.data->mvSize > 0);
        QCOMPARE(int(hd.data->mvKeyFrame), 1);
        const auto *header = hd.data->mpGetHeader();
        QCOMPARE(int(header->kind), 1);
        QCOMPARE(int(header->frameType), 1);
        QCOMPARE(int(header->width), 1920);
        QCOMPARE(int(header->height), 1080);
        QCOMPARE(header->timestamp, 99u);
        QCOMPARE(header->frameNumber, 4u);
        QCOMPARE(int(header->payloadLength), hd.data->mvSize);

        // 1366 is 85 * 16 + 6, so the encoder refuses the picture. It must also reset the size to
        // 0, or the old length would pass for coded data.
        Frame odd(1366, 768);
        odd.data->mvSize = 1234; // an earlier picture's size
        encoder.mpProcessData(odd.data);
        QCOMPARE(odd.data->mvSize, 0);
        QVERIFY(mvSink->contains(
            QStringLiteral("Width not a multiple of 16 or height not a multiple of 2. Width: "
                           "1366, height: 768.")));
    }

    // Behind the hand-over, scaling, padding and the conversion for the encoder run on the pushing
    // thread before the frame is queued, each once; the encoder codes the picture converted then.
    // The same picture pushed along a chain without hand-over codes to the same bytes.
    void handOverShapesAndConvertsAhead()
    {
        struct Chain
        {
            UPScalingElement scaling;
            UPPaddingElement padding;
            UPH264EncodingElement encoder;
            Recorder recorder;
            Chain()
            {
                scaling.mpLinkTo(&padding);
                padding.mpLinkTo(&encoder);
                encoder.mpLinkTo(&recorder);
                // The recorder is left out because it enables itself.
                for (UPElement *element : std::initializer_list<UPElement *>{&scaling, &padding, &encoder})
                    element->mpSetEnabled(true);
            }
        };
        Chain ahead, direct;
        UPThreadChangeElement handOver;
        handOver.mpLinkTo(&ahead.scaling);
        handOver.mpSetEnabled(true); // its thread starts below, once the frame waits in its queue
        Frame queued(800, 600), plain(800, 600);
        for (Frame *frame : {&queued, &plain}) {
            frame->noise();
            // Scaled to 640x480, then padded to 656x496; 656 is 41 * 16, so the encoder takes it.
            frame->target(656, 496, 16, 16);
            frame->data->mvFrameNumber = 3;
        }
        // Runs through on this thread and gives the reference bytes, coded by an encoder that is
        // as fresh as the one behind the hand-over.
        direct.scaling.mpPushData(plain.data);
        QVERIFY(plain.data->mvSize > 0);

        handOver.mpPushData(queued.data);
        QCOMPARE(handOver.mpGetQueueLength(), 1);
        // The frame is still queued but already has its final size, so scaling and padding ran
        // during the push.
        QCOMPARE(queued.data->mpGetImage()->mpGetSize(), QSize(656, 496));
        // Pixels changed after the conversion ahead do not reach the encoder.
        std::fill_n(reinterpret_cast<quint32 *>(queued.data->mpGetImage()->mpGetBuffer()), 656 * 100,
                    0xffffffu);
        handOver.start();
        QTRY_COMPARE(ahead.recorder.received(), 1);
        QCOMPARE(ahead.recorder.images.at(0).size(), QSize(656, 496));
        // Equal bytes show that the encoder used the picture converted ahead: had it converted
        // again, the whitened top 100 rows would have changed the result.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(queued.data->mpGetBuffer()), queued.data->mvSize),
                 QByteArray(reinterpret_cast<const char *>(plain.data->mpGetBuffer()), plain.data->mvSize));
        QTRY_VERIFY(!queued.data->mpIsInUse());
    }

    // A restart asked for from another thread makes the next frame a key frame.
    void restartFromAnotherThreadGivesAKeyFrame()
    {
        UPH264EncodingElement encoder;
        encoder.mpSetEnabled(true);
        Frame frame(320, 240);
        frame.noise();
        encoder.mpProcessData(frame.data);
        QCOMPARE(int(frame.data->mvKeyFrame), 1);
        // Cleared by hand before each pass, so the value checked afterwards is one the encoder has
        // set.
        frame.data->mvKeyFrame = 0;
        encoder.mpProcessData(frame.data);
        QCOMPARE(int(frame.data->mvKeyFrame), 0);
        // Joined before the next frame is coded, so the request is certain to have been made by
        // then.
        std::thread([&encoder] {
            encoder.mpPushMessage(UPMessage{UPMessage::Upstream, UPMessage::RestartEncoder});
        }).join();
        frame.data->mvKeyFrame = 0;
        encoder.mpProcessData(frame.data);
        QCOMPARE(int(frame.data->mvKeyFrame), 1);
        QCOMPARE(int(frame.data->mpGetHeader()->frameType), 1);
    }

    // A key frame that does not fit leaves nothing to send and restarts the encoder.
    void keyFrameWithoutRoomRestarts()
    {
        UPH264EncodingElement encoder;
        encoder.mpSetEnabled(true);
        Frame frame(640, 480);
        frame.noise();
        // Far less than a noisy 640x480 key frame needs.
        frame.data->mvCapacity = 4096;
        encoder.mpProcessData(frame.data);
        QCOMPARE(frame.data->mvSize, 0);
        // With the room restored, the same picture codes to more than 4096 bytes, which confirms
        // that it could not have fitted before. It is a key frame again although it is the
        // encoder's second, where the restart test gets an ordinary one.
        frame.data->mvCapacity = UPData::kCapacity;
        frame.data->mvKeyFrame = 0;
        encoder.mpProcessData(frame.data);
        QVERIFY(frame.data->mvSize > 4096);
        QCOMPARE(int(frame.data->mvKeyFrame), 1);
    }

private:
    // Set by init and used until cleanup detaches it.
    CapturingLogSink *mvSink = nullptr;
};

// A main function with a core application only: the tests use QImage and timers but no windows.
// The moc output is included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestElements)
#include "tst_Elements.moc"
