/*
 * Checks how the classic driver sets up and steers its screen sharing server: the settings of a
 * fresh grabber, the codec choice, the frame rate and pause state, the backup request and the
 * audio connection through the Button. The slots call the driver and then read the outcome from
 * the server's getters, the captured log or the requests the Button fixture recorded. Where the
 * Base Unit's status matters, the emulator runs in manual mode, so the test decides when a status
 * goes out and waits until the driver has taken it in. The log sink is attached before every slot
 * and detached after it.
 */
#include "ButtonFixture.h"
#include "CapturingLogSink.h"
#include "ClassicRig.h"
#include "TVKUSBConnectionClient.h"

#include <QTest>

namespace {
const char *const cPassword = "not-the-default-7";
const QString cBackup = QStringLiteral("Backup of the desktop composition requested.");
} // namespace

// The sharing server as the classic driver sets it up and drives it, read through the server's getters.
class ClassicMediaTest : public QObject
{
    Q_OBJECT

private slots:
    // Set once for the whole process before the first slot runs; constructorSettings expects to
    // find this value as the server's password.
    void initTestCase() { qputenv("LUMICASTER_CLASSIC_PASSWORD", cPassword); }
    void init() { mvLog = CapturingLogSink::attach(0); }
    void cleanup()
    {
        mvLog->detach();
        mvLog = nullptr;
    }

    void constructorSettings()
    {
        ScreenGrabber grabber(QStringLiteral("127.0.0.1:9876"));
        TVKServerP *server = grabber.mpGetPrivate();
        QCOMPARE(server->mfGetMaximumResolution(), QSize(1920, 1080));
        QCOMPARE(server->mfGetImageQuality(), 85);
        QCOMPARE(server->mfGetMaximumFrameRate(), 30.0f);
        QVERIFY(!server->mfIsOfferingAudio());
        QVERIFY(server->mfIsMultiProcessorEnabled());
        QVERIFY(server->mfIsFrameRateControlEnabled());
        // The alpha-blending setting is checked through its log line, not through a getter.
        QVERIFY(mvLog->contains(QStringLiteral("Capture Alpha-blending is turned off.")));
        QVERIFY(!server->mfIsKeyboardMouseControlAllowed());
        QVERIFY(server->mfIsMouseGrabbingEnabled());
        QVERIFY(server->mfIsCaptureFullScreen());
        QCOMPARE(server->mfGetBlankingPolicy(), 2);
        QCOMPARE(server->mfGetConnectionHandler()->mpGetPassword(), QLatin1String(cPassword));
        QVERIFY(server->mfIsDataConnectionEncrypted());
        QVERIFY(server->mfIsDataConnectionCompressed());
        // Two U+275A heavy vertical bars, which together look like a pause sign, go into the label
        // text through %1.
        const QString bars = QString(QChar(0x275A)) + QChar(0x275A);
        QCOMPARE(server->mfGetInputDesktopOverlay(),
                 QStringLiteral("<TVKOverlay margin='30' backgroundColor='#FF0000'><TVKOverlayImage "
                                "source=':/icons/icon.png' width='60%' horizontalAlign='center' "
                                "verticalAlign='center'/><TVKOverlayLabel text='%1' fontSize='20' "
                                "color='#FFFFFF' width='5%' horizontalAlign='left' verticalAlign='bottom'/>"
                                "</TVKOverlay>")
                     .arg(bars));
        QCOMPARE(server->mfGetMaximumBandwidth(), 1572864u);
        // A grabber on its own starts paused, while the server in a rig with a driver is unpaused
        // at one frame per second, as rateFollowsRunningAndLowMemory shows.
        QVERIFY(server->mfIsPaused());
        const QList<QPair<QString, QString>> outgoing{qMakePair(QStringLiteral("127.0.0.1:9876"), QString())};
        QCOMPARE(server->mfGetConnectionHandler()->mpGetOutgoingConnections(), outgoing);
        // The password must not turn up in any line logged since init(); QVERIFY2 prints the line
        // that breaks this.
        for (const QString &line : mvLog->messages())
            QVERIFY2(!line.contains(QLatin1String(cPassword)), qPrintable(line));
    }

    // The requested codec is remembered and weighed against the Base Unit's status. H264 asked for
    // before the first status reads back as Hybrid, stays so after a status without support, and
    // takes over on a status with support, with no second call to mpSetCodecType.
    void codecFollowsTheBaseUnitsH264Support()
    {
        ClassicRig rig(ClassicBaseUnitEmulator::CoreManual);
        rig.driver->mpSetCodecType(TVKCodecTypeH264);
        QCOMPARE(rig.serverP()->mfGetCodecType(), TVKCodecTypeHybrid);
        rig.driver->mpConnect();
        QTRY_COMPARE(rig.emulator->coreMessages().size(), 2);
        ClassicBaseUnitEmulator::CoreStatus status;
        status.supportsH264 = false;
        rig.emulator->setCoreStatus(status);
        rig.emulator->sendCoreStatus();
        QTRY_VERIFY(rig.driver->mpIsConnected());
        QCOMPARE(rig.serverP()->mfGetCodecType(), TVKCodecTypeHybrid);
        status.supportsH264 = true;
        rig.emulator->setCoreStatus(status);
        rig.emulator->sendCoreStatus();
        // The driver was already connected before this status, so mpIsConnected cannot tell when
        // it has arrived; the codec itself is polled instead.
        QTRY_COMPARE(rig.serverP()->mfGetCodecType(), TVKCodecTypeH264);
        rig.driver->mpSetCodecType(TVKCodecTypeHybrid);
        QCOMPARE(rig.serverP()->mfGetCodecType(), TVKCodecTypeHybrid);
    }

