#include "GrabberFixtures.h"
#include "ServerFixture.h"
#include "ServerTestRegistry.h"
#include "TVKAudioGrabberThread.h"
#include "TVKDesktop.h"
#include "TVKKeyboardMouseControl.h"
#include "TVKServerEvents.h"
#include "platform/fake/FakeAudioInput.h"
#include "platform/fake/FakeCursorSource.h"
#include "platform/fake/FakeDisplayConfiguration.h"

#include <QSignalSpy>
#include <QTest>

namespace {

platform::DisplayPathInfo displayPath(int id, QRect geometry, bool primary, int rotation = 0)
{
    platform::DisplayPathInfo path;
    path.id = id;
    path.deviceName = QStringLiteral("DUMMY%1").arg(id);
    path.geometry = geometry;
    path.primary = primary;
    path.rotation = rotation;
    path.monitorFriendlyName = QStringLiteral("Monitor %1").arg(id);
    path.modes = {geometry.size()};
    return path;
}

// A server whose workers run on stand-ins: a probed screen grabber, a fake pointer, fake sound, a
// scripted display layout, recorded input and a noted input block.
class WorkerRig
{
public:
    explicit WorkerRig(std::vector<platform::DisplayPathInfo> paths = {
                           displayPath(1, QRect(0, 0, 1920, 1080), true)})
    {
        auto display = std::make_unique<platform::FakeDisplayConfiguration>();
        display->paths = std::move(paths);
        mvDisplay = display.get();
        TVKDesktop::mpResetDesktopConfig(std::move(display));
        platform::setAudioInputFactory(platform::FakeAudioInput::factory(&mvAudio));
        mvCursor->setShape([] {
            platform::CursorBitmaps shape;
            shape.handle = 1;
            shape.colour = QImage(4, 4, QImage::Format_ARGB32);
            shape.colour.fill(Qt::red);
            shape.mask = QImage(4, 4, QImage::Format_RGB888);
            shape.mask.fill(Qt::black);
            return shape;
        }());
        fixture = std::make_unique<ServerFixture>(
            true,
            TVKServerWorkerCreators{
                [this](TVKServerPInterface *server, TVKTimestampProxy *clock) -> TVKScreenGrabberThread * {
                    return new ProbedGrabberThread(server, clock, &mvProbe);
                },
                [this](QObject *server) -> TVKMouseGrabber * {
                    auto cursor = mvCursor;
                    auto samples = mvPointerSamples;
                    return new TVKMouseGrabber(
                        server, {[cursor] { return std::make_unique<platform::FakeCursorSource>(cursor); },
                                 [samples] {
                                     ++*samples;
                                     return true;
                                 }});
                }});
        // Remote input goes to the control thread, as in the program.
        server()->mpSetInputSink(server()->mfGetKeyboardMouseControlThread());
    }
    ~WorkerRig()
    {
        fixture.reset();
        platform::setAudioInputFactory({});
        TVKDesktop::mpResetDesktopConfig(nullptr);
    }

    TVKServerP *server() const { return fixture->server(); }
    bool screenRunning() const { return server()->mfGetScreenGrabberThread()->isRunning(); }
    bool recording() const
    {
        const QStringList calls = mvAudio.calls();
        return calls.lastIndexOf(QStringLiteral("start")) > calls.lastIndexOf(QStringLiteral("reset"));
    }
    bool mouseRunning() const { return server()->mfGetMouseGrabber()->mpIsRunning(); }
    bool controlRunning() const { return server()->mfGetKeyboardMouseControlThread()->isRunning(); }
    bool blockWish() const { return server()->mfGetKeyboardMouseControlThread()->mpGetBlockingWish(); }
    bool blocked() const { return fixture->mvWorkers.mvBlocked; }
    int logCount(const QString &line) const { return fixture->mvLog->messages().filter(line).size(); }
    QStringList mouseMessages() const { return fixture->adminMessages().filter(QStringLiteral("<Mouse")); }
    // The audio packets the Base Unit received, decrypted.
    QList<QByteArray> audioPackets() const
    {
        QList<QByteArray> packets;
        for (const Block &block : fixture->dataBlocks()) {
            QByteArray plain;
            if (block.type == 2 && gfSymmetricEncryption_DecryptData(
                                       block.payload, fixture->session()->mpGetSymmetricKey(), plain))
                packets.append(plain);
        }
        return packets;
    }
    // Moves the pointer and waits until the Base Unit has its new position, so every report sampled
    // before has arrived too.
    bool movePointerTo(int x, int y)
    {
        mvCursor->setPosition(x, y);
        const QString xText = QStringLiteral(" x=\"%1\"").arg(x);
        const QString yText = QStringLiteral(" y=\"%1\"").arg(y);
        return QTest::qWaitFor([&] { return !mouseMessages().filter(xText).filter(yText).isEmpty(); }, 10000);
    }

