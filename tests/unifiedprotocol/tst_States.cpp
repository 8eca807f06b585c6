/*
 * Drives the engine's session state machine and checks the next state or the refusal. The table in
 * transitions_data() gives a starting state, an event and the outcome; transitions() puts that
 * state into a Protocol through makeState(), hands it the event directly and compares state,
 * exception text and sent packets. The remaining tests go through the protocol's own calls and the
 * capturing channel, to cover the failure notice, disconnecting after the end and the keep-alive
 * timer. Each test builds its own EngineHarness, so nothing carries over from row to row.
 */
#include "AuthenticationStates.h"
#include "EngineHarness.h"
#include "Exception.h"
#include "State.h"

#include <QTest>

#include <functional>
#include <map>

using namespace unifiedprotocol;

namespace {

// Returns a new object that the caller must hand over; transitions() passes it straight to
// Protocol::setState(). The keys double as the names that EngineHarness::state() reports, since a
// row's starting state is used for the lookup and again for the comparison after a refusal. An
// unknown name throws std::out_of_range from at().
State *makeState(const std::string &name, Protocol *p)
{
    static const std::map<std::string, std::function<State *(Protocol *)>> factory = {
        {"IDLE", [](Protocol *q) { return new Idle(q); }},
        {"CHANNEL_ESTABLISHED", [](Protocol *q) { return new ChannelEstablished(q); }},
        {"AUTHENTICATION_NEGOTIATING", [](Protocol *q) { return new AuthenticationNegotiating(q); }},
        {"AUTHENTICATION_NEGOTIATED", [](Protocol *q) { return new AuthenticationNegotiated(q); }},
        {"AUTHENTICATION_PERFORMING", [](Protocol *q) { return new AuthenticationPerforming(q); }},
        {"AUTHENTICATION_PERFORMED", [](Protocol *q) { return new AuthenticationPerformed(q); }},
        {"AUTHENTICATION_VERIFYING", [](Protocol *q) { return new AuthenticationVerifying(q); }},
        {"AUTHENTICATION_VERIFIED", [](Protocol *q) { return new AuthenticationVerified(q); }},
        {"CONNECTING", [](Protocol *q) { return new Connecting(q); }},
        {"CONNECTED", [](Protocol *q) { return new Connected(q); }},
        {"DISCONNECTING", [](Protocol *q) { return new Disconnecting(q); }},
        {"DISCONNECTED", [](Protocol *q) { return new Disconnected(q); }},
        {"RESUME_SESSION", [](Protocol *q) { return new ResumeSession(q); }},
        {"COMPLETED", [](Protocol *q) { return new Completed(q); }},
    };
    return factory.at(name)(p);
}

// Going by the rows' names, type 1 is a request, 2 a notification, 3 a result and 4 an error. The
// result text is used only for type 3. Rows for channel events pass 0, and their message is built
// but not handed to the state.
JsonRpcMessage makeMessage(int type, const std::string &method, const std::string &result)
{
    JsonRpcMessage message;
    message.setType(type);
    message.setMethod(method);
    if (type != JSONRPC_NOTIFICATION)
        message.setId(JsonRpcID(int32_t(1)));
    // An empty string is not valid JSON, so it stands for an empty object here. Rows that need a
    // particular result, such as {"boxType":"null"}, give its text.
    if (type == JSONRPC_RESPONSE_RESULT)
        message.setResult(result.empty() ? Json::Value(Json::objectValue)
                                         : CapturingPacketChannel::parse(result));
    if (type == JSONRPC_RESPONSE_ERROR) {
        Json::Value error(Json::objectValue);
        error["code"] = 1;
        message.setError(error);
    }
    return message;
}

const char *const Negotiation = "authentication.authenticationNegotiation";
const char *const Perform = "authentication.authenticationPerform";
const char *const Verify = "authentication.authenticationVerify";
const char *const Failed = "authentication.authenticationFailedNotification";
const char *const Connect = "protocol.connect";
const char *const Disconnect = "protocol.disconnect";

} // namespace

