/*
 * Drives the base, compositor and authentication handlers with a scripted peer's JSON-RPC messages
 * and checks what they send, signal and log. The harnesses first bring an engine to the state a
 * handler needs and then build the handler on one of the engine's modules. A test either goes the
 * whole way through the receiving channel or calls a handler's event method directly, which skips
 * the engine's own parsing and checks. Replies are tied to requests by id, so the id is usually
 * read from a sent message before the answer is put together. A log sink, attached afresh for each
 * test, lets the tests assert on log lines too.
 */
#include "BaseHarness.h"
#include "CapturingLogSink.h"
#include "CompositorModuleClient.h"
#include "EngineHarness.h"
#include "UPAuthenticationProtocolHandler.h"
#include "UPBaseProtocolHandler.h"
#include "UPCompositorProtocolHandler.h"

#include <QSignalSpy>
#include <QTest>

using namespace unifiedprotocol;

namespace {

// Every sent message whose method is the text.
int sentWithMethod(const CapturingPacketChannel &channel, const std::string &method)
{
    int n = 0;
    // Each captured text is parsed again on every call, and a reply, which has no method, compares
    // as an empty string and is not counted.
    for (const std::string &text : channel.sent)
        n += CapturingPacketChannel::parse(text)["method"].asString() == method ? 1 : 0;
    return n;
}

// The peer's capabilities with three fixed modules. The extensions text is pasted in straight
// after the last of them, so it must be empty or begin with a comma, otherwise the message is not
// valid JSON.
std::string peerCaps(const std::string &extensions)
{
    return R"({"jsonrpc":"2.0","method":"base.capsNotification","params":{"modules":[)"
           R"({"name":"compositor","supportedRoleTypes":["server"]},)"
           R"({"name":"pointer","supportedRoleTypes":["server"]},)"
           R"({"name":"resource","supportedRoleTypes":["server"]})" +
           extensions + R"(],"canResumeSession":true}})";
}

// Starts with a comma because peerCaps() appends it to a list that already has entries. It offers
// versions 1.0 and 1.1.
const char *const kProductModule =
    R"(,{"name":"lumicaster","supportedRoleTypes":["server"],"versions":["1.0","1.1"]})";

// A connected engine with the compositor's client half and the handler on it.
struct CompositorHarness
{
    // The order matters: the module can be fetched only after it was created on the connected
    // engine, and the handler must exist before the receiver notification comes in, since that
    // notification is meant for it.
    CompositorHarness()
    {
        engine.toConnected();
        engine.protocol.createOptionalModule(ModuleType::Compositor, RoleType::Client);
        // The engine hands out a general module pointer; the cast gives the client type the
        // handler takes, or null if the module is of another type.
        module = dynamic_cast<CompositorModuleClient *>(
            engine.protocol.getOptionalModule(ModuleType::Compositor, RoleType::Client));
        handler.reset(new UPCompositorProtocolHandler(nullptr, module));
        engine.channel.receive(
            R"({"jsonrpc":"2.0","method":"compositor.receiverNotification","params":)"
            R"({"sourceTypes":["audio/video"],"layoutOptions":["auto","full"],)"
            R"("encryptionTypes":[{"type":"SALSA20","encryptionKey":"ZW5j","authenticationKey":"YXV0aA=="}]}})");
        handler->setUserName(QStringLiteral("Alice"));
        // Width 1376 and horizontal padding 10 come back in the setupSource message that
        // setupRequestsWhileNegotiating() checks.
        handler->setStreamDescription(UPStreamDescription{1376, 768, 10, 0});
    }
    // Shares the source and answers with the shared id; the id of the share request.
    void share(const char *sharedID)
    {
        // The share request has to be the last message sent when its id is read on the next line;
        // a reply with a different id would not belong to it.
        handler->addToDisplay(false);
        const int id = engine.channel.last()["id"].asInt();
        engine.channel.receive(R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
                               R"(,"result":{"sharedSourceID":")" + sharedID + R"("}})");
    }
    // Plays the Base Unit asking for the stream's set-up. Each call takes a new id, the first
    // being 101, so that a repeated request counts as a new one and not as the same message again.
    void requestSetup(const char *sharedID)
    {
        engine.channel.receive(std::string(R"({"jsonrpc":"2.0","id":)") + std::to_string(++peerId) +
                               R"(,"method":"compositor.requestSetupSource","params":{"sharedSourceID":")" +
                               sharedID + R"("}})");
    }

    // Declared before the handler and so destroyed after it: the handler works on a module that it
    // gets from this engine.
    EngineHarness engine;
    // Points at the module fetched from the engine and is not deleted here.
    CompositorModuleClient *module = nullptr;
    std::unique_ptr<UPCompositorProtocolHandler> handler;
    int peerId = 100;
};

