/*
 * Runs the screen grabber's pipeline on a small picture and checks its pools, its element states
 * and its end. Parameters are set before the start, which builds the pipeline paused; resuming
 * makes it tick and pass frames along. A frame counts as in use while a named wrapper holds it,
 * and this limits new frames as well as deciding how long the destruction waits.
 */
#include "CapturingLogSink.h"
#include "TVKScreenGrabberDataWrapper.h"
#include "UPCapturingElement.h"
#include "UPData.h"
#include "UPScreenGrabber.h"
#include "UPThreadChangeElement.h"

#include <QTest>
#include <QThread>

#include <memory>
#include <thread>

namespace {

// The capture area and the stream are both 64 by 48 with no padding, so the picture keeps its size
// and the buffers stay small.
UPScreenGrabberParameters smallStream()
{
    UPScreenGrabberParameters p;
    p.capturingEngineType = 1;
    p.captureRect = QRect(0, 0, 64, 48);
    p.actualStream = UPStreamDescription{64, 48, 0, 0};
    return p;
}

} // namespace

// The grabber on the test's thread, capturing the test display with our own grab.
class TestPipeline : public QObject
{
    Q_OBJECT
private slots:
    void init() { mvSink = CapturingLogSink::attach(0); }
    void cleanup() { mvSink->detach(); }

    void firstBuildFillsThePools()
    {
        UPScreenGrabber grabber(nullptr);
        grabber.setParameters(smallStream());
        grabber.start();
        // Ten data items, each with one image and one temporary image, account for the 20 image
        // buffer lines counted below.
        QCOMPARE(grabber.dataItems().size(), 10);
        QCOMPARE(grabber.imagePoolSize(), 10);
        QCOMPARE(grabber.tempImagePoolSize(), 10);
        QCOMPARE(
            mvSink->messages().filter(QStringLiteral("[UPPipeline::getData] Creating new data item.")).size(),
            10);
        QCOMPARE(
            mvSink->messages().filter(QStringLiteral("Creating new screen grabber image buffer.")).size(),
            20);
        // A filled pool must start out free, or getData() would have fewer than ten frames to give
        // out.
        for (UPData *item : grabber.dataItems())
            QVERIFY(!item->mpIsInUse());
        // Built paused: only scaling and padding work.
        QVERIFY(!grabber.findElement(QStringLiteral("UPCapturingElement"))->mpIsEnabled());
        QVERIFY(grabber.findElement(QStringLiteral("UPScalingElement"))->mpIsEnabled());
    }

    void tenFramesInFlightAreTheLimit()
    {
        UPScreenGrabber grabber(nullptr);
        grabber.setParameters(smallStream());
        grabber.start();
        // Each wrapper marks its item as in use for as long as it exists. With all ten held,
        // getData() must return null and leave the pool at ten instead of growing it.
        std::vector<TVKScreenGrabberDataWrapper> held;
        for (UPData *item : grabber.dataItems())
            held.emplace_back(QStringLiteral("ACK_WAITER"), item);
        QCOMPARE(grabber.getData(), nullptr);
        QCOMPARE(grabber.dataItems().size(), 10);
        // Giving up a single wrapper is enough to make one frame available again.
        held.pop_back();
        QVERIFY(grabber.getData() != nullptr);
        held.clear();
    }

    void parametersBeforeStartAreApplied()
    {
        UPScreenGrabber grabber(nullptr);
        UPScreenGrabberParameters p = smallStream();
        // An area away from the origin and smaller than the stream, so that neither a default nor
        // the stream's size could pass for it.
        p.captureRect = QRect(8, 4, 32, 16);
        grabber.setParameters(p);
        grabber.start();
        auto *capture = grabber.findElement<UPCapturingElement>(QStringLiteral("UPCapturingElement"));
        QVERIFY(capture);
        QCOMPARE(capture->mpGetRegion(), QRect(8, 4, 32, 16));
        QCOMPARE(capture->mpGetThreadCount(), 1);
    }

    void pausedTwiceResumesOnce()
    {
        UPScreenGrabber grabber(nullptr);
        grabber.setParameters(smallStream());
        grabber.start();
        grabber.resume();
        QVERIFY(grabber.isTicking());
        grabber.pause();
        // Pauses are not counted: after two of them a single resume() must start the ticking and
        // enable the elements again.
        grabber.pause();
        QVERIFY(!grabber.isTicking());
        QVERIFY(!grabber.findElement(QStringLiteral("UPCapturingElement"))->mpIsEnabled());
        grabber.resume();
        QVERIFY(grabber.isTicking());
        for (const QString &name :
             {QStringLiteral("UPCapturingElement"), QStringLiteral("UPThreadChangeElement"),
              QStringLiteral("TVKH264EncodingElement"), QStringLiteral("UPVideoOutputElement")})
            QVERIFY2(grabber.findElement(name)->mpIsEnabled(), qPrintable(name));
        // The end element stays disabled even while the pipeline runs.
        QVERIFY(!grabber.findElement(QStringLiteral("UPScreenGrabberEndElement"))->mpIsEnabled());
        // Frames are captured and pass the chain (nothing is connected, so the output drops them).
        QTRY_VERIFY(mvSink->contains(QStringLiteral("Ignoring frame because connection is not yet set up")));
    }

    // A frame still held downstream when the pipeline goes lives on until its holder lets go.
    void stopWithFramesHeldDownstream()
    {
        // Held by pointer so that the destruction can be started, and timed, at a chosen point.
        auto grabber = std::make_unique<UPScreenGrabber>(nullptr);
        grabber->setParameters(smallStream());
        grabber->start();
        UPData *item = grabber->dataItems().first();
        auto waiting = std::make_unique<TVKScreenGrabberDataWrapper>(QStringLiteral("ACK_WAITER"), item);
        auto queued = std::make_unique<TVKScreenGrabberDataWrapper>(QStringLiteral("sgVideoDataAvailable"),
                                                                    grabber->dataItems().last());
        QElapsedTimer clock;
        clock.start();
        // The holder lets go from another thread because reset() below blocks this one. The 300 ms
        // give the destruction time to begin and to log that it is waiting.
        std::thread release([&waiting] {
            QThread::msleep(300);
            waiting.reset();
        });
        grabber.reset();
        // The thread uses a local variable by reference, so it must have ended before the function
        // is left.
        release.join();
        // Waited for the first holder, not for the one whose name says it never comes back.
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!mvSink->contains(QStringLiteral("Not all data items were fully processed")));
        QVERIFY(mvSink->contains(QStringLiteral("-> Waiting because <<ACK_WAITER_")));
        // The grabber is already gone here; only the remaining wrapper keeps this frame alive, and
        // writing to it would show a freed object under a memory checker.
        auto *frame = static_cast<UPScreenGrabberData *>(queued->mpGetData());
        frame->mvSize = 1; // still a live object
        queued.reset();
    }

private:
    CapturingLogSink *mvSink = nullptr;
};

QTEST_GUILESS_MAIN(TestPipeline)
#include "tst_Pipeline.moc"