class TestStates : public QObject
{
    Q_OBJECT
private slots:
    // event: "in" or "out" (a message of type and method), "established", "lost", "resume",
    // "timeout". expected: the next state's name, or "!" and the refusal's message. failed: the
    // state answered with the failure notice and closed the channel.
    void transitions_data()
    {
        // The order and types of the columns must match the << chain in the row lambda below.
        // QTestData stores a const char * as a QString, which is why the text columns are declared
        // so.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("failed");

        auto row = [](const char *name, const char *from, const char *event, int type, const char *method,
                      const char *result, const char *expected, bool failed = false) {
            QTest::newRow(name) << from << event << type << method << result << expected << failed;
        };
        row("idle in", "IDLE", "in", 1, "base.x", "", "!Invalid state: IDLE to receive message.");
        row("idle out", "IDLE", "out", 2, "base.x", "", "!Invalid state: IDLE to send message.");
        row("idle established", "IDLE", "established", 0, "", "", "CHANNEL_ESTABLISHED");
        row("idle lost", "IDLE", "lost", 0, "", "", "COMPLETED");
        row("idle resume timeout", "IDLE", "timeout", 0, "", "",
            "!Resume Session Timeout received in state: IDLE");

        // Either end may open the negotiation, so the request leads to the same state whether
        // received or sent. The refusal names the method when a request has the wrong one, and
        // leaves it out when the message is not a request.
        row("established in negotiation", "CHANNEL_ESTABLISHED", "in", 1, Negotiation, "",
            "AUTHENTICATION_NEGOTIATING");
        row("established out negotiation", "CHANNEL_ESTABLISHED", "out", 1, Negotiation, "",
            "AUTHENTICATION_NEGOTIATING");
        row("established in other request", "CHANNEL_ESTABLISHED", "in", 1, "base.showMessage", "",
            "!Invalid message: base.showMessage received in state CHANNEL_ESTABLISHED");
        row("established in response", "CHANNEL_ESTABLISHED", "in", 3, Negotiation, "",
            "!Invalid message received in state CHANNEL_ESTABLISHED");
        row("established out other request", "CHANNEL_ESTABLISHED", "out", 1, "base.x", "",
            "!Invalid request to send message: base.x in state CHANNEL_ESTABLISHED");
        row("established out notification", "CHANNEL_ESTABLISHED", "out", 2, Negotiation, "",
            "!Invalid request to send message in state CHANNEL_ESTABLISHED");
        row("established twice", "CHANNEL_ESTABLISHED", "established", 0, "", "",
            "!Received Channel established in state: CHANNEL_ESTABLISHED");

        // Box type "null" skips the perform exchange and lands in AUTHENTICATION_PERFORMED,
        // whichever end sent the result.
        row("negotiating in null", "AUTHENTICATION_NEGOTIATING", "in", 3, Negotiation,
            R"({"boxType":"null"})", "AUTHENTICATION_PERFORMED");
        row("negotiating out null", "AUTHENTICATION_NEGOTIATING", "out", 3, Negotiation,
            R"({"boxType":"null"})", "AUTHENTICATION_PERFORMED");
        row("negotiating in dca", "AUTHENTICATION_NEGOTIATING", "in", 3, Negotiation, R"({"boxType":"dca"})",
            "AUTHENTICATION_NEGOTIATED");
        // The short cut needs the string "null" as a member of an object. A missing member, a
        // number or an array that merely contains "null" goes on to AUTHENTICATION_NEGOTIATED
        // without an exception.
        row("negotiating no box type", "AUTHENTICATION_NEGOTIATING", "in", 3, Negotiation, "{}",
            "AUTHENTICATION_NEGOTIATED");
        row("negotiating numeric box type", "AUTHENTICATION_NEGOTIATING", "in", 3, Negotiation,
            R"({"boxType":4})", "AUTHENTICATION_NEGOTIATED");
        row("negotiating result not an object", "AUTHENTICATION_NEGOTIATING", "in", 3, Negotiation,
            "[\"null\"]", "AUTHENTICATION_NEGOTIATED");
        row("negotiating error response", "AUTHENTICATION_NEGOTIATING", "in", 4, Negotiation, "",
            "AUTHENTICATION_NEGOTIATING", true);
        // From here the requests have to come in order: perform, its result, verify, its result,
        // then connect. Verify straight after the negotiation is answered with the failure notice.
        row("negotiated perform", "AUTHENTICATION_NEGOTIATED", "out", 1, Perform, "",
            "AUTHENTICATION_PERFORMING");
        row("negotiated verify out of order", "AUTHENTICATION_NEGOTIATED", "in", 1, Verify, "",
            "AUTHENTICATION_NEGOTIATED", true);
        row("performing result", "AUTHENTICATION_PERFORMING", "in", 3, Perform, "",
            "AUTHENTICATION_PERFORMED");
        row("performed verify", "AUTHENTICATION_PERFORMED", "out", 1, Verify, "", "AUTHENTICATION_VERIFYING");
        row("verifying result", "AUTHENTICATION_VERIFYING", "in", 3, Verify, "", "AUTHENTICATION_VERIFIED");
        row("verified connect", "AUTHENTICATION_VERIFIED", "out", 1, Connect, "", "CONNECTING");
        // A wrong request at this stage costs the session: failure notice and closed channel. In
        // CHANNEL_ESTABLISHED the same base.showMessage only raises an exception.
        row("verified other request", "AUTHENTICATION_VERIFIED", "in", 1, "base.showMessage", "",
            "AUTHENTICATION_VERIFIED", true);
        row("verified established", "AUTHENTICATION_VERIFIED", "established", 0, "", "",
            "!Channel Established message received in state: AUTHENTICATION_VERIFIED");
        row("authentication lost", "AUTHENTICATION_PERFORMED", "lost", 0, "", "", "COMPLETED");

        // CONNECTING waits for the reply to protocol.connect, sent or received. A result completes
        // it, and an error falls back to AUTHENTICATION_VERIFIED, from which connect can be sent
        // again. The rows after these show requests, notifications and replies to another method
        // being refused.
        row("connecting result", "CONNECTING", "in", 3, Connect, "", "CONNECTED");
        row("connecting error", "CONNECTING", "in", 4, Connect, "", "AUTHENTICATION_VERIFIED");
        row("connecting sends result", "CONNECTING", "out", 3, Connect, "", "CONNECTED");
        row("connecting sends error", "CONNECTING", "out", 4, Connect, "", "AUTHENTICATION_VERIFIED");
        row("connecting in request", "CONNECTING", "in", 1, Connect, "",
            "!Invalid message received in state CONNECTING");
        row("connecting in other", "CONNECTING", "in", 3, "base.x", "",
            "!Invalid reply received for message: base.x received in state CONNECTING");
        row("connecting out notification", "CONNECTING", "out", 2, Connect, "",
            "!Invalid reply sent for message in state: CONNECTING");
        row("connecting out other", "CONNECTING", "out", 3, "base.x", "",
            "!Invalid reply sent for message: base.x in state: CONNECTING");

        row("connected in connect", "CONNECTED", "in", 1, Connect, "",
            "!Invalid message connect received in state: CONNECTED");
        row("connected out connect", "CONNECTED", "out", 1, Connect, "",
            "!Invalid message connect sent in state: CONNECTED");
        row("connected in request", "CONNECTED", "in", 1, "base.x", "", "CONNECTED");
        row("connected out notification", "CONNECTED", "out", 2, "base.x", "", "CONNECTED");
        row("connected out response", "CONNECTED", "out", 4, "base.x", "", "CONNECTED");
        // The two directions differ: a received disconnect is answered in the same step, so the
        // session is over, while a sent one has to wait in DISCONNECTING for the peer's.
        row("connected in disconnect, answered", "CONNECTED", "in", 2, Disconnect, "", "DISCONNECTED");
        row("connected out disconnect", "CONNECTED", "out", 2, Disconnect, "", "DISCONNECTING");
        row("connected lost without resume", "CONNECTED", "lost", 0, "", "", "COMPLETED");
        row("connected resume", "CONNECTED", "resume", 0, "", "",
            "!Resume Session received in wrong state: CONNECTED");
        row("connected established", "CONNECTED", "established", 0, "", "",
            "!Channel Established message received in state: CONNECTED");

        // With the disconnect under way other messages are refused, and a second disconnect in
        // either direction finishes it.
        row("disconnecting in other", "DISCONNECTING", "in", 1, "base.x", "",
            "!Invalid message base.x received in state: DISCONNECTING");
        row("disconnecting out other", "DISCONNECTING", "out", 3, "base.x", "",
            "!Invalid message base.x sent in state: DISCONNECTING");
        row("disconnecting in disconnect", "DISCONNECTING", "in", 2, Disconnect, "", "DISCONNECTED");
        row("disconnecting out disconnect", "DISCONNECTING", "out", 2, Disconnect, "", "DISCONNECTED");
        row("disconnecting established", "DISCONNECTING", "established", 0, "", "",
            "!Received Channel Established event in state: DISCONNECTING");
        row("disconnected out", "DISCONNECTED", "out", 2, Disconnect, "",
            "!Invalid state: DISCONNECTED to send message.");
        row("disconnected in", "DISCONNECTED", "in", 2, Disconnect, "",
            "!Invalid state: DISCONNECTED to receive message.");
        row("disconnected lost", "DISCONNECTED", "lost", 0, "", "", "COMPLETED");

        // A message that arrives while the session waits to resume is ignored, not refused: no
        // exception and no change of state. Sending one does raise an exception.
        row("resume in dropped", "RESUME_SESSION", "in", 1, "base.x", "", "RESUME_SESSION");
        row("resume out", "RESUME_SESSION", "out", 2, "base.x", "",
            "!Invalid state: RESUME_SESSION to send message.");
        row("resume established", "RESUME_SESSION", "established", 0, "", "",
            "!Invalid state: RESUME_SESSION to channel Establish");
        row("resume lost", "RESUME_SESSION", "lost", 0, "", "",
            "!Invalid state: RESUME_SESSION to get channel disconnect");
        // Resuming goes back to IDLE, where a new channel can be established; RESUME_SESSION
        // itself refuses that event, so the resume has to come first.
        row("resume (client)", "RESUME_SESSION", "resume", 0, "", "", "IDLE");
        row("resume timeout", "RESUME_SESSION", "timeout", 0, "", "", "COMPLETED");

        row("completed in", "COMPLETED", "in", 1, "base.x", "",
            "!Invalid state: COMPLETED to receive message.");
        row("completed out", "COMPLETED", "out", 1, "base.x", "",
            "!Invalid state: COMPLETED to send message.");
        row("completed established", "COMPLETED", "established", 0, "", "",
            "!Received Channel Established event in state: COMPLETED");
        // In COMPLETED even the loss of the channel is refused, which DISCONNECTED still accepts
        // as its last step.
        row("completed lost", "COMPLETED", "lost", 0, "", "",
            "!Received channel disconnected event in state: COMPLETED");
    }