// An engine with an open channel and the authentication handler on its module, without a Button.
struct AuthHarness
{
    // The channel is only opened, not taken to the connected state as for the compositor, because
    // the authentication exchange is what these tests run themselves.
    AuthHarness()
    {
        engine.open();
        handler.reset(new UPAuthenticationProtocolHandler(nullptr, engine.protocol.getAuthenticationModule(),
                                                          nullptr, QStringLiteral(":/caCertificate")));
    }
    EngineHarness engine;
    std::unique_ptr<UPAuthenticationProtocolHandler> handler;
};

} // namespace

// Each slot builds its own harness, so no engine or handler state passes from one test to the
// next; only the log sink pointer is a member.
class TestHandlers : public QObject
{
    Q_OBJECT
private slots:
    void init() { mvSink = CapturingLogSink::attach(0); }
    void cleanup()
    {
        // The captured lines are printed only for a failed test, and before the sink is detached,
        // as they are read from the sink.
        if (QTest::currentTestFailed()) {
            for (const QString &line : mvSink->messages())
                qInfo().noquote() << line;
        }
        mvSink->detach();
    }

    void productModuleVersion_data();
    void productModuleVersion();
    void baseHandlerSetsUpModules();
    void repeatedCapabilitiesFreeTheEarlierModule();
    void peerSetupIsRefused();
    void baseUnitNotification();

    void removeBeforeTheShareReplyUnshares();
    void setupRequestsWhileNegotiating();
    void refusedSetupUnshares();
    void keysFromTheReceiverNotification();

    void offersNullWithoutButton();
    void dcaWithoutButtonFails();
    void nullBoxSucceeds();
    void emptyVerifyFailsWithoutSending();
    void peerFailureIsPassedOn();
    void repliesBeforeAnyBoxFail();

private:
    CapturingLogSink *mvSink = nullptr;
};

void TestHandlers::productModuleVersion_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("versions");
    QTest::addColumn<QString>("expected");
    // The expected version is 1.0 unless a module named exactly "lumicaster" offers more. Offering
    // 1.0 and 1.1 gives 1.1, and an offer of 2.0 alone also gives 1.1. A capital letter or an
    // added digit in the name makes it a different module, which falls back to 1.0 although it
    // offers 1.1.
    QTest::newRow("1.0") << QStringList{"lumicaster"} << QStringList{"1.0"} << "1.0";
    QTest::newRow("1.0 and 1.1") << QStringList{"lumicaster"} << QStringList{"1.0", "1.1"} << "1.1";
    QTest::newRow("2.0") << QStringList{"lumicaster"} << QStringList{"2.0"} << "1.1";
    QTest::newRow("none") << QStringList{} << QStringList{} << "1.0";
    QTest::newRow("capitalised") << QStringList{"Lumicaster"} << QStringList{"1.1"} << "1.0";
    QTest::newRow("longer name") << QStringList{"lumicaster2"} << QStringList{"1.1"} << "1.0";
}

void TestHandlers::productModuleVersion()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, versions);
    QFETCH(QString, expected);
    Capabilities caps;
    // In the "none" row both lists are empty, so the loop does not run and the capabilities reach
    // the function without any extension module.
    for (const QString &name : names) {
        ExtensionModuleCapability module{name.toStdString(), {RoleType::Server}, {}};
        // Splits the text at the dot: "1.1" gives major 1 and minor 1.
        for (const QString &v : versions)
            module.versions.insert(Version(v.section('.', 0, 0).toUShort(), v.section('.', 1, 1).toUShort()));
        caps.extensionModules.push_back(module);
    }
    QCOMPARE(QString::fromStdString(UPBaseProtocolHandler::productModuleVersion(caps).toString()), expected);
}

