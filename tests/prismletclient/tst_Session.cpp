/*
 * Runs PrismletClient through whole sessions: login, starts and stops from either side, forwarded
 * messages, and loss of the data connection. SessionFixture joins it over loopback to two emulated
 * receivers, one for commands and one for picture data, with a faked desktop and capture engine. A
 * test sends commands as the receiver would, then checks the messages, records, signals and log
 * lines that come back. Commands are known by their number, such as 0x86 to ask for a start and
 * 0x88 to stop.
 */
#include "CapturingLogSink.h"
#include "PrismletClient.h"
#include "PrismletDataReceiver.h"
#include "PrismletReceiver.h"
#include "PrismletTestKit.h"
#include "QLPWire.h"
#include "QlpTcpChannel.h"
#include "TVKDesktop.h"

#include "platform/fake/FakeDisplayConfiguration.h"

#include <QTest>

#include <memory>

namespace {

// The data receiver checks the sender id with the command receiver's key, so both sides of a
// session agree.
const std::string kKey(reinterpret_cast<const char *>(PrismletReceiver::kKey), 4);

// Replaces the process-wide display configuration with one primary screen at the origin. It stays
// in place until it is reset, which SessionFixture does in its destructor.
void useDesktop(QSize size)
{
    auto backend = std::make_unique<platform::FakeDisplayConfiguration>();
    platform::DisplayPathInfo path;
    path.id = 0;
    path.geometry = QRect(QPoint(0, 0), size);
    path.primary = true;
    backend->paths = {path};
    backend->primarySize = size;
    TVKDesktop::mpResetDesktopConfig(std::move(backend));
}

// Builds a 32-byte header of zeros followed by the text, with the text's length in big-endian
// order at bytes 4 to 7. For "this is no JSON" those bytes are 0, 0, 0 and 15.
std::string forwardCommand(const std::string &text)
{
    std::string header(32, '\0');
    qlp::putU32BE(reinterpret_cast<uint8_t *>(&header[4]), uint32_t(text.size()));
    header[8] = 1; // no reply
    return header + text;
}

// A logged-in session against the emulated receiver (command and data side) on loopback, capturing
// from a fake engine; its signals counted in the test's thread.
struct SessionFixture : QObject
{
    explicit SessionFixture(QSize desktop = QSize(640, 360))
    {
        useDesktop(desktop);
        // The engine gets the size of the faked desktop, so both tell the client the same.
        engine = new FakeCaptureEngine(desktop.width(), desktop.height());
        client = std::make_unique<PrismletClient>(std::unique_ptr<CaptureEngine>(engine));
        // Queued, so the counters change in the test's thread even if the client emits from
        // another one, and need no lock. They move just while the event loop runs, so tests read
        // them through QTRY_COMPARE or after a wait.
        connect(
            client.get(), &PrismletClient::sgReceiverPlaybackStarted, this, [this] { ++started; },
            Qt::QueuedConnection);
        connect(
            client.get(), &PrismletClient::sgReceiverPlaybackStopped, this, [this] { ++stopped; },
            Qt::QueuedConnection);
        connect(
            client.get(), &PrismletClient::sgProjectorStatusChanged, this,
            [this](const QString &status) { statuses << status; }, Qt::QueuedConnection);
        connect(
            client.get(), &PrismletClient::sgSoftwareVersionsChanged, this,
            [this](const QString &a, const QString &b, const QString &c) { versions << a << b << c; },
            Qt::QueuedConnection);
    }
    ~SessionFixture() override
    {
        // The client goes first, while the faked desktop and both channels still exist; the
        // members would otherwise be destroyed after this reset.
        client.reset();
        TVKDesktop::mpResetDesktopConfig(nullptr);
    }
    bool login()
    {
        // Both receivers must listen before the channels can be given their ports.
        if (!command.start() || !data.start())
            return false;
        commandChannel = std::make_unique<QlpTcpChannel>("127.0.0.1", command.port());
        dataChannel = std::make_unique<QlpTcpChannel>("127.0.0.1", data.port());
        PrismletLoginParams params;
        params.channel = commandChannel.get();
        params.userName = "tester";
        params.loginCode = "1234";
        // The data connection is tried just when the command login has succeeded.
        return client->mpLogin(params) == 0 && client->mpExtendedLogin(dataChannel.get()) == 0;
    }
    // The receiver asks for the stream in a layout and assigns it.
    void receiverStarts(uint8_t layout)
    {
        // Prepared before the command goes out, since the client may ask for its layout as soon as
        // it receives 0x86.
        command.setStartAnswer(layout);
        command.sendCommand(0x86, std::string(1, char(layout)));
    }