    void transitions()
    {
        QFETCH(QString, from);
        QFETCH(QString, event);
        QFETCH(int, type);
        QFETCH(QString, method);
        QFETCH(QString, result);
        QFETCH(QString, expected);
        QFETCH(bool, failed);

        EngineHarness h;
        h.open();
        // Held until the method returns, over both the swap of the state and the event. Declared
        // after the harness, it is released before the Protocol is destroyed.
        Protocol::EntryGuard guard(h.protocol);
        // Puts the state in place without walking through the ones before it. makeState() runs
        // outside the try block, so a misspelled name in a row cannot pass for a refusal.
        h.protocol.setState(makeState(from.toStdString(), &h.protocol));
        // Taken after setState(), so that only packets caused by the event are counted.
        const size_t sentBefore = h.channel.sent.size();
        const JsonRpcMessage message = makeMessage(type, method.toStdString(), result.toStdString());
        std::string refusal;
        try {
            // The handler may replace the current state, so this pointer is not used after the
            // call; the checks below ask the harness for the state again.
            State *state = h.protocol.getState();
            if (event == "in")
                state->handleIncomingMessage(message);
            else if (event == "out")
                state->handleOutgoingMessage(message);
            else if (event == "established")
                state->handleChannelEstablished();
            else if (event == "lost")
                state->handleChannelDisconnected();
            else if (event == "resume")
                state->handleResumeSession();
            else
                state->handleResumeSessionTimeout();
        } catch (const Exception &e) {
            refusal = e.getMessage();
            QVERIFY(e.getFullText().find("unifiedprotocol::") != std::string::npos);
        }

        // A refusal must have no side effects: same state, no packet. The mark is stripped first,
        // so "!Invalid state: IDLE to send message." is compared as "Invalid state: IDLE to send
        // message."
        if (expected.startsWith('!')) {
            QCOMPARE(refusal, expected.mid(1).toStdString());
            QCOMPARE(h.state(), from.toStdString());
            QCOMPARE(h.channel.sent.size(), sentBefore);
            return;
        }
        QCOMPARE(refusal, std::string());
        QCOMPARE(h.state(), expected.toStdString());
        // The notice is a notification, hence no id. For other rows with an incoming message the
        // packet count is left unchecked, because a received disconnect sends an answer.
        if (failed) {
            QCOMPARE(h.channel.last()["method"].asString(), std::string(Failed));
            QVERIFY(!h.channel.last().isMember("id"));
            QCOMPARE(h.channel.disconnectCalls, 1);
        } else if (event == "out") {
            QCOMPARE(h.channel.sent.size(), sentBefore + 1);
        }
        // Refused losses returned above, so these are the ones that end in COMPLETED, and the
        // listener must hear of it exactly once.
        if (event == "lost")
            QCOMPARE(h.listener.closed, 1);
    }