    // Applies a display change the way the one-second timer finds it.
    void changeDisplay(std::vector<platform::DisplayPathInfo> paths)
    {
        mvDisplay->paths = std::move(paths);
        TVKDesktop::mpUpdateDesktopConfig();
        server()->mpOnUpdateScreenCaptureTimer();
    }

    CaptureProbe mvProbe;
    platform::FakeAudioDevices mvAudio;
    std::shared_ptr<platform::FakeCursorSource::State> mvCursor =
        std::make_shared<platform::FakeCursorSource::State>();
    platform::FakeDisplayConfiguration *mvDisplay = nullptr;
    // Counts the pointer worker's samples (it asks for the input desktop on each one).
    std::shared_ptr<std::atomic<int>> mvPointerSamples = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<ServerFixture> fixture;
};

QRect captureRegion(TVKServerP *server)
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    server->mfGetCaptureRegion(x, y, width, height);
    return QRect(x, y, width, height);
}

} // namespace

class TestWorkers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qRegisterMetaType<TVKExtendedDesktopMode>("TVKExtendedDesktopMode");
        // The displays are the scripted ones only: no fallback to a real screen.
        qunsetenv("DISPLAY");
    }

    void matrix_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("requestsVideo");
        QTest::addColumn<bool>("requestsAudio");
        QTest::addColumn<bool>("offersAudio");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("mouseGrabbing");
        QTest::addColumn<bool>("control");
        QTest::addColumn<int>("policy");
        // Expected: screen grabber, audio recording, mouse grabber, control thread, block wish.
        QTest::addColumn<QList<bool>>("workers");
        using L = QList<bool>;
        QTest::newRow("idle server") << false << true << true << true << false << true << true << 3
                                     << L{false, false, false, false, false};
        QTest::newRow("one session") << true << true << true << false << false << true << true << 3
                                     << L{true, false, true, true, false};
        QTest::newRow("audio offered and requested")
            << true << true << true << true << false << true << true << 3 << L{true, true, true, true, false};
        QTest::newRow("audio offered, not requested") << true << true << false << true << false << true
                                                      << true << 3 << L{true, false, true, true, false};
        QTest::newRow("video not requested") << true << false << true << false << false << true << true << 3
                                             << L{false, false, true, true, false};
        QTest::newRow("paused") << true << true << true << true << true << true << true << 3
                                << L{true, true, false, true, false};
        QTest::newRow("no mouse grabbing") << true << true << true << false << false << false << true << 3
                                           << L{true, false, false, true, false};
        QTest::newRow("control not allowed") << true << true << true << false << false << true << false << 1
                                             << L{true, false, true, false, false};
        QTest::newRow("blank while connected") << true << true << true << false << false << true << true << 1
                                               << L{true, false, true, true, true};
        QTest::newRow("always blank, no session") << false << true << true << false << false << true << true
                                                  << 0 << L{false, false, false, false, true};
        QTest::newRow("blank when connected, no session")
            << false << true << true << false << false << true << true << 1
            << L{false, false, false, false, false};
    }
    void matrix()
    {
        QFETCH(bool, connected);
        QFETCH(bool, requestsVideo);
        QFETCH(bool, requestsAudio);
        QFETCH(bool, offersAudio);
        QFETCH(bool, paused);
        QFETCH(bool, mouseGrabbing);
        QFETCH(bool, control);
        QFETCH(int, policy);
        QFETCH(QList<bool>, workers);

        WorkerRig rig;
        TVKServerP *server = rig.server();
        server->mpSetOffersAudio(offersAudio);
        server->mpSetPaused(paused);
        server->mpSetMouseGrabbingEnabled(mouseGrabbing);
        server->mpSetKeyboardMouseControlAllowed(control);
        server->mpSetBlankingPolicy(policy);
        if (connected) {
            QVERIFY(rig.fixture->establish());
            rig.fixture->session()->mpSetRequestsVideo(requestsVideo);
            rig.fixture->session()->mpSetRequestsAudio(requestsAudio);
        } else {
            QVERIFY(rig.fixture->start());
        }
        const QList<bool> actual{rig.screenRunning(), rig.recording(), rig.mouseRunning(),
                                 rig.controlRunning(), rig.blockWish()};
        QCOMPARE(actual, workers);
        // A wish reaches the desktop through the running control thread.
        if (rig.controlRunning())
            QTRY_COMPARE(rig.blocked(), workers.last());
    }

    void sessionsDriveTheWorkers()
    {
        WorkerRig rig;
        TVKServerP *server = rig.server();
        server->mpSetMaximumFrameRate(12.0f);
        server->mpSetBlankingPolicy(0);
        QSignalSpy counts(server, &TVKServerP::sgNumberOfConnectionsChanged);
        QVERIFY(rig.fixture->establish());
        QCOMPARE(counts.last().at(0).toInt(), 1);
        QCOMPARE(server->mfGetFrameRate(), 12.0f);
        QVERIFY(rig.screenRunning());
        QTRY_VERIFY(rig.mvProbe.pushCount() > 0);
        QTRY_VERIFY(rig.blocked());
        // The first sample of the pointer reaches the Base Unit as a Mouse message.
        QTRY_VERIFY(rig.fixture->adminMessages().join(QString()).contains(QLatin1String("Mouse")));

        // The last session leaving stops every worker; with policy 0 the block stays wished for.
        server->mpStop();
        QCOMPARE(counts.last().at(0).toInt(), 0);
        QList<bool> actual{rig.screenRunning(), rig.recording(), rig.mouseRunning(), rig.controlRunning()};
        QCOMPARE(actual, (QList<bool>{false, false, false, false}));
        QVERIFY(rig.blockWish());
        // The block belongs to the control thread: its end gives the local user the input back.
        QVERIFY(!rig.blocked());
    }

    void firstTickAppliesTheDisplay()
    {
        WorkerRig rig({displayPath(1, QRect(0, 0, 1920, 1080), false),
                       displayPath(2, QRect(1920, 0, 1280, 1024), true, 90)});
        QSignalSpy lost(rig.server(), &TVKServerP::sgCapturedScreenLost);
        QSignalSpy region(rig.server(), &TVKServerP::sgCaptureRegionChanged);
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 3000);
        QCOMPARE(region.size(), 1);
        const QRect expected = TVKDesktop::mpGetDesktopConfig().capturedPath()->geometry;
        QCOMPARE(region.first(),
                 (QList<QVariant>{expected.x(), expected.y(), expected.width(), expected.height()}));
        QCOMPARE(captureRegion(rig.server()), expected);
        int rotation = 0;
        rig.server()->mfGetRotation(rotation);
        QCOMPARE(rotation, 1);
        QCOMPARE(rig.server()->mfGetScreenGrabberThread()->mpGetScreenId(), 2);
        // The same layout again changes nothing.
        rig.server()->mpOnUpdateScreenCaptureTimer();
        QCOMPARE(lost.size(), 1);
    }

    void displayChangeMovesTheRegionAndRestartsTheWorkers()
    {
        WorkerRig rig;
        rig.server()->mpSetMaximumResolution(1920, 1080);
        QVERIFY(rig.fixture->establish());
        rig.server()->mpOnUpdateScreenCaptureTimer();
        QVERIFY(rig.screenRunning());
        QSignalSpy lost(rig.server(), &TVKServerP::sgCapturedScreenLost);
        rig.changeDisplay({displayPath(1, QRect(0, 0, 2560, 1600), true)});
        QCOMPARE(lost.size(), 1);
        QCOMPARE(captureRegion(rig.server()), QRect(0, 0, 2560, 1600));
        QVERIFY(rig.screenRunning());
        QVERIFY(rig.mouseRunning());
        // The new size is scaled down to the maximum on the next pass.
        QTRY_COMPARE(rig.fixture->mvLog->messages()
                         .filter(QStringLiteral("New scaled resolution is 1728x1080."))
                         .size(),
                     1);
    }

    void severalChangesGiveOneScalingRun()
    {
        WorkerRig rig;
        QTRY_VERIFY(rig.logCount(QStringLiteral("Scaling -> Current resolutions:")) >= 1);
        const int before = rig.logCount(QStringLiteral("Scaling -> Current resolutions:"));
        rig.server()->mpSetMaximumResolution(1280, 720);
        rig.server()->mpSetSenderSideScalingEnabled(false);
        rig.server()->mpSetSenderSideScalingEnabled(true);
        rig.server()->mpSetMaximumResolution(1024, 576);
        QTRY_VERIFY(rig.logCount(QStringLiteral("New scaled resolution is 1024x576.")) == 1);
        QTest::qWait(50);
        QCOMPARE(rig.logCount(QStringLiteral("Scaling -> Current resolutions:")), before + 1);
        int width = 0;
        int height = 0;
        rig.server()->mfGetScaledResolution(width, height);
        QCOMPARE(QSize(width, height), QSize(1024, 576));
    }

    void noCapturedPathMeansNoCapture()
    {
        // No display at all: the region is empty, so nothing is captured and nothing scaled, with one line.
        WorkerRig rig(std::vector<platform::DisplayPathInfo>{});
        QCOMPARE(captureRegion(rig.server()).size(), QSize(0, 0));
        QVERIFY(rig.fixture->establish());
        QVERIFY(!rig.screenRunning());
        rig.server()->mpSetMaximumResolution(1280, 720);
        rig.server()->mpOnUpdateScreenCaptureTimer();
        QTest::qWait(20);
        QCOMPARE(rig.logCount(QStringLiteral("No display is captured")), 1);
        QCOMPARE(rig.logCount(QStringLiteral("Scaling -> Current resolutions:")), 0);
        // A display appears: capture starts and the image is scaled.
        rig.changeDisplay({displayPath(3, QRect(0, 0, 1600, 900), true)});
        QVERIFY(rig.screenRunning());
        QCOMPARE(captureRegion(rig.server()), QRect(0, 0, 1600, 900));
        QTRY_COMPARE(rig.logCount(QStringLiteral("New scaled resolution is 1280x720.")), 1);
    }

    void frameRateFollowsTheBandwidth()
    {
        WorkerRig rig;
        TVKServerP *server = rig.server();
        server->mpSetMaximumFrameRate(30.0f);
        server->mpSetMaximumBandwidth(1572864);
        Frame frame(QByteArray(100000, 'x'));
        for (int index = 0; index < 10; ++index)
            server->mpOnVideoDataAvailable(frame.wrapper());
        server->mpOnAdaptFrameRate();
        // No session has acknowledged anything yet: the client rate stays out of it.
        QCOMPARE(server->mfGetFrameRate(), 15.72864f);
        // No frame since the last adaptation: the bandwidth does not take part.
        server->mpOnAdaptFrameRate();
        QCOMPARE(server->mfGetFrameRate(), 30.0f);
    }

    void restartCommandRestartsTheControlThread()
    {
        WorkerRig rig;
        QVERIFY(rig.fixture->establish());
        QVERIFY(rig.controlRunning());
        const int injectors = rig.fixture->mvWorkers.mvInjected->created();
        QCoreApplication::postEvent(rig.server(),
                                    new TVKCommandEvent(QStringLiteral("restartKeyboardMouseControlThread")));
        QTRY_COMPARE(rig.fixture->mvWorkers.mvInjected->created(), injectors + 1);
        QVERIFY(rig.controlRunning());
        QCOMPARE(
            rig.logCount(QStringLiteral("Restarting keyboard mouse control thread for new input desktop.")),
            1);
    }

    // A listener switching audio on has the audio headers sent again, and nothing else: the pointer is
    // not sent again. The command's name is compared with its case.
    void audioHeadersRefreshOnlyTheAudio()
    {
        // The stream's headers without sound: raw PCM, a time stamp, 22050 Hz, 2 channels of 16 bits,
        // then the silent form for 0 ms.
        const auto headersOnly = [](const QByteArray &packet) {
            return packet.size() == 20 && packet.at(0) == 1 &&
                   packet.mid(9, 6) == QByteArray::fromHex("000056220210") &&
                   packet.mid(15) == QByteArray::fromHex("ff00000000");
        };
        WorkerRig rig;
        rig.server()->mpSetOffersAudio(true);
        QVERIFY(rig.fixture->establish());
        QVERIFY(rig.movePointerTo(7, 5));
        const int reports = rig.mouseMessages().size();
        rig.fixture->session()->mpSetRequestsAudio(true);
        QVERIFY(rig.recording());
        QTRY_COMPARE(rig.audioPackets().size(), 1);
        QVERIFY(headersOnly(rig.audioPackets().at(0)));

        for (const char *command : {"SendAudioHeaders", "sendAudioHeaders"})
            QCoreApplication::postEvent(rig.server(), new TVKCommandEvent(QLatin1String(command)));
        QCoreApplication::sendPostedEvents(rig.server(), TVKCommandEvent::cType);
        // Sound recorded now reaches the Base Unit after whatever the commands sent.
        const QByteArray sound(2940, 1);
        rig.mvAudio.push(sound);
        QTRY_VERIFY(rig.audioPackets().last().endsWith(sound));
        const QList<QByteArray> packets = rig.audioPackets();
        QCOMPARE(packets.size(), 3);
        QVERIFY(headersOnly(packets.at(1)));
        // A resend asked for now would go out on one of the next samples.
        const int samples = *rig.mvPointerSamples;
        QTRY_VERIFY(*rig.mvPointerSamples >= samples + 3);
        QVERIFY(rig.movePointerTo(9, 5));
        QCOMPARE(rig.mouseMessages().size(), reports + 1);
    }
};

SERVER_TEST(TestWorkers, "workers")
#include "tst_Workers.moc"