    PrismletReceiver command;
    PrismletDataReceiver data{kKey};
    std::unique_ptr<QlpTcpChannel> commandChannel, dataChannel;
    FakeCaptureEngine *engine = nullptr; // owned by the client
    std::unique_ptr<PrismletClient> client;
    int started = 0, stopped = 0;
    QStringList statuses, versions;
};

} // namespace

class TestSession : public QObject
{
    Q_OBJECT

private slots:
    void logsInAndIdentifiesTheDataConnection()
    {
        SessionFixture f;
        QVERIFY(f.login());
        QVERIFY(f.command.waitForMessage(0xB2, 2000));
        QCOMPARE(f.command.messages(0x92).size(), size_t(1)); // LoginEx for version 298
        QTRY_COMPARE(f.data.goodSenderIds(), 1);
        QCOMPARE(f.data.fault(), std::string());
        int w = 0, h = 0;
        QCOMPARE(f.client->mpGetResolution(&w, &h), 0);
        QCOMPARE(QSize(w, h), QSize(1280, 800)); // the initial size: frame-buffer set-up is supported
        f.client->mpLogout();
        // Logging out ends in status 200, and from then on the resolution is refused with an error
        // code instead of the old size.
        QCOMPARE(f.client->mpGetStatus(), 200);
        QCOMPARE(f.client->mpGetResolution(&w, &h), -6528306);
    }

    void refusedStartFails()
    {
        SessionFixture f;
        QVERIFY(f.login());
        // An answer of 0 assigns no layout, so mpStart must fail even though the connection itself
        // works.
        f.command.setStartAnswer(0);
        QCOMPARE(f.client->mpStart(f.dataChannel.get(), 0x80), -6528302);
        // Time for a record to arrive by mistake before the count is checked.
        QTest::qWait(200);
        QCOMPARE(f.data.records().size(), size_t(0));
    }

    // 0x86 with layout 1 starts JPEG records aimed at the left half; 0x88 stops them.
    void receiverStartsAndStops()
    {
        SessionFixture f;
        QVERIFY(f.login());
        f.receiverStarts(1);
        QVERIFY(f.data.waitForRecords(3, 10000));
        QVERIFY(f.command.waitForMessage(0x87, 2000)); // the start's acknowledgement
        QCOMPARE(uint8_t(f.command.messages(0x87).at(0).body[0]), uint8_t(1));
        const PrismletDataReceiver::Record record = f.data.records().at(0);
        QVERIFY(record.valid);
        QCOMPARE(record.codec, uint8_t(4));
        QCOMPARE(record.layout, uint8_t(1));
        QCOMPARE(record.serial, 1u);
        // These corners are inclusive, so x from 160 to 799 is 640 wide. The numbers are those of
        // a 640x360 picture centred in the left half of 1920x1080: (960 - 640) / 2 = 160 and (1080
        // - 360) / 2 = 360.
        QCOMPARE(QRect(QPoint(record.x1, record.y1), QPoint(record.x2, record.y2)),
                 QRect(160, 360, 640, 360));
        QTRY_COMPARE(f.started, 1);
        QVERIFY(!f.client->mpIsAudioAllowed());

        f.command.sendCommand(0x88, std::string(1, '\0'));
        QTRY_COMPARE(f.stopped, 1);
        const size_t afterStop = f.data.records().size();
        QTest::qWait(200);
        // One more record is allowed, because it may have been on its way when the stop was
        // counted.
        QVERIFY(f.data.records().size() <= afterStop + 1);
        QCOMPARE(f.data.fault(), std::string());
    }