    // The failure notification passes every authentication state, then the channel closes.
    void failureNotificationPassesAndCloses()
    {
        EngineHarness h;
        h.open();
        h.authenticator.start({AUTHENTICATION_NULL});
        h.channel.receive(R"({"jsonrpc":"2.0","method":"authentication.authenticationFailedNotification",)"
                          R"("params":{"code":5001,"message":"User is locked"}})");
        // Receiving the notice does not itself change the state; the authenticator gets the code
        // and the channel is told once to close.
        QCOMPARE(h.state(), std::string("AUTHENTICATION_NEGOTIATING"));
        QCOMPARE(h.authenticator.failureCodes(), std::vector<int>{5001});
        QCOMPARE(h.channel.disconnectCalls, 1);
    }

    // The engine's own disconnect during authentication becomes the failure notice.
    void disconnectDuringAuthenticationSendsFailureNotice()
    {
        EngineHarness h;
        h.open();
        h.authenticator.start({AUTHENTICATION_NULL});
        // DISCONNECTING is not entered, as no answer is awaited: the channel is told to close
        // within this same call.
        h.protocol.disconnect();
        QCOMPARE(h.channel.last()["method"].asString(), std::string(Failed));
        QCOMPARE(h.channel.disconnectCalls, 1);
        QCOMPARE(h.state(), std::string("AUTHENTICATION_NEGOTIATING"));
    }