void TestHandlers::baseHandlerSetsUpModules()
{
    BaseHarness h;
    // Constructing the handler is enough to announce the client's capabilities; the peer has sent
    // nothing when the announcement is read on the next line.
    UPBaseProtocolHandler handler(nullptr, h.base, &h.engine.platform, &h.engine.protocol);
    const Json::Value announced = h.last();
    QCOMPARE(announced["method"].asString(), std::string("base.capsNotification"));
    QVERIFY(announced["params"]["canResumeSession"].asBool());

    h.receive(peerCaps(""));
    // The set-up asks for compositor, resource and pointer whatever was offered, and the product
    // module although the Base Unit has none: the library refuses that before sending.
    QVERIFY(mvSink->contains(QStringLiteral("Exception while setting up modules")));
    h.receive(peerCaps(kProductModule));
    // Stays null if no setupModules message was sent. The list of names below is then empty and
    // the comparison fails, so a missing message cannot pass unnoticed.
    Json::Value setup;
    // Runs through all sent messages and keeps the last match, as the set-up request need not be
    // the last thing sent.
    for (const std::string &text : h.engine.channel.sent)
        if (CapturingPacketChannel::parse(text)["method"].asString() == "base.setupModules")
            setup = CapturingPacketChannel::parse(text);
    QStringList names;
    for (const Json::Value &entry : setup["params"])
        names << QString::fromStdString(entry["name"].asString());
    // Sorted so that the test fixes which modules are requested but not their order.
    names.sort();
    QCOMPARE(names, (QStringList{"compositor", "lumicaster", "pointer", "resource"}));
    // Counted before the set-up is answered, so both notifications go out without waiting for the
    // peer's OK.
    QCOMPARE(sentWithMethod(h.engine.channel, "lumicaster.clientNotification"), 2);

    // The spies are made just before the reply, so the counts of 1 below show that the modules are
    // reported available as a result of the OK and not of the request.
    QSignalSpy compositor(&handler, &UPBaseProtocolHandler::sgCompositorModuleAvailable);
    QSignalSpy pointer(&handler, &UPBaseProtocolHandler::sgPointerModuleAvailable);
    QSignalSpy resource(&handler, &UPBaseProtocolHandler::sgResourceModuleAvailable);
    QSignalSpy product(&handler, &UPBaseProtocolHandler::sgLumicasterModuleAvailable);
    h.receive(R"({"jsonrpc":"2.0","id":)" + std::to_string(setup["id"].asInt()) + R"(,"result":"OK"})");
    QCOMPARE(compositor.count(), 1);
    QCOMPARE(pointer.count(), 1);
    QCOMPARE(resource.count(), 1);
    QCOMPARE(product.count(), 1);
    // Compares addresses: the engine must have the very object the handler holds, not a second
    // module of the same name.
    QVERIFY(h.engine.protocol.getExtensionModule("lumicaster", RoleType::Client) ==
            handler.lumicasterModule());
}

void TestHandlers::repeatedCapabilitiesFreeTheEarlierModule()
{
    // Under AddressSanitizer: neither the replaced modules leak nor does the engine keep a freed one.
    BaseHarness h;
    // Held by pointer so that the handler can be destroyed while the engine is still there to be
    // asked about its modules.
    auto handler =
        std::make_unique<UPBaseProtocolHandler>(nullptr, h.base, &h.engine.platform, &h.engine.protocol);
    h.receive(peerCaps(kProductModule));
    h.receive(peerCaps(kProductModule)); // replaces a module the engine does not borrow yet
    for (const std::string &text : h.engine.channel.sent) {
        const Json::Value message = CapturingPacketChannel::parse(text);
        if (message["method"].asString() == "base.setupModules")
            h.receive(R"({"jsonrpc":"2.0","id":)" + std::to_string(message["id"].asInt()) +
                      R"(,"result":"OK"})");
    }
    // From here on the engine refers to a module that the handler owns. The pointer is kept to see
    // whether later capabilities change it.
    ExtensionModule *borrowed = h.engine.protocol.getExtensionModule("lumicaster", RoleType::Client);
    QVERIFY(borrowed);
    h.receive(peerCaps(kProductModule)); // the engine still borrows the earlier one
    QCOMPARE(h.engine.protocol.getExtensionModule("lumicaster", RoleType::Client), borrowed);
    // Delivered after the third capabilities message, so it has to reach the borrowed module; if
    // that had been freed, the access would show up under AddressSanitizer.
    h.receive(R"({"jsonrpc":"2.0","method":"lumicaster.baseUnitNotification","params":{"roomName":"Blue"}})");
    // With its owner gone, the engine must have forgotten the module, and the lookup has to give
    // null instead of a dangling pointer.
    handler.reset();
    QVERIFY(!h.engine.protocol.getExtensionModule("lumicaster", RoleType::Client));
}