    void layoutBitSevenAsksForH264()
    {
        SessionFixture f;
        QVERIFY(f.login());
        f.receiverStarts(0x80);
        QVERIFY(f.data.waitForRecords(2, 20000));
        QCOMPARE(f.client->Codec(), 7);
        const PrismletDataReceiver::Record record = f.data.records().at(0);
        QCOMPARE(record.codec, uint8_t(7));
        // The length is given because the text starts with zero bytes, at which a plain C string
        // would end.
        QCOMPARE(record.payload.compare(0, 4, std::string("\0\0\0\1", 4)), 0); // Annex B start code
    }

    void frameBufferFollowsTheSmallerSide_data()
    {
        QTest::addColumn<QSize>("desktop");
        QTest::addColumn<QSize>("frameBuffer");
        QTest::addColumn<QString>("line");
        // The receiver starts at 1280x800. A 1920x1080 desktop is larger, so the frame buffer
        // keeps the receiver's size; at 640x360 it takes the desktop's.
        QTest::newRow("receiver smaller")
            << QSize(1920, 1080) << QSize(1280, 800) << " -> Client side downscaling ...";
        QTest::newRow("desktop smaller")
            << QSize(640, 360) << QSize(640, 360) << " -> Base unit upscaling ...";
    }
    void frameBufferFollowsTheSmallerSide()
    {
        QFETCH(QSize, desktop);
        QFETCH(QSize, frameBuffer);
        QFETCH(QString, line);
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        {
            SessionFixture f(desktop);
            QVERIFY(f.login());
            f.command.setStartAnswer(0x80);
            QCOMPARE(f.client->mpStart(f.dataChannel.get(), 0x80), 0);
            // Read without waiting, so the set-up has to reach the receiver before mpStart
            // returns.
            const auto setups = f.command.messages(0xBA);
            QCOMPARE(setups.size(), size_t(1));
            const auto *p = reinterpret_cast<const uint8_t *>(setups[0].body.data());
            // The body holds 16-bit big-endian sizes: the frame buffer at bytes 0 and 2, the
            // desktop at 8 and 10.
            QCOMPARE(QSize(qlp::getU16BE(p), qlp::getU16BE(p + 2)), frameBuffer);
            QCOMPARE(QSize(qlp::getU16BE(p + 8), qlp::getU16BE(p + 10)), desktop);
            f.client->mpStop();
        }
        // Looked up before the sink is detached but checked after it, so a missing line cannot
        // leave the sink attached for later tests.
        const bool logged = sink->contains(">>> PZX <<< " + line);
        sink->detach();
        QVERIFY(logged);
    }

    void busyStartCallbackIsNotAcknowledged()
    {
        SessionFixture f;
        QVERIFY(f.login());
        {
            // Holding the session lock here makes the session look busy to the client's own
            // threads when the start request arrives.
            std::lock_guard<std::recursive_mutex> held(f.client->SessionLock());
            f.receiverStarts(1);
            QTest::qWait(300);
        }
        // The lock is free again, so a request that had merely been put off would now be answered.
        // None of the three checks below may find a trace of it.
        QTest::qWait(200);
        QCOMPARE(f.command.messages(0x87).size(), size_t(0));
        QCOMPARE(f.command.messages(0x8C).size(), size_t(0));
        QCOMPARE(f.data.records().size(), size_t(0));
    }

