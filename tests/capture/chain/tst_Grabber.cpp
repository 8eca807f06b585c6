/*
 * Runs a complete grabber thread against a test server, a fake codec and a capture probe, and
 * checks pacing, delivery, stopping, pausing, restarting and previews. A test first sets up the
 * server and the probe, then starts the thread, waits for what the thread has recorded or logged,
 * and normally stops it before reading lists that must no longer grow. Server, codec and log sink
 * are made anew for each test, while the runtime directory and the clock serve the whole class. A
 * new thread starts paused, so tests that need frames have to resume it.
 */
#include "CapturingLogSink.h"
#include "GrabberFixtures.h"
#include "TVKTimestampProvider.h"
#include "TempDir.h"
#include "TestServer.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kExhausted = QStringLiteral(
    "[TVKScreenGrabber::mfGetScreenGrabberImage] Could not get available image buffer in time.");

} // namespace

class TestGrabber : public QObject
{
    Q_OBJECT
private:
    TempDir mvRuntime;
    TVKTimerTimestampProvider mvTimer;
    TVKTimestampProxy mvClock{&mvTimer};
    TestServer *mvServer = nullptr;
    FakeCodec *mvCodec = nullptr;
    CapturingLogSink *mvLog = nullptr;

    // Counts the messages that contain the text anywhere, so a part of a log line is enough.
    int countLogged(const QString &text) { return mvLog->messages().filter(text).size(); }

private slots:
    void initTestCase()
    {
        QVERIFY(mvRuntime.isValid());
        // The XDG rules want the runtime directory open to its owner alone, so the permissions are
        // set before the variable points to it.
        QFile::setPermissions(mvRuntime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(mvRuntime.path()));
    }

    void init()
    {
        mvServer = new TestServer;
        mvCodec = new FakeCodec;
        mvServer->mvCodec = mvCodec;
        mvLog = CapturingLogSink::attach(0);
    }

    void cleanup()
    {
        mvLog->detach();
        // The server holds a plain pointer to the codec and is therefore deleted first. The
        // grabber threads are locals of the tests and already gone by now.
        delete mvServer;
        delete mvCodec;
    }

    void framesArePacedToTheFrameRate_data()
    {
        QTest::addColumn<float>("rate");
        QTest::addColumn<int>("workMs");
        QTest::addColumn<int>("budget");
        QTest::addColumn<int>("sleep");
        // The budget is the period in whole milliseconds, 1000 / 30 = 33, and the sleep is what
        // the work leaves of it, 33 - 5 = 28.
        QTest::newRow("30 fps: the rest of the period") << 30.0f << 5 << 33 << 28;
        QTest::newRow("30 fps, frames longer than the period: no sleep") << 30.0f << 40 << 33 << 0;
        // The period is 1000 / 0.5 = 2000 ms; the 1995 ms left after the work exceed the limit, so
        // each recorded sleep is 1000.
        QTest::newRow("0.5 fps: each sleep at most 1 s") << 0.5f << 5 << 2000 << 1000;
        QTest::newRow("rate 0: no pacing") << 0.0f << 5 << 0 << 0;
        QTest::newRow("negative rate: no pacing") << -5.0f << 5 << 0 << 0;
    }

    // Each frame carries the previous period as its budget, and the loop sleeps what is left of the
    // period after the frame's own work.
    void framesArePacedToTheFrameRate()
    {
        QFETCH(float, rate);
        QFETCH(int, workMs);
        QFETCH(int, budget);
        QFETCH(int, sleep);
        CaptureProbe probe;
        probe.pacedClock = true;
        probe.workMs = workMs;
        mvServer->mvFrameRate = rate;
        ProbedGrabberThread thread(mvServer, &mvClock, &probe);
        thread.mpResume();
        thread.mpStart(false);
        // Three pushes show both cases: the first frame has no period before it and carries budget
        // 0, the next two carry the period of the rate.
        QTRY_VERIFY_WITH_TIMEOUT(probe.pushCount() >= 3, 5000);
        // The hybrid encoder gets the budget, at least 10 ms.
        QTRY_VERIFY(!mvCodec->budgets().isEmpty());
        thread.mpStop();
        // The first frame's budget of 0 is raised to the lower limit before the codec sees it.
        QCOMPARE(mvCodec->budgets().at(0), 10);
        const QList<CaptureProbe::Push> pushes = probe.pushList();
        QCOMPARE(pushes.at(0).budget, 0);
        QCOMPARE(pushes.at(1).budget, budget);
        QCOMPARE(pushes.at(2).budget, budget);
        const QList<int> sleeps = probe.sleepList();
        // No sleep means that the sleep function is not called at all; a recorded sleep of 0 would
        // fail here too.
        if (sleep == 0) {
            QCOMPARE(sleeps, QList<int>());
        } else {
            QVERIFY(sleeps.size() >= 2);
            for (int slept : sleeps)
                QCOMPARE(slept, sleep);
        }
    }

