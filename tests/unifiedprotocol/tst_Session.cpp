#include "EngineHarness.h"
#include "State.h"

#include <QTest>

using namespace unifiedprotocol;

namespace {

int countLines(const FakePlatform &platform, const std::string &text)
{
    int count = 0;
    for (const FakePlatform::LogLine &line : platform.logLines())
        count += line.text.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// A platform that knows no local time.
class TimelessPlatform : public FakePlatform
{
public:
    std::string getCurrentTime() override { return std::string(); }
};

} // namespace

class TestSession : public QObject
{
    Q_OBJECT
private slots:
    // The keep-alive starts at time 0 with the authentication; its ticks fall every 2000 ms. The
    // last sign of life comes `silence` ms before the tick at 10000 ms.
    void peerSilenceCut_data()
    {
        QTest::addColumn<int>("silence");
        QTest::addColumn<bool>("closed");
        QTest::newRow("exactly 5000 ms") << 5000 << false;
        QTest::newRow("5001 ms") << 5001 << true;
    }
    void peerSilenceCut()
    {
        QFETCH(int, silence);
        QFETCH(bool, closed);
        EngineHarness h;
        h.toConnected();
        h.platform.advance(10000 - silence);
        h.channel.receive(std::string()); // a keep-alive
        const size_t sent = h.channel.sent.size();
        h.platform.advance(silence);
        QCOMPARE(h.channel.disconnectCalls, closed ? 1 : 0);
        QCOMPARE(h.platform.logContains("No alive messages for more than 5000 milli-seconds!", 2), closed);
        if (!closed)
            QCOMPARE(h.channel.sent.back(), std::string()); // the 16-byte keep-alive
        QVERIFY(h.channel.sent.size() >= sent);
    }

    // Starting the keep-alive counts as a sign of life: a silent peer is cut at the third tick.
    void silentPeerFromTheStart()
    {
        EngineHarness h;
        h.platform.advance(1); // time 0 would read as "nothing received yet"
        h.toConnected();
        h.platform.advance(4000);
        QCOMPARE(h.channel.disconnectCalls, 0);
        QCOMPARE(h.channel.sent.back(), std::string());
        h.platform.advance(2000);
        QCOMPARE(h.channel.disconnectCalls, 1);
    }

    void authenticationTimerRepeatsUntilVerified()
    {
        EngineHarness h;
        h.open();
        h.platform.advance(119999);
        QCOMPARE(h.channel.disconnectCalls, 0);
        h.platform.advance(1);
        QCOMPARE(h.channel.disconnectCalls, 1);
        h.platform.advance(120000);
        QCOMPARE(h.channel.disconnectCalls, 2);

        QCOMPARE(countLines(h.platform, "authentication timer has expired."), 2);

        h.authenticate();
        QCOMPARE(h.state(), std::string("AUTHENTICATION_VERIFIED"));
        h.platform.advance(240000);
        QCOMPARE(countLines(h.platform, "authentication timer has expired."), 2);
    }

    // The channel reports "connected" from a Qt slot, which no exception may leave. A report the
    // engine cannot take is logged and closes the channel: no session runs without its
    // authentication guard.
    void refusedConnectedReportClosesTheChannel_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("logged");
        QTest::newRow("reported twice") << "twice"
                                        << "Received Channel established in state: CHANNEL_ESTABLISHED";
        QTest::newRow("no authentication timer") << "no timer"
                                                 << "Timer not registered";
    }
    void refusedConnectedReportClosesTheChannel()
    {
        QFETCH(QString, fault);
        QFETCH(QString, logged);
        EngineHarness h;
        if (fault == "no timer")
            h.platform.failNextTimer();
        h.open();
        if (fault == "twice")
            h.protocol.connectedEvent();
        QCOMPARE(h.channel.disconnectCalls, 1);
        QVERIFY(h.platform.logContains("[Protocol::connectedEvent] " + logged.toStdString(), Platform::Warn));
        QCOMPARE(h.listener.opened, 1);
        QCOMPARE(h.state(), std::string("CHANNEL_ESTABLISHED"));
    }

    void connectLeavesOutEmptyValues()
    {
        TimelessPlatform platform;
        CapturingPacketChannel channel(&platform);
        Protocol protocol(&platform, true);
        ConnectConfig config;
        config.vendor = "Test";
        config.supportedProtocols = {Version(1, 0)};
        protocol.configure(config);
        RecordingListener listener;
        protocol.setEventListener(&listener);
        ClientAuthenticator authenticator(&protocol, nullptr);
        protocol.setChannel(&channel);
        authenticator.start({AUTHENTICATION_NULL});
        channel.receive(R"({"jsonrpc":"2.0","id":1,"result":{"boxType":"null"}})");
        channel.receive(R"({"jsonrpc":"2.0","id":2,"result":{"type":"DONE"}})");
        protocol.connect(false, 0);

        const Json::Value params = channel.last()["params"];
        QCOMPARE(channel.last()["method"].asString(), std::string("protocol.connect"));
        QVERIFY(!params.isMember("sessionID"));
        QVERIFY(!params.isMember("time"));
        QVERIFY(!params.isMember("useForMedia"));
        QVERIFY(!params.isMember("productName"));
        QCOMPARE(params["vendor"].asString(), std::string("Test"));
        QCOMPARE(params["supportedProtocols"][0].asString(), std::string("1.0"));
    }