    void rateFollowsRunningAndLowMemory()
    {
        ClassicRig rig(ClassicBaseUnitEmulator::CoreManual);
        TVKServerP *server = rig.serverP();
        // Not running: one frame per second, unpaused.
        QCOMPARE(server->mfGetMaximumFrameRate(), 1.0f);
        QVERIFY(!server->mfIsPaused());

        rig.driver->mpStartScreenGrabber(25.0f, false);
        QCOMPARE(server->mfGetMaximumFrameRate(), 25.0f);
        QVERIFY(!server->mfIsPaused());
        // The same start again changes nothing; another rate is applied.
        rig.server()->mpSetMaximumFrameRate(7.0f);
        // The 7 set behind the driver's back makes a skipped start visible: had this call been
        // applied, the server would read 25 again.
        rig.driver->mpStartScreenGrabber(25.0f, false);
        QCOMPARE(server->mfGetMaximumFrameRate(), 7.0f);
        rig.driver->mpStartScreenGrabber(20.0f, false);
        QCOMPARE(server->mfGetMaximumFrameRate(), 20.0f);

        rig.driver->mpStopScreenGrabber();
        QCOMPARE(server->mfGetMaximumFrameRate(), 1.0f);
        QVERIFY(!server->mfIsPaused());

        // Low memory takes effect at the next update, not with the notification.
        rig.driver->mpConnect();
        QTRY_COMPARE(rig.emulator->coreMessages().size(), 2);
        ClassicBaseUnitEmulator::CoreStatus status;
        status.lowMemoryMode = true;
        rig.emulator->setCoreStatus(status);
        rig.emulator->sendCoreStatus();
        QTRY_VERIFY(rig.driver->mpIsConnected());
        QVERIFY(!server->mfIsPaused());
        // Starting audio serves here as an update that leaves the grabber stopped; with low memory
        // already reported, it is what pauses the server.
        rig.driver->mpStartAudio();
        QVERIFY(server->mfIsPaused());
        // A running grabber outweighs low memory. Once it stops, the server is paused instead of
        // falling back to one frame per second, because the low memory status still holds.
        rig.driver->mpStartScreenGrabber(30.0f, false);
        QVERIFY(!server->mfIsPaused());
        QCOMPARE(server->mfGetMaximumFrameRate(), 30.0f);
        rig.driver->mpStopScreenGrabber();
        QVERIFY(server->mfIsPaused());
    }

    void backupReachesTheServerOncePerCall()
    {
        ClassicRig rig(ClassicBaseUnitEmulator::CoreManual);
        // Drops what was logged while the rig was built, so that the count covers the calls below.
        mvLog->clear();
        rig.driver->mpBackupComposition();
        rig.driver->mpBackupComposition();
        rig.driver->mpStartAudio(); // another update: no request left over
        QCOMPARE(mvLog->messages().count(cBackup), 2);
    }

    // The Button's audio connection: opened when the first session comes up while sharing with audio,
    // closed when sharing stops.
    void audioFollowsTheSessionsAndTheGrabber()
    {
        ButtonFixture button;
        std::unique_ptr<TVKUSBConnectionClient> client = button.makeClient();
        QVERIFY(client);
        // Declared after the fixture and the client, so the rig is destroyed first, while the
        // connection it was given still has its owners.
        ClassicRig rig(ClassicBaseUnitEmulator::CoreScripted, QStringLiteral("alice"),
                       client->mpGetDongleConnection());
        rig.driver->mpStartScreenGrabber(30.0f, true);
        rig.driver->mpStartAudio();
        // Sharing with audio is on, but there is no session yet, so no opening request may have
        // gone out.
        QVERIFY(requests(button, 19).isEmpty());
        rig.driver->mpConnect();
        QTRY_COMPARE_WITH_TIMEOUT(requests(button, 19), QStringList{"P/<AudioConnection sessionID=\"R1\">"},
                                  10000);
        // The absence of a request cannot be polled for, so a fixed wait gives an early close time
        // to show up.
        QTest::qWait(200);
        QVERIFY(requests(button, 20).isEmpty());
        rig.driver->mpStopScreenGrabber();
        QTRY_COMPARE(requests(button, 20).size(), 1);
        QCOMPARE(requests(button, 19).size(), 1);
    }

private:
    // Bodies of the recorded requests of one type, in the order they were recorded; empty if there
    // were none.
    static QStringList requests(ButtonFixture &button, uint8_t type)
    {
        QStringList bodies;
        for (const auto &r : button.button->requests())
            if (r.type == type)
                bodies << QString::fromStdString(r.body);
        return bodies;
    }

    CapturingLogSink *mvLog = nullptr;
};

// Runs the slots under a QCoreApplication, which gives timers and sockets an event loop without a
// display. The moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(ClassicMediaTest)
#include "tst_ClassicMedia.moc"
