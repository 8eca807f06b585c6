/*
 * Tests the client side of the authentication module by feeding it JSON replies through a fake
 * channel and checking both what its listener hears and what goes back to the peer. ModuleHarness
 * opens an engine and attaches an AuthListener to its module. The tests then issue requests, whose
 * ids count up from 1, and inject matching replies by hand. One test also builds a server engine
 * to check that it may not negotiate.
 */
#include "AuthenticationModule.h"
#include "EngineHarness.h"
#include "Exception.h"

#include <QTest>

using namespace unifiedprotocol;

// Qt needs the type registered before a test table can hold it in a column and QFETCH can read it
// back.
Q_DECLARE_METATYPE(AuthenticationTypeList)

namespace {

// Keeps copies of negotiation replies and failures for later inspection, but only counts the other
// events. The three kinds of incoming request share one counter, since the client tests expect
// none of them.
struct AuthListener : AuthenticationModule::AuthenticationModuleEventListener
{
    void authenticationNegotiateReplyEvent(const AuthNegotiateReplyParam &reply, int) override
    {
        negotiated.push_back(reply);
    }
    void authenticationPerformReplyEvent(const AuthPerformReplyParam &, int) override { ++performed; }
    void authenticationVerifyReplyEvent(const AuthVerifyReplyParam &, int) override { ++verified; }
    void authenticationNegotiateRequestEvent(std::shared_ptr<IncomingAuthNegotiateRequest>) override
    {
        ++requests;
    }
    void authenticationPerformRequestEvent(std::shared_ptr<IncomingAuthPerformRequest>) override
    {
        ++requests;
    }
    void authenticationVerifyRequestEvent(std::shared_ptr<IncomingAuthVerifyRequest>) override { ++requests; }
    void authenticationFailedEvent(const ReplyStatus &status) override { failures.push_back(status); }
    void moduleDestroyedEvent() override {}

    std::vector<AuthNegotiateReplyParam> negotiated;
    std::vector<ReplyStatus> failures;
    int performed = 0;
    int verified = 0;
    int requests = 0;
};

// A client engine in CHANNEL_ESTABLISHED whose authentication module reports to `events`.
struct ModuleHarness
{
    ModuleHarness()
    {
        engine.open();
        module = engine.protocol.getAuthenticationModule();
        module->setEventListener(&events);
    }
    // Members are destroyed in reverse order, so events goes before engine. Detaching first keeps
    // the module from reporting to a listener that no longer exists.
    ~ModuleHarness() { module->setEventListener(nullptr); }

    EngineHarness engine;
    AuthListener events;
    AuthenticationModule *module = nullptr;
};

} // namespace

// Qt Test runs each private slot as a test, once per row when a slot of the same name ending in
// _data supplies a table. Each run builds its own harness, so ids restart at 1 and no state
// carries over.
class TestAuthentication : public QObject
{
    Q_OBJECT
private slots:
    // failure: 0 when the listener gets the reply, else the code of the failure step, which also
    // tells the peer.
    void negotiationReplies_data()
    {
        QTest::addColumn<AuthenticationTypeList>("offered");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("boxType");
        QTest::addColumn<int>("pinType");
        QTest::addColumn<int>("pinLength");

        const AuthenticationTypeList dca{AUTHENTICATION_DCA};
        // The columns after the JSON are failure, boxType, pinType and pinLength; a failing row
        // expects 0 in the last three.
        QTest::newRow("dca with challenge")
            << dca << R"({"boxType":"dca","serverChallenge":"c2M=","messageAuth":"bWE="})" << 0 << 2 << 0
            << 0;
        QTest::newRow("dca without challenge")
            << dca << R"({"boxType":"dca","messageAuth":"bWE="})" << 5003 << 0 << 0 << 0;
        // An empty challenge is refused with the same code as a missing one.
        QTest::newRow("dca empty challenge")
            << dca << R"({"boxType":"dca","serverChallenge":""})" << 5003 << 0 << 0 << 0;
        // The length 300 is expected back as 44, which is 300 - 256, the value left when only the
        // low eight bits are kept.
        QTest::newRow("pa hex 300")
            << AuthenticationTypeList{AUTHENTICATION_PA}
            << R"({"boxType":"pa","serverChallenge":"x","pinType":"hex","pinLength":300})" << 0 << 3 << 1
            << 44;
        // Carries a challenge, so the box type name is the only thing left to refuse.
        QTest::newRow("invalid") << dca << R"({"boxType":"invalid","serverChallenge":"x"})" << 5003 << 0 << 0
                                 << 0;
        QTest::newRow("unknown name") << AuthenticationTypeList{AUTHENTICATION_DCA, AUTHENTICATION_NULL}
                                      << R"({"boxType":"xyz"})" << 5003 << 0 << 0 << 0;
        // A known name that was not offered gives 5002, unlike the unknown name above, which gives
        // 5003.
        QTest::newRow("null not offered") << dca << R"({"boxType":"null"})" << 5002 << 0 << 0 << 0;
        QTest::newRow("no box type") << dca << R"({"serverChallenge":"x"})" << 5003 << 0 << 0 << 0;
    }
    void negotiationReplies()
    {
        QFETCH(AuthenticationTypeList, offered);
        QFETCH(QString, result);
        QFETCH(int, failure);
        QFETCH(int, boxType);
        QFETCH(int, pinType);
        QFETCH(int, pinLength);
        ModuleHarness h;
        h.module->authenticationNegotiate(offered, 4);
        // The row's text is spliced in as raw JSON, answering the negotiation just sent as id 1.
        h.engine.channel.receive(R"({"jsonrpc":"2.0","id":1,"result":)" + result.toStdString() + "}");

        // Checked for both outcomes: a refused reply must leave the box type at 0.
        QCOMPARE(int(h.module->getBoxType()), boxType);
        if (failure == 0) {
            QVERIFY(h.events.failures.empty());
            QCOMPARE(h.events.negotiated.size(), size_t(1));
            QCOMPARE(int(h.events.negotiated[0].boxType), boxType);
            QCOMPARE(int(h.events.negotiated[0].pinType), pinType);
            QCOMPARE(int(h.events.negotiated[0].pinLength), pinLength);
            return;
        }
        QVERIFY(h.events.negotiated.empty());
        QCOMPARE(h.events.failures.size(), size_t(1));
        QCOMPARE(int(h.events.failures[0].errorCode), failure);
        // The peer must be told the same code that the listener got, together with the standard
        // text for it.
        const Json::Value notice = h.engine.channel.last();
        QCOMPARE(notice["method"].asString(), std::string("authentication.authenticationFailedNotification"));
        QCOMPARE(notice["params"]["code"].asInt(), failure);
        QCOMPARE(notice["params"]["message"].asString(), errorCodeToString(failure));
    }