    void connectReplies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<QString>("errorMessage");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<int>("baseModules");
        QTest::newRow("no supportedProtocols")
            << R"("result":{"sessionID":"s9"})"
            << "CONNECTED" << 1 << 1000 << "invalid parameter received"
            << "[Protocol::createBaseModuleAndNotify] Base not created" << 0;
        QTest::newRow("version 1.0") << R"("result":{"sessionID":"s9","supportedProtocols":["1.0"]})"
                                     << "CONNECTED" << 0 << 1000 << ""
                                     << "[Protocol::createBaseModuleAndNotify] Base module created" << 1;
        QTest::newRow("error with negative code")
            << R"("error":{"code":-32601,"message":"no such method"})"
            << "AUTHENTICATION_VERIFIED" << 1 << 1000 << "no such method"
            << "[Protocol::handleConnectReply] is error connect reply" << 0;
        QTest::newRow("error 1004") << R"("error":{"code":1004})"
                                    << "AUTHENTICATION_VERIFIED" << 1 << 1004 << ""
                                    << "[Protocol::handleErrorPacket]: code =1004" << 0;
    }
    void connectReplies()
    {
        QFETCH(QString, reply);
        QFETCH(QString, state);
        QFETCH(int, status);
        QFETCH(int, errorCode);
        QFETCH(QString, errorMessage);
        QFETCH(QString, logged);
        QFETCH(int, baseModules);
        EngineHarness h;
        h.open();
        h.authenticate();
        h.protocol.connect(false, 0);
        h.channel.receive(R"({"jsonrpc":"2.0","id":3,)" + reply.toStdString() + "}");
        QCOMPARE(h.state(), state.toStdString());
        QCOMPARE(h.listener.replies.size(), size_t(1));
        QCOMPARE(int(h.listener.replies[0].status), status);
        QCOMPARE(int(h.listener.replies[0].errorCode), errorCode);
        QCOMPARE(h.listener.replies[0].errorMessage, errorMessage.toStdString());
        QVERIFY(h.platform.logContains(logged.toStdString()));
        QCOMPARE(h.listener.baseModules, baseModules);
        if (status == 1 && state == "CONNECTED")
            QVERIFY(h.platform.logContains("[Protocol::handleConnectReply] version is not set", 2));
    }

    void peerProtocolRequests()
    {
        EngineHarness h;
        h.toConnected();
        h.channel.receive(R"({"jsonrpc":"2.0","method":"protocol.disconnect"})");
        QCOMPARE(h.listener.disconnects, 1);
        QCOMPARE(h.state(), std::string("DISCONNECTED"));
        QCOMPARE(h.channel.last()["method"].asString(), std::string("protocol.disconnect"));
        QCOMPARE(h.channel.disconnectCalls, 1);

        EngineHarness other;
        other.open();
        other.authenticate();
        other.platform.clearLog();
        Protocol::EntryGuard guard(other.protocol);
        other.protocol.getState()->handleIncomingMessage(JsonRpcMessage(
            R"({"jsonrpc":"2.0","id":4,"method":"protocol.connect","params":{"supportedProtocols":"1.0"}})"));
        QCOMPARE(other.channel.last()["error"]["code"].asInt(), 1005);
        QCOMPARE(other.channel.last()["error"]["message"].asString(),
                 std::string("Can not serve request. Protocol is not configured as server."));
    }

    void refusedOperations()
    {
        EngineHarness h;
        QVERIFY_EXCEPTION_THROWN(h.protocol.resumeSession(&h.channel, JsonRpcID()), Exception);
        QCOMPARE(h.state(), std::string("IDLE"));
        QVERIFY_EXCEPTION_THROWN(h.protocol.resumeSession(&h.channel, JsonRpcID(int32_t(3))), ModuleError);

        ConnectConfig config;
        QVERIFY_EXCEPTION_THROWN(h.protocol.configure(config), ParameterNotConfiguredError);
        config.supportedProtocols = {Version(2, 0)};
        try {
            h.protocol.configure(config);
            QFAIL("2.0 accepted");
        } catch (const InvalidParameterError &e) {
            QCOMPARE(e.getMessage(),
                     std::string("Received wrong value for parameter: supportedProtocols, value: 2.0"));
        }

        FakePlatform platform;
        Protocol server(&platform, false);
        RecordingListener listener;
        server.setEventListener(&listener);
        QVERIFY_EXCEPTION_THROWN(server.connect(false, 0), InvalidOperationError);
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "tst_Session.moc"