void TestHandlers::peerSetupIsRefused()
{
    BaseHarness h;
    UPBaseProtocolHandler handler(nullptr, h.base, &h.engine.platform, &h.engine.protocol);
    // Here the peer asks the client to set up modules, the reverse of the usual direction. The
    // answer must carry the same id, 77, and an error with code 1000 instead of a result.
    h.receive(R"({"jsonrpc":"2.0","id":77,"method":"base.setupModules","params":[{"name":"compositor"}]})");
    const Json::Value answer = h.last();
    QCOMPARE(answer["id"].asInt(), 77);
    QCOMPARE(answer["error"]["code"].asInt(), 1000);
}

void TestHandlers::baseUnitNotification()
{
    BaseHarness h;
    UPBaseProtocolHandler handler(nullptr, h.base, &h.engine.platform, &h.engine.protocol);
    QSignalSpy notified(&handler, &UPBaseProtocolHandler::sgBaseUnitNotificationReceived);
    BaseUnitNotificationParams params;
    params.baseUnitVersion = "5.2";
    params.clientVersion = "4.0";
    params.buttonFirmwareVersion = "3.3";
    params.roomName = "Harbour";
    // Called directly, without a message from the peer. The signal must pass the four texts on in
    // the order Base Unit version, client version, Button firmware version and room name.
    handler.baseUnitNotificationEvent(params);
    QCOMPARE(notified.count(), 1);
    QCOMPARE(notified.at(0), (QList<QVariant>{"5.2", "4.0", "3.3", "Harbour"}));
    QVERIFY(
        mvSink->contains(QStringLiteral("[UPBaseProtocolHandler::baseUnitNotificationEvent] 5.2 4.0 3.3")));
    // The room name goes out with the signal but must not follow the versions in the log; a line
    // ending in "3.3 Harbour" would fail here.
    QVERIFY(!mvSink->contains(QStringLiteral("3.3 Harbour")));
}

void TestHandlers::removeBeforeTheShareReplyUnshares()
{
    CompositorHarness h;
    QSignalSpy onDisplay(h.handler.get(), &UPCompositorProtocolHandler::sgIsOnDisplay);
    h.handler->addToDisplay(false);
    const int id = h.engine.channel.last()["id"].asInt();
    QCOMPARE(h.engine.channel.last()["method"].asString(), std::string("compositor.shareSource"));
    // The share request is still unanswered, so there is no shared id yet that an unshare message
    // could name. The count of 0 on the next line shows that the removal is put off and not sent
    // with an empty id.
    h.handler->removeFromDisplay();
    QCOMPARE(sentWithMethod(h.engine.channel, "compositor.unshareSource"), 0);
    // The reply brings the id "s9", and the pending removal now goes out with it. The source is
    // never signalled as being on display in between.
    h.engine.channel.receive(R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
                             R"(,"result":{"sharedSourceID":"s9"}})");
    QCOMPARE(onDisplay.count(), 0);
    QCOMPARE(h.engine.channel.last()["method"].asString(), std::string("compositor.unshareSource"));
    QCOMPARE(h.engine.channel.last()["params"]["sharedSourceID"].asString(), std::string("s9"));
}

