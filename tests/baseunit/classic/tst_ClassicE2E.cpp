#include "BaseUnitConnection.h"
#include "CapturingLogSink.h"
#include "ClassicBaseUnitEmulator.h"
#include "ClassicProtocol.h"
#include "ControlProbe.h"
#include "EmulatedButtonDevice.h"
#include "ICLoggerModel.h"
#include "TVKUSBConnectionClient.h"
#include "TempDir.h"

#include <QDomDocument>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <X11/Xlib.h>

#include <algorithm>
#include <memory>

namespace {
const QRgb cRootColour = qRgb(40, 120, 200);
constexpr int cFrameHeaderBytes = 16;

// Paints the root window one colour, through a connection of the test's own. The connection stays
// open: the X server resets the root when its last client leaves.
Display *paintRoot(QRgb colour)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    const Window root = DefaultRootWindow(display);
    XSetWindowBackground(display, root, colour & 0xFFFFFF);
    XClearWindow(display, root);
    XSync(display, False);
    return display;
}

QSize authenticatedSize(const QStringList &adminMessages)
{
    for (const QString &text : adminMessages) {
        QDomDocument document;
        document.setContent(text);
        const QDomElement notify = document.documentElement().firstChildElement(QStringLiteral("Notify"));
        if (notify.firstChildElement(QStringLiteral("Action")).attribute(QStringLiteral("command")) !=
            QLatin1String("authenticate"))
            continue;
        const QDomElement result = notify.firstChildElement(QStringLiteral("Result"));
        return QSize(result.attribute(QStringLiteral("width")).toInt(),
                     result.attribute(QStringLiteral("height")).toInt());
    }
    return QSize();
}

QList<ClassicBaseUnitEmulator::DataBlock> videoBlocks(const ClassicBaseUnitEmulator &emulator,
                                                      qint64 fromMs = 0)
{
    QList<ClassicBaseUnitEmulator::DataBlock> blocks;
    for (const auto &block : emulator.dataBlocks())
        if (block.type == 1 && block.atMs >= fromMs)
            blocks << block;
    return blocks;
}

// The largest number of blocks inside any window of the length.
int busiestWindow(const QList<ClassicBaseUnitEmulator::DataBlock> &blocks, qint64 windowMs)
{
    int most = 0;
    for (int first = 0; first < blocks.size(); ++first) {
        int n = 0;
        for (int i = first; i < blocks.size() && blocks.at(i).atMs - blocks.at(first).atMs < windowMs; ++i)
            ++n;
        most = qMax(most, n);
    }
    return most;
}
} // namespace

// The whole classic road: the connection with the emulated Button, the classic driver, the sharing
// server capturing this X display, and the emulated classic Base Unit.
// Off the display the server captures one frame a second, never faster: frames keep coming, and no 5 s
// window holds more than 6 of them. A loaded machine can stall the encoder for longer than the pause the
// test takes for the end of the backlog, so up to the pool's 20 frames captured at full rate may still
// arrive in the window; at full rate there would be 150. How soon the slow frames come depends on the
// machine, so their count is awaited, not counted in a fixed time.
constexpr int kIdleFramesLeast = 4;
constexpr int kIdleFramesMost = 6 + 20;

// The flood: 100,000 requests of 46 bytes with their length, written as fast as the Button link takes
// them. Worked off in linear time that is seconds under the sanitizers; one message at a time from
// the front of the backlog, minutes.
constexpr int kFloodPerSecond = 100000;
constexpr int kFloodMessages = 100000;
constexpr int kHangGuardMs = 90000;