    void clientRequestChecks()
    {
        ModuleHarness h;
        QVERIFY_EXCEPTION_THROWN(h.module->authenticationNegotiate({}, 0), InvalidParameterError);
        // Five entries, with DCA repeated, are refused; the four distinct types are accepted
        // further down.
        QVERIFY_EXCEPTION_THROWN(
            h.module->authenticationNegotiate({AUTHENTICATION_DCA, AUTHENTICATION_DCAP, AUTHENTICATION_PA,
                                               AUTHENTICATION_NULL, AUTHENTICATION_DCA},
                                              0),
            InvalidParameterError);
        AuthPerformRequestParam perform{"c", "s", "cert", "m"};
        // The perform step is not allowed before a negotiation has taken place.
        QVERIFY_EXCEPTION_THROWN(h.module->authenticationPerform(perform, 0), InvalidOperationError);
        // Confirms that the three refused calls threw before anything reached the channel.
        QVERIFY(h.engine.channel.sent.empty());

        h.module->authenticationNegotiate(
            {AUTHENTICATION_DCA, AUTHENTICATION_DCAP, AUTHENTICATION_PA, AUTHENTICATION_NULL}, 0);
        // The names must appear in the order in which the types were passed.
        const Json::Value names = h.engine.channel.last()["params"]["boxTypes"];
        QCOMPARE(names.size(), 4u);
        QCOMPARE(names[0].asString(), std::string("dca"));
        QCOMPARE(names[3].asString(), std::string("null"));

        // This harness only lends its platform and listener. Its own engine is a client, so a
        // separate server engine is built on the same platform.
        ModuleHarness server;
        Protocol serverEngine(&server.engine.platform, false);
        AuthenticationModule serverModule(&server.engine.platform, &serverEngine);
        serverModule.setEventListener(&server.events);
        QVERIFY_EXCEPTION_THROWN(serverModule.authenticationNegotiate({AUTHENTICATION_NULL}, 0),
                                 InvalidOperationError);
        // Detached by hand, because the harness destructor does this only for its own engine's
        // module.
        serverModule.setEventListener(nullptr);
        // Each harness has its own platform and therefore its own log, so the client's debug line
        // and the server's error line are looked up separately.
        QVERIFY(h.engine.platform.logContains("[AuthenticationModule::authenticationNegotiate] In function",
                                              Platform::Debug));
        QVERIFY(
            server.engine.platform.logContains("[AuthenticationModule::authenticationNegotiate]: Protocol "
                                               "Server trying to issue authentication Negotiation Request.",
                                               Platform::Error));
    }