void TestHandlers::setupRequestsWhileNegotiating()
{
    CompositorHarness h;
    QSignalSpy onDisplay(h.handler.get(), &UPCompositorProtocolHandler::sgIsOnDisplay);
    QSignalSpy negotiation(h.handler.get(), &UPCompositorProtocolHandler::sgNegotiationStarted);
    h.share("s9");
    QCOMPARE(onDisplay.count(), 1);
    // Taken after the share, so the final check compares only what the set-up requests added and
    // does not depend on messages sent earlier.
    const int before = sentWithMethod(h.engine.channel, "compositor.setupSource");
    // The first request with the right id starts the negotiation: one signal, the Negotiating
    // state and a setupSource message that describes the stream.
    h.requestSetup("s9");
    QCOMPARE(negotiation.count(), 1);
    QCOMPARE(h.handler->shareState(), int(UPCompositorProtocolHandler::Negotiating));
    const Json::Value setup = h.engine.channel.last();
    QCOMPARE(setup["method"].asString(), std::string("compositor.setupSource"));
    QCOMPARE(setup["params"]["width"].asInt(), 1376);
    QCOMPARE(setup["params"]["horPadding"].asInt(), 10);
    // Neither a repeated request for the same source nor one for an unknown id may disturb the
    // running negotiation, so the signal count stays at 1 and only one setupSource is added.
    h.requestSetup("s9");
    h.requestSetup("other");
    QCOMPARE(negotiation.count(), 1);
    QCOMPARE(sentWithMethod(h.engine.channel, "compositor.setupSource"), before + 1);
}

void TestHandlers::refusedSetupUnshares()
{
    CompositorHarness h;
    QSignalSpy notOnDisplay(h.handler.get(), &UPCompositorProtocolHandler::sgIsNotOnDisplay);
    h.share("s9");
    SetupSourceReply refused;
    // A status other than 0 here stands for the peer's refusal. The event is called directly, with
    // no set-up request having been made.
    refused.status = 1;
    h.handler->setupSourceReplyEvent(refused, 0);
    const Json::Value unshare = h.engine.channel.last();
    QCOMPARE(unshare["method"].asString(), std::string("compositor.unshareSource"));
    // The handler reports the source as gone only once the unshare is answered, so the test has to
    // send the OK before it checks the signal, its INVALID code and the cleared id.
    h.engine.channel.receive(R"({"jsonrpc":"2.0","id":)" + std::to_string(unshare["id"].asInt()) +
                             R"(,"result":"OK"})");
    QCOMPARE(notOnDisplay.count(), 1);
    QCOMPARE(notOnDisplay.at(0).at(0).value<ErrorCodes>(), INVALID);
    QVERIFY(h.handler->sharedSourceID().empty());
}

void TestHandlers::keysFromTheReceiverNotification()
{
    CompositorHarness h;
    // The harness has already delivered a receiver notification with a key pair; the spy is made
    // after that and counts only those sent below.
    QSignalSpy keys(h.handler.get(), &UPCompositorProtocolHandler::sgKeysReceived);
    ReceiverNotificationParams params;
    // Three entries, of which only the second may be used: the first has the null type, and the
    // third has the right type but comes too late. The signal therefore carries the second entry's
    // two texts, once.
    params.encryptionTypes.push_back(EncryptionInfo{ENCRYPTION_NULL, "n", "n"});
    params.encryptionTypes.push_back(EncryptionInfo{ENCRYPTION_SALSA20, "ZW5j", "YXV0aA=="});
    params.encryptionTypes.push_back(EncryptionInfo{ENCRYPTION_SALSA20, "late", "late"});
    h.handler->receiverNotificationEvent(params);
    QCOMPARE(keys.count(), 1);
    QCOMPARE(keys.at(0), (QList<QVariant>{"ZW5j", "YXV0aA=="}));
    // Without any encryption type there are no keys to pass on, so the count stays at 1 and no
    // empty pair is signalled.
    params.encryptionTypes.clear();
    h.handler->receiverNotificationEvent(params);
    QCOMPARE(keys.count(), 1);
}

void TestHandlers::offersNullWithoutButton()
{
    AuthHarness h;
    // The harness passes no Button, and without one DCA must be off; the offer below then has
    // "null" as its single box type.
    QVERIFY(!h.handler->isDcaEnabled());
    h.handler->startAuthentication();
    const Json::Value offer = h.engine.channel.last();
    QCOMPARE(offer["method"].asString(), std::string("authentication.authenticationNegotiation"));
    QCOMPARE(offer["params"]["boxTypes"].size(), 1u);
    QCOMPARE(offer["params"]["boxTypes"][0].asString(), std::string("null"));
    // Exactly one such line, although the test both asks for DCA and starts the authentication.
    QCOMPARE(mvSink->messages().filter(QStringLiteral("DCAAuthentication not supported")).size(), 1);
}