    // However the session ended, the final state refuses a further disconnect and nothing more is
    // sent. When this end disconnected first, the engine's answer to the peer's disconnect is that
    // refusal, logged. The base module nobody listened to reports its end as an error.
    void disconnectAfterTheEndIsRefused_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("disconnectsSent");
        // One disconnect leaves this end in the first two rows, as an answer in the first and as
        // the opening move in the second. A lost channel leaves nobody to send to.
        QTest::newRow("peer disconnects") << "peer"
                                          << "DISCONNECTED" << 1;
        QTest::newRow("this end, then the peer") << "local"
                                                 << "DISCONNECTED" << 1;
        QTest::newRow("channel closes") << "lost"
                                        << "COMPLETED" << 0;
    }
    void disconnectAfterTheEndIsRefused()
    {
        QFETCH(QString, end);
        QFETCH(QString, state);
        QFETCH(int, disconnectsSent);
        EngineHarness h;
        h.toConnected();
        QVERIFY(h.protocol.getBaseModule());
        const size_t before = h.channel.sent.size();
        // The local case runs both steps: it disconnects here, then takes the else branch below
        // and receives the peer's disconnect.
        if (end == "local")
            h.protocol.disconnect();
        if (end == "lost")
            h.channel.lose();
        else
            h.channel.receive(R"({"jsonrpc":"2.0","method":"protocol.disconnect"})");
        QCOMPARE(QString::fromStdString(h.state()), state);
        QVERIFY(!h.protocol.getBaseModule());
        QVERIFY(h.platform.logContains("~BaseModule:: EventListener not configured", Platform::Error));
        const std::string refusal = "Invalid state: " + state.toStdString() + " to send message.";
        // Comparing with the condition means the warning must be present in the local case and
        // absent in the other two.
        QCOMPARE(h.platform.logContains("[Protocol::disconnect] " + refusal, Platform::Warn), end == "local");

        try {
            h.protocol.disconnect();
            QFAIL("disconnect after the end was not refused");
        } catch (const Exception &e) {
            QCOMPARE(e.getMessage(), refusal);
        }
        // The refused call above must add nothing to the count. With a lost channel the loop has
        // no packets to look at.
        QCOMPARE(h.channel.sent.size(), before + size_t(disconnectsSent));
        for (size_t i = before; i < h.channel.sent.size(); ++i)
            QCOMPARE(CapturingPacketChannel::parse(h.channel.sent[i])["method"].asString(),
                     std::string(Disconnect));
    }

    // A failed connect returns to AUTHENTICATION_VERIFIED, which starts the one keep-alive again.
    void failedConnectRestartsKeepAlive()
    {
        EngineHarness h;
        h.open();
        h.authenticate();
        const int timers = h.platform.activeTimerCount();
        h.protocol.connect(false, 0);
        // JSON-RPC matches a reply to its request by id, so 3 has to be the id of the connect
        // request.
        h.channel.receive(R"({"jsonrpc":"2.0","id":3,"error":{"code":1004}})");
        QCOMPARE(h.state(), std::string("AUTHENTICATION_VERIFIED"));
        // An equal count rules out both a keep-alive that was not restarted and a second one left
        // running beside the first.
        QCOMPARE(h.platform.activeTimerCount(), timers);
    }
};

QTEST_GUILESS_MAIN(TestStates)
#include "tst_States.moc"