    void nullVerifySendsOnlyDone()
    {
        ModuleHarness h;
        h.module->authenticationNegotiate({AUTHENTICATION_NULL}, 0);
        h.engine.channel.receive(R"({"jsonrpc":"2.0","id":1,"result":{"boxType":"null"}})");
        // A null box type skips the perform step: the reply alone moves the engine to this state,
        // and the perform call below is refused.
        QCOMPARE(h.engine.state(), std::string("AUTHENTICATION_PERFORMED"));
        QVERIFY_EXCEPTION_THROWN(
            h.module->authenticationPerform(AuthPerformRequestParam{"c", "s", "t", "m"}, 0),
            InvalidOperationError);
        h.module->authenticationVerify(AuthVerifyRequestParam{"ignored"}, 0);
        Json::Value expected(Json::objectValue);
        expected["type"] = "DONE";
        // Comparing the whole object also proves that the value "ignored" was not sent along under
        // some other member.
        QCOMPARE(h.engine.channel.last()["params"], expected);
    }

    void verifyReplies_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("DONE") << R"({"type":"DONE"})" << true;
        // The comparison is case-sensitive, so lower case counts as a failure.
        QTest::newRow("done") << R"({"type":"done"})" << false;
        QTest::newRow("no type") << "{}" << false;
    }
    void verifyReplies()
    {
        QFETCH(QString, result);
        QFETCH(bool, accepted);
        ModuleHarness h;
        h.module->authenticationNegotiate({AUTHENTICATION_NULL}, 0);
        h.engine.channel.receive(R"({"jsonrpc":"2.0","id":1,"result":{"boxType":"null"}})");
        h.module->authenticationVerify(AuthVerifyRequestParam{}, 0);
        // The verify request is the second one sent, hence id 2.
        h.engine.channel.receive(R"({"jsonrpc":"2.0","id":2,"result":)" + result.toStdString() + "}");
        // Exactly one of the two events may fire: an accepted reply gives one verified and no
        // failure, a refused one the reverse.
        QCOMPARE(h.events.verified, accepted ? 1 : 0);
        QCOMPARE(h.events.failures.size(), size_t(accepted ? 0 : 1));
    }

    void failureNotifications_data()
    {
        QTest::addColumn<QString>("params");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // The code -1 is not adopted and 5003 stands, while the message is still taken over. Code
        // and message fall back independently, as the next row shows the other way round.
        QTest::newRow("code -1 keeps 5003") << R"({"code":-1,"message":"m"})" << 5003 << "m";
        QTest::newRow("5002 without message")
            << R"({"code":5002})" << 5002 << "Undefined authentication error";
        QTest::newRow("no params") << "null" << 5003 << "Undefined authentication error";
    }
    void failureNotifications()
    {
        QFETCH(QString, params);
        QFETCH(int, code);
        QFETCH(QString, message);
        ModuleHarness h;
        h.module->authenticationNegotiate({AUTHENTICATION_NULL}, 0);
        // Sent without an id, as a notification, while the negotiation request is still
        // unanswered.
        h.engine.channel.receive(
            R"({"jsonrpc":"2.0","method":"authentication.authenticationFailedNotification","params":)" +
            params.toStdString() + "}");
        QCOMPARE(h.events.failures.size(), size_t(1));
        QCOMPARE(int(h.events.failures[0].errorCode), code);
        QCOMPARE(h.events.failures[0].errorMessage, message.toStdString());
    }

    void errorResponseAndPeerRequestsAtTheClient()
    {
        ModuleHarness h;
        h.module->authenticationNegotiate({AUTHENTICATION_NULL}, 0);
        // Passed straight to the module instead of through the channel. An error response must
        // cause neither a reply event nor a failure event.
        h.module->handleResponse("authentication.authenticationNegotiation",
                                 JsonRpcMessage(R"({"jsonrpc":"2.0","id":1,"error":{"code":1}})"), 0);
        QVERIFY(h.events.failures.empty());
        QVERIFY(h.events.negotiated.empty());

        // Remembered so that the check below can prove that exactly one message was sent in
        // answer.
        const size_t sent = h.engine.channel.sent.size();
        h.module->handleMessage(JsonRpcMessage(
            R"({"jsonrpc":"2.0","id":9,"method":"authentication.authenticationNegotiation","params":{"boxTypes":["null"]}})"));
        QCOMPARE(h.events.requests, 0);
        QCOMPARE(h.engine.channel.sent.size(), sent + 1);
        QCOMPARE(h.engine.channel.last()["params"]["code"].asInt(), 5003);
        // The answer is a failure notification, not a response to request 9, so it must carry no
        // id.
        QVERIFY(!h.engine.channel.last().isMember("id"));
    }
};

// Supplies a main() that needs no GUI. The moc file is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAuthentication)
#include "tst_Authentication.moc"