    void framesReachTheServerThroughTheChain()
    {
        CaptureProbe probe;
        mvServer->mvFrameRate = 100.0f;
        mvServer->setRegion(QRect(0, 0, 96, 64));
        ProbedGrabberThread thread(mvServer, &mvClock, &probe);
        thread.mpResume();
        thread.mpStart(false);
        QTRY_VERIFY(mvServer->frameCount() >= 5);
        thread.mpStop();
        QVERIFY(thread.isFinished());
        const QList<TestServer::Frame> frames = mvServer->frames();
        // The fake codec writes the picture width as its payload, so 96 proves that the region set
        // on the server got as far as the encoder.
        QCOMPARE(frames.at(0).payload, QByteArray("96"));
        QCOMPARE(frames.at(0).codecType, 1);
        // The numbers must rise strictly, but gaps are fine because a frame may be skipped.
        for (int i = 1; i < frames.size(); ++i)
            QVERIFY(frames.at(i).frameNumber > frames.at(i - 1).frameNumber);
        QVERIFY(mvLog->contains(QStringLiteral("Creating TVKFindDifferencesElement.")));
        QVERIFY(mvLog->contains(QStringLiteral("Time waited to process data events: 0 ms.")));
    }

    // A stop waits for the frame being coded, not for the frames queued behind it.
    void stopLeavesTheQueuedFramesUncoded()
    {
        CaptureProbe probe;
        // While the codec holds the first frame, the capture goes on pushing, and the frames pile
        // up behind it.
        mvCodec->holdEncoding();
        // The coding ends as the tear-down begins; the capture then takes a while to stop, time in
        // which a hand-over thread not yet told to stop would code the next frame.
        probe.onStop = [this] { mvCodec->release(); };
        probe.stopDelayMs = 500;
        // Rate 0 switches pacing off, so the pushes waited for below come quickly.
        mvServer->mvFrameRate = 0.0f;
        ProbedGrabberThread thread(mvServer, &mvClock, &probe);
        thread.mpResume();
        thread.mpStart(false);
        // One frame is inside the codec and at least four more have been pushed but not coded when
        // the stop begins.
        QTRY_VERIFY(mvCodec->encodes() == 1 && probe.pushCount() >= 5);
        thread.mpStop();
        QVERIFY(thread.isFinished());
        QCOMPARE(mvCodec->encodes(), 1);
    }

    void pauseResumeAndResizeReachTheElementOnce()
    {
        CaptureProbe probe;
        mvServer->mvFrameRate = 100.0f;
        ProbedGrabberThread thread(mvServer, &mvClock, &probe);
        thread.mpStart(false); // a new thread starts paused
        // The capture thread passes the pause on by itself, so the test has to wait for it, and no
        // frame may come before the resume.
        QTRY_COMPARE(probe.pauseList(), QList<bool>{true});
        QCOMPARE(probe.pushCount(), 0);
        thread.mpResume();
        QTRY_VERIFY(probe.pushCount() > 2);
        QCOMPARE(probe.pauseList(), (QList<bool>{true, false}));
        QCOMPARE(probe.refreshes.load(), 1);

        thread.mpSetScaledResolution(32, 24, 0, 0);
        // The second call repeats the size and must have no effect: the refreshes go from 1 to 2,
        // not to 3.
        thread.mpSetScaledResolution(32, 24, 0, 0);
        // Counted after both calls, so the frames waited for next give a surplus refresh time to
        // show up.
        const int before = probe.pushCount();
        QTRY_VERIFY(probe.pushCount() > before + 3);
        QCOMPARE(probe.refreshes.load(), 2);

        thread.mpPause();
        // Pausing a paused thread changes nothing, so the element hears of it once and one line is
        // logged.
        thread.mpPause();
        QTRY_COMPARE(probe.pauseList(), (QList<bool>{true, false, true}));
        QCOMPARE(countLogged(QStringLiteral("Pausing screen grabber.")), 1);
        thread.mpStop();
    }