    void forwardedCommands()
    {
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        SessionFixture f;
        QVERIFY(f.login());
        // Without a "status" the signal still comes, with a null string, which is the first entry
        // expected below.
        f.command.sendCommand(0xC0, forwardCommand(R"({"command":"projectorStatus"})"));
        f.command.sendCommand(0xC0, forwardCommand(R"({"command":"projectorStatus","status":"standby"})"));
        f.command.sendCommand(
            0xC0, forwardCommand(
                      R"({"command":"getVersionNumbers","baseunit":"1.2","client":"3.4","button":"5.6"})"));
        // Text that does not parse is treated as an unknown command with an empty name and must
        // not disturb the next one.
        f.command.sendCommand(0xC0, forwardCommand("this is no JSON"));
        // Command names are matched with their case, so the capital P makes this one unknown.
        f.command.sendCommand(0xC0, forwardCommand(R"({"command":"ProjectorStatus","status":"on"})"));
        QTRY_COMPARE(f.statuses, QStringList({QString(), QStringLiteral("standby")}));
        QTRY_COMPARE(f.versions, QStringList({"1.2", "3.4", "5.6"}));
        // This was the last command sent. Once its line is in the log, the earlier ones have been
        // handled and the remaining checks need no wait.
        QTRY_VERIFY(
            sink->contains("OnForwardMessage - Received unknown command from client: ProjectorStatus"));
        QVERIFY(sink->contains("OnForwardMessage - Received unknown command from client: "));
        sink->detach();
        QCOMPARE(f.statuses.size(), 2);
    }

    void forwardsQueuedMessagesOnTheAliveTick()
    {
        SessionFixture f;
        QVERIFY(f.login());
        // The call just queues the text; the message goes out with a later alive tick, hence the
        // wait of up to 5 seconds.
        f.client->mpForwardMessage(QByteArrayLiteral(R"({ "command" : "hello" })"));
        QVERIFY(f.command.waitForMessage(0xC0, 5000));
        const std::string body = f.command.messages(0xC0).at(0).body;
        // Behind the 32-byte header the text arrives unchanged, spaces included, so it is not
        // parsed and written anew.
        QCOMPARE(body.substr(32), std::string(R"({ "command" : "hello" })"));
    }

    // With a pre-buffer time, each alive tick while streaming pauses and starts the stream again.
    void preBufferTimeRestartsOnAliveTicks()
    {
        SessionFixture f;
        QVERIFY(f.login());
        // Set before mpStart, so that the first start already sends it.
        f.client->mpSetPreBufTime(200);
        f.command.setStartAnswer(0x80);
        QCOMPARE(f.client->mpStart(f.dataChannel.get(), 0x80), 0);
        QVERIFY(f.command.waitForMessage(0x8C, 10000, 3)); // the first start and two restarts
        QVERIFY(!f.command.messages(0x8E).empty());        // the pre-buffer time, set on each start
        f.client->mpStop();
    }

    // A dropped data connection is reconnected once and identified again; when the reconnect
    // fails the stream stops and the receiver is told.
    void dataDropReconnectsOnce()
    {
        SessionFixture f;
        QVERIFY(f.login());
        f.receiverStarts(1);
        QVERIFY(f.data.waitForRecords(2, 10000));
        // With true the receiver accepts the client again; with false, further down, the reconnect
        // fails.
        f.data.dropConnection(true);
        QVERIFY(f.data.waitForConnections(2, 10000));
        QTRY_COMPARE(f.data.goodSenderIds(), 2);
        QCOMPARE(f.data.fault(), std::string());
        // Counted after the reconnect, so the next two records prove that the stream went on over
        // the new connection.
        const size_t before = f.data.records().size();
        QVERIFY(f.data.waitForRecords(before + 2, 10000));

        f.data.dropConnection(false);
        QVERIFY(f.command.waitForMessage(0x88, 10000)); // StopPlayImage
        QTRY_VERIFY(f.client->DataConnection().GetStatus() == 200);
        // Still the first connection and one reconnect: the failed attempt adds none.
        QCOMPARE(f.data.connections(), 2);
    }
};

QObject *makeSessionTest()
{
    return new TestSession;
}
#include "tst_Session.moc"
