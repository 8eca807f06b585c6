/*
 * Checks how the protocol engine numbers, routes, refuses and survives messages. The harness
 * brings a session to the wanted state, JSON text is pushed in through a capturing channel, and
 * the packets sent back, the calls a recording module received, the log and the session state are
 * compared. Most cases start from CONNECTED and check that a bad packet leaves the session there.
 * Log checks carry a level, and the log is cleared first where an earlier line could satisfy the
 * check.
 */
#include "EngineHarness.h"

#include <QTest>

using namespace unifiedprotocol;

class TestEngine : public QObject
{
    Q_OBJECT
private slots:
    void requestIdsStartAtOneAndWrap()
    {
        EngineHarness h;
        h.toConnected();
        // Reaching CONNECTED takes three packets, the first of which carries id 1. That id is free
        // again by the time the counter wraps onto it below.
        QCOMPARE(h.channel.sent.size(), size_t(3));
        QCOMPARE(CapturingPacketChannel::parse(h.channel.sent[0])["id"].asInt(), 1);

        RecordingModule module(&h.platform, &h.protocol);
        // The counter holds the id used last, here the largest 32-bit signed value. The next id
        // has to be 1, neither 0 nor a negative number.
        h.protocol.setRequestIdCounter(2147483647);
        JsonRpcMessage request;
        request.setType(JSONRPC_REQUEST);
        request.setMethod("custom.ask");
        QCOMPARE(h.protocol.sendRequest(request, &module, 0).asInt(), 1);
        QCOMPARE(h.channel.last()["id"].asInt(), 1);
    }