    void exhaustedImagesSkipFramesWithAWarning()
    {
        CaptureProbe probe;
        // The probe keeps the images it is given, so none comes back to the grabber for reuse.
        probe.holdImages = true;
        mvServer->mvFrameRate = 0.0f;
        ProbedGrabberThread thread(mvServer, &mvClock, &probe);
        thread.mpResume();
        thread.mpStart(false);
        QTRY_VERIFY_WITH_TIMEOUT(mvLog->contains(kExhausted), 5000);
        // Twenty pushes use up the available images. Later frames are skipped, so the count stands
        // still while the warning is logged.
        QCOMPARE(probe.pushCount(), 20);
        thread.mpStop();
        probe.releaseHeld(); // the images go now (ASan checks nothing stays)
    }

    void tearDownIgnoresUndeliveredSignalCopies()
    {
        CaptureProbe probe;
        // The server keeps the frames it received, and with them their locks on the items. A
        // tear-down that waited for those locks would hang, since releaseFrames is called only
        // after the stop.
        mvServer->mvKeepFrames = true;
        mvServer->mvFrameRate = 100.0f;
        ProbedGrabberThread thread(mvServer, &mvClock, &probe);
        thread.mpResume();
        thread.mpStart(false);
        QTRY_VERIFY(mvServer->frameCount() >= 3);
        QElapsedTimer stop;
        stop.start();
        thread.mpStop();
        QVERIFY(stop.elapsed() < 20000); // a hang guard
        QCOMPARE(countLogged(QStringLiteral("-> Waiting because")), 0);
        mvServer->releaseFrames();
    }

    void idsKeepGrowingAcrossRuns()
    {
        CaptureProbe probe;
        mvServer->mvFrameRate = 100.0f;
        ProbedGrabberThread thread(mvServer, &mvClock, &probe);
        thread.mpResume();
        thread.mpStart(false);
        QTRY_VERIFY(probe.pushCount() >= 3);
        thread.mpStop();
        const QList<CaptureProbe::Push> first = probe.pushList();
        thread.mpStart(false);
        QTRY_VERIFY(probe.pushCount() >= first.size() + 3);
        thread.mpStop();
        // The push list goes on growing over both runs and was copied after the first stop, so
        // this index is the first push of the second run.
        const CaptureProbe::Push next = probe.pushList().at(first.size());
        // The new ids are compared with each push of the first run, not just its last, as nothing
        // here checks the order within that run.
        for (const CaptureProbe::Push &push : first) {
            QVERIFY(next.dataId > push.dataId);
            QVERIFY(next.imageId > push.imageId);
        }
    }

    void slowStopIsReportedEverySecond()
    {
        CaptureProbe probe;
        // A stop of 2.5 s passes the marks at 1 s and 2 s but ends before the one at 3 s.
        probe.stopDelayMs = 2500;
        ProbedGrabberThread thread(mvServer, &mvClock, &probe);
        thread.mpStart(false);
        QTRY_VERIFY(!probe.pauseList().isEmpty());
        thread.mpStop();
        QVERIFY(thread.isFinished());
        // The later message is waited for first; once it is there, the earlier one must be there
        // as well.
        QTRY_VERIFY(mvLog->contains(QStringLiteral("Still attempting to stop screen grabbing thread. 2s")));
        QVERIFY(mvLog->contains(QStringLiteral("Still attempting to stop screen grabbing thread. 1s")));
        QVERIFY(!mvLog->contains(QStringLiteral("Still attempting to stop screen grabbing thread. 3s")));
    }

    void stopAndPauseWithoutARun()
    {
        CaptureProbe probe;
        ProbedGrabberThread thread(mvServer, &mvClock, &probe);
        // Stopping a thread that never ran returns without the log line that the last check looks
        // for.
        thread.mpStop();
        thread.mpResume(); // a new thread starts paused
        // The resume makes this first pause a real change; the second finds the thread paused
        // already and logs nothing.
        thread.mpPause();
        thread.mpPause();
        QTRY_VERIFY(mvLog->contains(QStringLiteral("Pausing screen grabber.")));
        QVERIFY(mvLog->contains(QStringLiteral("Resuming screen grabber.")));
        QCOMPARE(countLogged(QStringLiteral("Pausing screen grabber.")), 1);
        QVERIFY(!mvLog->contains(QStringLiteral("Stopping screen grabbing thread.")));
    }