class ClassicE2ETest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        mvDisplay = paintRoot(cRootColour);
        QVERIFY(mvDisplay);
        ClassicProtocol::mpRegisterMaker();
        // For the spy on ffmpeg's end, which records both arguments.
        qRegisterMetaType<QProcess::ExitStatus>();
    }
    void cleanupTestCase()
    {
        if (mvDisplay)
            XCloseDisplay(mvDisplay);
    }

    void init() { mvLog = CapturingLogSink::attach(0); }
    void cleanup()
    {
        stop();
        // What the driver and the connection did, for the reader of a failure.
        if (QTest::currentTestFailed()) {
            for (const QString &line : mvLog->messages())
                if (!line.contains(QLatin1String("Alive")))
                    qInfo("log: %s", qPrintable(line.left(300)));
        }
        mvLog->detach();
        mvLog = nullptr;
    }

    void sharesThisDesktop_data()
    {
        QTest::addColumn<bool>("buttonMode");
        QTest::addColumn<int>("engine");
        QTest::newRow("hybrid, engine 1") << false << 1;
        QTest::newRow("hybrid, engine 2") << false << 2;
        QTest::newRow("button, engine 1") << true << 1;
        QTest::newRow("button, engine 2") << true << 2;
    }
    void sharesThisDesktop()
    {
        QFETCH(bool, buttonMode);
        QFETCH(int, engine);
        start(buttonMode, engine);
        if (QTest::currentTestFailed())
            return;

        // 1. Handshake, prefix and status; then the server's admin and data connections.
        QTRY_COMPARE_WITH_TIMEOUT(mvConnected->size(), 1, 10000);
        QVERIFY(mvEmulator->prefixReplyChecked());
        QTRY_VERIFY_WITH_TIMEOUT(mvEmulator->hasDataConnection(), 20000);
        QVERIFY(!mvEmulator->sessionID().isEmpty());
        const QStringList descriptors = mvEmulator->descriptors();
        QVERIFY2(descriptors.value(1) == QLatin1String("P/<AdminConnection/>") &&
                     descriptors.contains(QStringLiteral("P/<DataConnection sessionID=\"R1\"/>")),
                 qPrintable(descriptors.join(',')));

        // 2. A short press shares the desktop.
        click();
        QTRY_VERIFY_WITH_TIMEOUT(mvEmulator->coreMessages().contains(QStringLiteral(
                                     "<Kavro><Action command='addToDisplay' meOnly='false'/></Kavro>")),
                                 60000);
        QTRY_COMPARE_WITH_TIMEOUT(mvConnection->mpGetOnDisplayState(), BaseUnitConnection::ONDISPLAY, 30000);
        QTRY_COMPARE(lastLed(), QStringLiteral("red steady"));
        QTRY_VERIFY_WITH_TIMEOUT(videoBlocks(*mvEmulator).size() >= 5, 60000);
        checkPicture();
        if (buttonMode)
            QTRY_COMPARE_WITH_TIMEOUT(audioRequests().value(0),
                                      QStringLiteral("19:P/<AudioConnection sessionID=\"R1\">"), 30000);

        // 3. Without acknowledgements, the pool of 20 frames holds capture back until each 3 s check.
        // Every frame that arrives from now on keeps its place in the pool until a check lets it go, so
        // more than 20 frames show that the checks free the pool: capture goes on, slowly, and the
        // picture does not freeze. Twice the pool spans two checks, for the bound below. How soon they
        // come depends on how busy the machine is; the limit is a hang guard.
        mvEmulator->setAcknowledging(false);
        const qint64 withheldFrom = mvEmulator->now();
        // qWaitFor, not QTRY: a failing QTRY waits twice its limit again, which would outlast the test's
        // watchdog and lose the log that cleanup() prints.
        QVERIFY2(
            QTest::qWaitFor([&] { return videoBlocks(*mvEmulator, withheldFrom).size() > 2 * 20; }, 120000),
            qPrintable(QStringLiteral("%1 frames since acknowledgements stopped")
                           .arg(videoBlocks(*mvEmulator, withheldFrom).size())));
        const auto withheld = videoBlocks(*mvEmulator, withheldFrom);
        qInfo("without acknowledgements: %d frames in %lld ms, at most %d in a 2.9 s window",
              int(withheld.size()), mvEmulator->now() - withheldFrom, busiestWindow(withheld, 2900));
        // Each check frees at most the pool's 20 frames. A check that fires late is followed by one on its
        // usual schedule, less than 3 s later, so a window may see two checks' worth; at full rate it
        // would see 87 frames.
        QVERIFY(busiestWindow(withheld, 2900) <= 2 * 20);
        // Frames sent while acknowledgements were withheld are released by the next check; let the
        // chain drain at full rate before leaving the display.
        mvEmulator->setAcknowledging(true);
        QTest::qWait(3500);

        // 4. A second press removes the desktop: one frame per second from then on.
        click();
        QTRY_VERIFY_WITH_TIMEOUT(mvEmulator->coreMessages().contains(
                                     QStringLiteral("<Kavro><Action command='removeFromDisplay'/></Kavro>")),
                                 60000);
        QTRY_COMPARE_WITH_TIMEOUT(mvConnection->mpGetOnDisplayState(), BaseUnitConnection::NOTONDISPLAY,
                                  30000);
        // Frames the chain captured at full rate still leave at the encoder's pace; count once they are out.
        QTRY_VERIFY_WITH_TIMEOUT(mvEmulator->now() - videoBlocks(*mvEmulator).last().atMs >= 700, 20000);
        const qint64 idleFrom = mvEmulator->now();
        QTRY_VERIFY_WITH_TIMEOUT(mvEmulator->now() - idleFrom >= 5000 &&
                                     videoBlocks(*mvEmulator, idleFrom).size() >= kIdleFramesLeast,
                                 60000);
        const auto idle = videoBlocks(*mvEmulator, idleFrom);
        QStringList idleTimes;
        for (const auto &block : idle)
            idleTimes << QString::number(block.atMs - idleFrom);
        qInfo("off the display: %d frames in %lld ms, at %s ms", int(idle.size()),
              mvEmulator->now() - idleFrom, qPrintable(idleTimes.join(',')));
        QVERIFY2(busiestWindow(idle, 5000) <= kIdleFramesMost,
                 qPrintable(QString::number(busiestWindow(idle, 5000))));

        // 5. The Button's audio connection ends with sharing.
        if (buttonMode) {
            // A session that comes again reopens it (19, 20, 19, ...); the stop leaves it closed.
            QTRY_COMPARE(audioRequests().last(), QStringLiteral("20"));
            qInfo("audio requests: %s", qPrintable(audioRequests().join(',')));
        }
    }

    // A flood of small core messages over the Button while sharing: the client answers every request,
    // and once the flood is over sharing goes on within seconds: the admin session is alive, frames
    // flow, the Base Unit connection was never lost. The flood comes faster than the client takes it,
    // so the messages pile up on the Button connection and must be taken from there.
    void floodOfCoreMessagesLeavesSharingAlive()
    {
        // Two debug lines for each request would make the log the flood's bottleneck.
        mvLog->detach();
        mvLog = CapturingLogSink::attach(gLogInfo);
        start(true, 1);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(mvConnected->size(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(mvEmulator->hasDataConnection(), 20000);
        click();
        QTRY_COMPARE_WITH_TIMEOUT(mvConnection->mpGetOnDisplayState(), BaseUnitConnection::ONDISPLAY, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(videoBlocks(*mvEmulator).size() >= 5, 60000);

        QSignalSpy disconnected(mvConnection.get(), &BaseUnitConnection::sgDisconnected);
        const int adminSessions = mvEmulator->adminConnectTimes().size();
        const int coreConnections = mvEmulator->coreDescriptors().size();
        mvEmulator->setRecordingStatusReplies(false);
        const int answersBefore = mvEmulator->statusReplies();
        const auto answers = [&] { return mvEmulator->statusReplies() - answersBefore; };
        mvEmulator->streamCoreMessages(QStringLiteral("<Kavro><Action command='getStatus'/></Kavro>"),
                                       kFloodPerSecond, kFloodMessages);
        QVERIFY(QTest::qWaitFor([&] { return mvEmulator->coreStreamEndMs() >= 0; }, 60000));
        const qint64 floodEnd = mvEmulator->coreStreamEndMs();
        const int answeredDuringFlood = answers();

        // 1. Every request is answered, once. The bound is a hang guard: taken one by one from the
        // front of what piled up, the same flood takes minutes.
        QVERIFY2(QTest::qWaitFor([&] { return answers() >= kFloodMessages; }, kHangGuardMs),
                 qPrintable(QStringLiteral("%1 of %2 requests answered %3 ms after the flood")
                                .arg(answers())
                                .arg(kFloodMessages)
                                .arg(mvEmulator->now() - floodEnd)));
        const qint64 allAnswered = mvEmulator->now();
        // 2. Then an alive message of the admin session and new frames.
        const int adminAlives = aliveCount(mvEmulator->adminMessages());
        QVERIFY(
            QTest::qWaitFor([&] { return aliveCount(mvEmulator->adminMessages()) > adminAlives; }, 30000));
        QVERIFY(QTest::qWaitFor([&] { return videoBlocks(*mvEmulator, allAnswered).size() >= 3; }, 30000));
        qInfo("flood of %d requests at %d/s: %d answered during it, all %lld ms after it, frames again %lld "
              "ms after it, %d new sharing sessions",
              kFloodMessages, kFloodPerSecond, answeredDuringFlood, allAnswered - floodEnd,
              videoBlocks(*mvEmulator, allAnswered).first().atMs - floodEnd,
              int(mvEmulator->adminConnectTimes().size()) - adminSessions);
        QCOMPARE(answers(), kFloodMessages);
        // The sharing session lived through it: no alive check lapsed while the backlog was worked off.
        QCOMPARE(int(mvEmulator->adminConnectTimes().size()), adminSessions);
        QVERIFY(disconnected.isEmpty());
        QCOMPARE(mvEmulator->coreDescriptors().size(), coreConnections);
        QCOMPARE(mvConnection->mpGetOnDisplayState(), BaseUnitConnection::ONDISPLAY);
    }

    // A hostile Base Unit's prefixes over the Button. Line breaks reach the log only escaped, on the
    // line they belong to; a ':', which would keep every later descriptor from being sent, is refused.
    // Either way the session goes on through a new core connection and a new admin connection.
    void hostilePrefixesKeepTheSession_data()
    {
        QTest::addColumn<QString>("written"); // the attribute as the XML carries it
        QTest::addColumn<QString>("carried"); // the prefix of the descriptors afterwards
        QTest::addColumn<QString>("executed");
        QTest::newRow("line breaks") << "P&#10;FORGED-LINE [error] x&#13;&#10;FORGED-LINE y"
                                     << "P\nFORGED-LINE [error] x\r\nFORGED-LINE y"
                                     << "true";
        QTest::newRow("a colon") << "Q:1"
                                 << "P"
                                 << "false";
    }
    void hostilePrefixesKeepTheSession()
    {
        QFETCH(QString, written);
        QFETCH(QString, carried);
        QFETCH(QString, executed);
        start(true, 1);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(mvConnected->size(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(mvEmulator->hasDataConnection(), 20000);
        QSignalSpy disconnected(mvConnection.get(), &BaseUnitConnection::sgDisconnected);

        const int before = mvEmulator->coreMessages().size();
        mvEmulator->sendCoreMessage(
            QStringLiteral("<Kavro><Action command='setPrefix' prefix='%1'/></Kavro>").arg(written));
        const auto reply = [&] {
            for (const QString &text : mvEmulator->coreMessages().mid(before)) {
                QDomDocument document;
                document.setContent(text);
                const QDomElement notify =
                    document.documentElement().firstChildElement(QStringLiteral("Notify"));
                if (notify.firstChildElement(QStringLiteral("Action")).attribute(QStringLiteral("command")) ==
                    QLatin1String("setPrefix"))
                    return notify.firstChildElement(QStringLiteral("Result"))
                        .attribute(QStringLiteral("executed"));
            }
            return QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(reply(), executed, 10000);

        mvEmulator->dropCoreConnection();
        QTRY_COMPARE_WITH_TIMEOUT(mvEmulator->coreDescriptors().size(), 2, 20000);
        QCOMPARE(mvEmulator->coreDescriptors().at(1), carried + QStringLiteral("/coreconnection"));
        mvEmulator->closeAdminConnection();
        const QString admin = carried + QStringLiteral("/<AdminConnection/>");
        const QString data = carried + QStringLiteral("/<DataConnection sessionID=\"R1\"/>");
        const int again = carried == QLatin1String("P") ? 2 : 1;
        QTRY_COMPARE_WITH_TIMEOUT(mvEmulator->descriptors().count(admin), again, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(mvEmulator->descriptors().count(data), again, 20000);
        QCOMPARE(mvConnected->size(), 1);
        QVERIFY(disconnected.isEmpty());

        const QStringList lines = mvLog->messages();
        for (const QString &line : lines)
            QVERIFY2(!line.contains(QLatin1String("\nFORGED-LINE")) &&
                         !line.contains(QLatin1String("\rFORGED-LINE")),
                     qPrintable(line.left(300)));
        if (executed == QLatin1String("true"))
            QVERIFY(mvLog->contains(QStringLiteral("Network is on for connection <<P\\nFORGED-LINE [error] "
                                                   "x\\r\\nFORGED-LINE y/coreconnection>>")));
    }

private:
    void start(bool buttonMode, int engine)
    {
        mvEmulator = std::make_unique<ClassicBaseUnitEmulator>();
        mvButton = std::make_unique<EmulatedButtonDevice>();
        buttonemu::EmulatedButton::Options options;
        options.portMap[9876] = mvEmulator->port();
        mvButton->plugIn(options);
        mvButton->button->setConfig("network.baseIP", "127.0.0.1");

        mvConnection = std::make_unique<BaseUnitConnection>(false, QStringLiteral("alice"), 30, 60, true);
        mvConnected = std::make_unique<QSignalSpy>(mvConnection.get(), &BaseUnitConnection::sgConnected);
        mvConnection->mpSetCapturingEngineType(static_cast<TVKCapturingEngineType>(engine));
        // The Button's configuration names no protocol: the classic driver, through the Button at
        // 0.0.0.0:9876 or, in hybrid mode, over the network at the emulator's port.
        QSignalSpy types(mvConnection.get(), &BaseUnitConnection::sgProtocolTypeChanged);
        if (buttonMode) {
            mvSysfs = std::make_unique<TempDir>();
            QDir().mkpath(mvSysfs->file(QStringLiteral("hidraw0/device")));
            mvSysfs->write(QStringLiteral("hidraw0/device/uevent"), "HID_ID=0003:00000600:0000009F\n");
            mvConnection->mfSetButtonSearchRoot(mvSysfs->path());
            mvConnection->mpCreateUSBConnectionClient();
        } else {
            mvConnection->mpCreateHybridConnectionClient(QStringLiteral("127.0.0.1"), mvEmulator->port());
        }
        QTRY_COMPARE_WITH_TIMEOUT(types.size(), 1, 5000);
        QCOMPARE(types.at(0).at(0).value<BaseUnitConnection::ProtocolType>(),
                 BaseUnitConnection::ProtocolClassic);
        QCOMPARE(mvConnection->mpGetBaseUnitAddress(),
                 buttonMode ? QStringLiteral("0.0.0.0:9876")
                            : QStringLiteral("127.0.0.1:%1").arg(mvEmulator->port()));
    }
    void stop()
    {
        mvConnected.reset();
        mvConnection.reset();
        mvButton.reset();
        mvEmulator.reset();
        mvSysfs.reset();
    }

    void click()
    {
        const uint32_t at = mvButton->button->buttonTimeMs();
        mvButton->button->press(at);
        QTest::qWait(100);
        mvButton->button->release(at + 100);
    }

    // The H.264 payloads so far, decoded by ffmpeg: the authenticated size, every pixel the root's colour.
    void checkPicture()
    {
        TempDir folder;
        QByteArray stream;
        for (const auto &block : videoBlocks(*mvEmulator))
            stream += block.plain.mid(cFrameHeaderBytes);
        const QString h264 = folder.write(QStringLiteral("f.h264"), stream);
        const QString png = folder.file(QStringLiteral("out.png"));
        QProcess ffmpeg;
        // Waits in the event loop: the emulated Base Unit shares this thread and must keep its links alive.
        QSignalSpy finished(&ffmpeg, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-y", "-f", "h264", "-i", h264, "-frames:v", "1", png});
        QVERIFY(finished.wait(30000));
        QVERIFY2(ffmpeg.exitCode() == 0, ffmpeg.readAllStandardError().constData());
        const QImage picture(png);
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.size(), authenticatedSize(mvEmulator->adminMessages()));
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
        int worst = 0;
        for (int y = 0; y < rgb.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
            for (int x = 0; x < rgb.width(); ++x)
                worst = std::max({worst, qAbs(qRed(row[x]) - qRed(cRootColour)),
                                  qAbs(qGreen(row[x]) - qGreen(cRootColour)),
                                  qAbs(qBlue(row[x]) - qBlue(cRootColour))});
        }
        qInfo("decoded %dx%d, largest difference from the root colour %d", rgb.width(), rgb.height(), worst);
        if (worst > 6 && qEnvironmentVariableIsSet("KEEP_PNG"))
            rgb.save(QString::fromLocal8Bit(qgetenv("KEEP_PNG")));
        QVERIFY(worst <= 6);
    }

    static int aliveCount(const QStringList &messages)
    {
        return int(std::count_if(messages.begin(), messages.end(), [](const QString &text) {
            return text.contains(QLatin1String("<Alive/>"));
        }));
    }

    // The audio requests in order: "19:<descriptor>" and "20".
    QStringList audioRequests() const
    {
        QStringList sequence;
        for (const auto &r : mvButton->button->requests())
            if (r.type == 19)
                sequence << QStringLiteral("19:") + QString::fromStdString(r.body);
            else if (r.type == 20)
                sequence << QStringLiteral("20");
        return sequence;
    }
    QString lastLed() const
    {
        QList<QByteArray> bodies;
        for (const auto &r : mvButton->button->requests())
            if (r.type == 21)
                bodies << QByteArray::fromStdString(r.body);
        return gfLitLed(bodies);
    }

    Display *mvDisplay = nullptr;
    CapturingLogSink *mvLog = nullptr;
    std::unique_ptr<ClassicBaseUnitEmulator> mvEmulator;
    std::unique_ptr<EmulatedButtonDevice> mvButton;
    std::unique_ptr<TempDir> mvSysfs;
    std::unique_ptr<BaseUnitConnection> mvConnection;
    std::unique_ptr<QSignalSpy> mvConnected;
};

QTEST_GUILESS_MAIN(ClassicE2ETest)
#include "tst_ClassicE2E.moc"