    // After the counter wraps onto an unanswered id, the old request is answered with 1007 first.
    void wrappedPendingIdGetsResponseNotReceived()
    {
        EngineHarness h;
        h.toConnected();
        RecordingModule module(&h.platform, &h.protocol);
        JsonRpcMessage first;
        first.setType(JSONRPC_REQUEST);
        first.setMethod("custom.first");
        const int id = h.protocol.sendRequest(first, &module, 0).asInt();

        // Winding the counter back by one makes the next request take the id that is still open,
        // without sending two thousand million requests.
        h.protocol.setRequestIdCounter(id - 1);
        JsonRpcMessage second;
        second.setType(JSONRPC_REQUEST);
        second.setMethod("custom.second");
        QCOMPARE(h.protocol.sendRequest(second, &module, 0).asInt(), id);

        // The first request is closed with an error before the second takes over its id, so its
        // sender does not wait for ever.
        QCOMPARE(module.responses.size(), size_t(1));
        QCOMPARE(module.responses[0].first, std::string("custom.first"));
        QCOMPARE(module.responses[0].second.getError()["code"].asInt(), 1007);
        QVERIFY(h.platform.logContains("[Protocol::validateAndClearExistingJsonID]: Duplicate request", 0));

        // The peer's answer now belongs to the second request alone. The first must not be
        // answered twice.
        h.channel.receive(R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"result":{}})");
        QCOMPARE(module.responses.size(), size_t(2));
        QCOMPARE(module.responses[1].first, std::string("custom.second"));
    }

    void unknownResponseIdIsDropped()
    {
        EngineHarness h;
        h.toConnected();
        h.platform.clearLog();
        h.channel.receive(R"({"jsonrpc":"2.0","id":99,"result":{}})");
        QVERIFY(h.platform.logContains("[Protocol::packetReceived] Invalid ID Received", 1));
        QCOMPARE(h.state(), std::string("CONNECTED"));
    }

    void badTextIsDroppedAndTheSessionGoesOn()
    {
        EngineHarness h;
        h.toConnected();
        const size_t sent = h.channel.sent.size();
        // One text breaks off in the middle, the other is valid JSON but no object. Neither may
        // cause a reply, which the unchanged packet count shows.
        h.channel.receive("{\"jsonrpc\":");
        h.channel.receive("[1,2,3]");
        QVERIFY(h.platform.logContains("[Protocol::packetReceived] ", 2));
        QCOMPARE(h.channel.sent.size(), sent);
        QCOMPARE(h.state(), std::string("CONNECTED"));
    }

    // A packet too wide to read is dropped as text that is no JSON; the session and its channel go on.
    void widePacketIsDroppedAndTheSessionGoesOn()
    {
        EngineHarness h;
        h.toConnected();
        RecordingModule module(&h.platform, &h.protocol);
        h.protocol.setExtensionModule("custom", &module, RoleType::Client);
        std::string wide = R"({"jsonrpc":"2.0","method":"custom.tell","params":[0)";
        // Starts at 1 because the opening text already holds the first element, which makes a
        // million in all.
        for (int i = 1; i < 1000000; ++i)
            wide += ",0";
        h.channel.receive(wide + "]}");
        QVERIFY(module.messages.empty());
        // -32700 is the parse error code of JSON-RPC.
        QVERIFY(h.platform.logContains("[Protocol::packetReceived] code-32700 : ", 2));

        // The same method with a short list gets through. That shows the module was reachable and
        // the wide packet was stopped because of its size.
        h.channel.receive(R"({"jsonrpc":"2.0","method":"custom.tell","params":[0]})");
        QCOMPARE(module.messages.size(), size_t(1));
        QCOMPARE(h.channel.disconnectCalls, 0);
        QCOMPARE(h.state(), std::string("CONNECTED"));
        // Unregistered while it still exists: locals are destroyed in reverse order, so the module
        // goes before the harness that holds the protocol.
        h.protocol.removeExtensionModule("custom", RoleType::Client);
    }

    // The refusal is answered where the state lets an error response out, and only there.
    void refusedRequestIsAnsweredInvalidProtocolRole()
    {
        EngineHarness h;
        // Only the channel is open at this point. The harness is then taken on step by step, so
        // that one session shows both the silent and the answered refusal.
        h.open();
        h.channel.receive(R"({"jsonrpc":"2.0","id":5,"method":"base.showMessage","params":{}})");
        QVERIFY(h.platform.logContains(
            "Invalid message: base.showMessage received in state CHANNEL_ESTABLISHED", 2));
        QVERIFY(h.channel.sent.empty());

        h.authenticate();
        h.connect();
        // Id 5 is used again on purpose: the first request was dropped without an answer, and this
        // one must be answered under its own id.
        h.channel.receive(R"({"jsonrpc":"2.0","id":5,"method":"protocol.connect","params":{}})");
        const Json::Value answer = h.channel.last();
        QCOMPARE(answer["id"].asInt(), 5);
        QCOMPARE(answer["error"]["code"].asInt(), 1006);
        QCOMPARE(answer["error"]["message"].asString(), std::string("Invalid protocol role"));
        QVERIFY(h.platform.logContains("Invalid message connect received in state: CONNECTED", 2));
        QCOMPARE(h.state(), std::string("CONNECTED"));
    }

    void methodWithoutDotIsRoutedByItsWholeText()
    {
        EngineHarness h;
        h.toConnected();
        RecordingModule custom(&h.platform, &h.protocol);
        RecordingModule prefix(&h.platform, &h.protocol);
        h.protocol.setExtensionModule("custom", &custom, RoleType::Client);
        // The name "cust" is a prefix of "custom". The module stays empty only if names are
        // compared as a whole.
        h.protocol.setExtensionModule("cust", &prefix, RoleType::Server);
        h.channel.receive(R"({"jsonrpc":"2.0","method":"custom"})");
        h.channel.receive(R"({"jsonrpc":"2.0","method":"custom.note"})");
        QCOMPARE(custom.messages.size(), size_t(2));
        QVERIFY(prefix.messages.empty());

        h.platform.clearLog();
        // No module is registered under this name, and the engine logs the miss once for the
        // client role and once for the server role.
        h.channel.receive(R"({"jsonrpc":"2.0","method":"compositor.note"})");
        QVERIFY(h.platform.logContains("[Protocol::handleRequest] client module not configured", 1));
        QVERIFY(h.platform.logContains("[Protocol::handleRequest] server module not configured", 1));
    }

    // The JSON library's errors are no Exception; they must not leave the receive path.
    void moduleThrowingJsonErrorIsContained()
    {
        EngineHarness h;
        h.toConnected();
        RecordingModule module(&h.platform, &h.protocol);
        module.throwJson = true;
        h.protocol.setExtensionModule("custom", &module, RoleType::Client);
        // The id is a string here and has to come back as one in the error answer.
        h.channel.receive(R"({"jsonrpc":"2.0","id":"q","method":"custom.ask"})");
        QCOMPARE(h.channel.last()["error"]["code"].asInt(), 1006);
        QCOMPARE(h.channel.last()["id"].asString(), std::string("q"));
        QVERIFY(h.platform.logContains("wrong type", 2));
        QCOMPARE(h.state(), std::string("CONNECTED"));
    }

    void mediaKeysNeverReachTheLog()
    {
        EngineHarness h;
        h.toConnected();
        h.channel.receive(
            R"({"jsonrpc":"2.0","method":"compositor.receiverNotification","params":{"streams":[)"
            R"({"encryption":"SALSA20","encryptionKey":"S3CR3TKEYAAAA=","authenticationKey":"AUTHK3YBBBB="}]}})");
        // Makes sure the packet was logged at all, since the search below would also pass on an
        // empty log.
        QVERIFY(h.platform.logContains("Received message", 1));
        for (const FakePlatform::LogLine &line : h.platform.logLines()) {
            // Only the front part of each key is searched for, so a copy cut off behind it would
            // be found as well.
            QVERIFY2(line.text.find("S3CR3TKEY") == std::string::npos, line.text.c_str());
            QVERIFY2(line.text.find("AUTHK3Y") == std::string::npos, line.text.c_str());
        }
    }
};

QTEST_GUILESS_MAIN(TestEngine)
#include "tst_Engine.moc"