void TestHandlers::dcaWithoutButtonFails()
{
    AuthHarness h;
    QSignalSpy failed(h.handler.get(), &UPAuthenticationProtocolHandler::sgAuthenticationFailed);
    // The module itself refuses a type that was not offered; the handler is the last guard.
    h.handler->startAuthentication();
    AuthNegotiateReplyParam reply;
    reply.boxType = AUTHENTICATION_DCA;
    reply.serverChallenge = "c2M=";
    // Handing the reply to the handler directly gets round the module's check of the offered
    // types, so the handler itself meets a DCA answer it has no Button for.
    h.handler->authenticationNegotiateReplyEvent(reply, 0);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).value<ErrorCodes>(), UNDEFINED_AUTHENTICATION_ERROR);
    QVERIFY(mvSink->contains(QStringLiteral("No matching authentication type.")));
    // The failure is not only signalled locally; the peer is told about it as well, exactly once.
    QCOMPARE(sentWithMethod(h.engine.channel, "authentication.authenticationFailedNotification"), 1);
}

void TestHandlers::nullBoxSucceeds()
{
    AuthHarness h;
    QSignalSpy succeeded(h.handler.get(), &UPAuthenticationProtocolHandler::sgAuthenticationSucceeded);
    h.handler->startAuthentication();
    // The ids are fixed: 1 is the negotiation request, the first one on this fresh engine, and 2
    // is the request the handler sends after the null box was chosen. An additional request before
    // either of them would shift the numbers.
    h.engine.channel.receive(R"({"jsonrpc":"2.0","id":1,"result":{"boxType":"null"}})");
    h.engine.channel.receive(R"({"jsonrpc":"2.0","id":2,"result":{"type":"DONE"}})");
    QCOMPARE(succeeded.count(), 1);
    // The handler's signal alone is not enough; the engine's own state must have moved on too.
    QCOMPARE(h.engine.state(), std::string("AUTHENTICATION_VERIFIED"));
}

void TestHandlers::emptyVerifyFailsWithoutSending()
{
    AuthHarness h;
    QSignalSpy failed(h.handler.get(), &UPAuthenticationProtocolHandler::sgAuthenticationFailed);
    // An empty text counts as a failure on the spot: it is signalled once and no verify message
    // reaches the peer.
    h.handler->sendAuthenticationVerRequest(std::string());
    QCOMPARE(failed.count(), 1);
    QCOMPARE(sentWithMethod(h.engine.channel, "authentication.authenticationVerify"), 0);
}

void TestHandlers::peerFailureIsPassedOn()
{
    AuthHarness h;
    QSignalSpy failed(h.handler.get(), &UPAuthenticationProtocolHandler::sgAuthenticationFailed);
    h.handler->startAuthentication();
    h.engine.channel.receive(
        R"({"jsonrpc":"2.0","method":"authentication.authenticationFailedNotification","params":{"code":5001,"message":"x"}})");
    QCOMPARE(failed.count(), 1);
    // Compared as a number to show that the peer's code 5001 arrives unchanged and is not mapped
    // to a general error.
    QCOMPARE(int(failed.at(0).at(0).value<ErrorCodes>()), 5001);
    // A failure that came from the peer must not be sent back to it, unlike the one in
    // dcaWithoutButtonFails(), which arises on this side.
    QCOMPARE(sentWithMethod(h.engine.channel, "authentication.authenticationFailedNotification"), 0);
}

void TestHandlers::repliesBeforeAnyBoxFail()
{
    AuthHarness h;
    QSignalSpy failed(h.handler.get(), &UPAuthenticationProtocolHandler::sgAuthenticationFailed);
    // The authentication was never started, so no box exists that could handle either reply. Each
    // of the two calls has to fail with a signal of its own, which makes two in all.
    h.handler->authenticationPerformReplyEvent(AuthPerformReplyParam{}, 0);
    h.handler->authenticationVerifyReplyEvent(AuthVerifyReplyParam{}, 0);
    QCOMPARE(failed.count(), 2);
    QCOMPARE(failed.at(0).at(0).value<ErrorCodes>(), UNDEFINED_AUTHENTICATION_ERROR);
    QVERIFY(mvSink->contains(QStringLiteral("No authentication box.")));
}

// Runs the slots with a QCoreApplication and no GUI. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestHandlers)
#include "tst_Handlers.moc"