    void overlayChangeRestartsARunningThread()
    {
        CaptureProbe probe;
        ProbedGrabberThread thread(mvServer, &mvClock, &probe);
        // On a stopped thread the overlay is only stored for the next run and does not start one.
        thread.mpSetInputDesktopOverlay(QStringLiteral("<stopped/>"));
        QCOMPARE(thread.mpGetInputDesktopOverlay(), QStringLiteral("<stopped/>"));
        QVERIFY(!thread.isRunning());

        thread.mpStart(false);
        QTRY_COMPARE(probe.elements.load(), 1);
        // The overlay is the one already set, so no restart follows and no second capture element
        // is made.
        thread.mpSetInputDesktopOverlay(QStringLiteral("<stopped/>"));
        QCOMPARE(probe.elements.load(), 1);
        // A different overlay stops and starts the thread within the call, so it is running again
        // on return, and the new run makes its own capture element.
        thread.mpSetInputDesktopOverlay(QStringLiteral("<running/>"));
        QVERIFY(thread.isRunning());
        QTRY_COMPARE(probe.elements.load(), 2);
        QVERIFY(mvLog->contains(QStringLiteral("Entering screen grabber thread.")));
        QCOMPARE(thread.mpGetInputDesktopOverlay(), QStringLiteral("<running/>"));
        thread.mpStop();
    }

    void codecWithoutEncoderEndsTheRun()
    {
        CaptureProbe probe;
        mvServer->mvCodecType = 0;
        ProbedGrabberThread thread(mvServer, &mvClock, &probe);
        thread.mpResume();
        thread.mpStart(false);
        // Nobody calls mpStop here: the run ends by itself, before a capture element is created.
        QTRY_VERIFY(thread.isFinished());
        QCOMPARE(probe.elements.load(), 0);
        QTRY_VERIFY(mvLog->contains(QStringLiteral("No encoder for codec type 0")));
    }

    void previewPostsTheCapturedRegion_data()
    {
        QTest::addColumn<QRect>("region");
        QTest::addColumn<int>("previews");
        QTest::newRow("region") << QRect(10, 20, 64, 48) << 1;
        // An empty region gives no preview, yet the thread must still finish and log its exit.
        QTest::newRow("no width") << QRect(10, 20, 0, 48) << 0;
    }

    void previewPostsTheCapturedRegion()
    {
        QFETCH(QRect, region);
        QFETCH(int, previews);
        mvServer->setRegion(region);
        ProbedGrabberThread thread(mvServer, &mvClock, nullptr);
        // A preview run takes one picture and ends by itself, so it needs neither a resume nor a
        // stop.
        thread.mpStart(true);
        QTRY_VERIFY(thread.isFinished());
        // The preview is posted to the server and may arrive after the thread has finished.
        QTRY_COMPARE(mvServer->previews().size(), previews);
        if (previews)
            QCOMPARE(mvServer->previews().at(0).size(), region.size());
        QVERIFY(mvLog->contains(QStringLiteral("Exiting screen grabber thread that captured preview.")));
    }

    void settersRaceTheEndOfRuns()
    {
        mvServer->setRegion(QRect(0, 0, 32, 32));
        ProbedGrabberThread thread(mvServer, &mvClock, nullptr);
        for (int run = 0; run < 10; ++run) {
            thread.mpStart(true);
            // The setters are called without a pause until the run is over, so calls can fall into
            // its start and its last moments. Whatever values they pass, each run must still post
            // one preview.
            while (thread.isRunning()) {
                thread.mpSetCaptureRegion(0, 0, run, run);
                thread.mpSetScaledResolution(run, run, 0, 0);
                thread.mpSetAVSyncTestEnabled(run % 2);
                thread.mpRequestFullFrame();
                thread.mpSetScreenId(run);
            }
            // Makes sure the thread has fully ended before the next round starts it again.
            thread.wait();
        }
        QTRY_COMPARE(mvServer->previews().size(), 10);
    }
};

QTEST_GUILESS_MAIN(TestGrabber)
#include "tst_Grabber.moc"
