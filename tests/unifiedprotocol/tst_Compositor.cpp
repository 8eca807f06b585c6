#include "BaseHarness.h"
#include "ButtonIdentity.h"
#include "CompositorModuleClient.h"
#include "CompositorModuleServer.h"
#include "Exception.h"
#include "MemoryChannel.h"
#include "TestClient.h"
#include "UnifiedBaseUnit.h"

#include <QTest>

using namespace unifiedprotocol;

namespace {

struct CompositorEvents : CompositorModuleClient::CompositorModuleClientEventListener
{
    void shareSourceReplyEvent(const ShareSourceReply &reply, int) override { shared.push_back(reply); }
    void unshareSourceReplyEvent(const ReplyStatus &status, int) override { unshared.push_back(status); }
    void setupSourceReplyEvent(const SetupSourceReply &reply, int) override { setups.push_back(reply); }
    void replaceSourceReplyEvent(const ReplyStatus &status, int) override { okReplies.push_back(status); }
    void showResourceReplyEvent(const ReplyStatus &status, int) override { okReplies.push_back(status); }
    void receiverNotificationEvent(const ReceiverNotificationParams &params) override
    {
        receivers.push_back(params);
    }
    void sourcesUnsharedNotificationEvent(const SourcesUnsharedNotificationParams &) override {}
    void requestSetupSourceEvent(
        std::shared_ptr<CompositorModuleClient::IncomingCompositorRequest<RequestSetupSourceParams>> request)
        override
    {
        setupRequests.push_back(request->getParams().sharedSourceID);
    }
    void requestSourceEvent(
        std::shared_ptr<CompositorModuleClient::IncomingCompositorRequest<RequestSourceParams>>) override
    {
    }
    void moduleDestroyedEvent() override {}

    std::vector<ShareSourceReply> shared;
    std::vector<ReplyStatus> unshared;
    std::vector<SetupSourceReply> setups;
    std::vector<ReceiverNotificationParams> receivers;
    std::vector<std::string> setupRequests;
    std::vector<ReplyStatus> okReplies;
};

std::string frame(const std::string &text)
{
    std::string packet(16, '\0');
    packet[1] = 1;
    const uint32_t length = uint32_t(text.size());
    for (int i = 0; i < 4; ++i)
        packet[2 + i] = char((length >> (24 - 8 * i)) & 0xFF);
    return packet + text;
}

Json::Value lastPacket(const std::string &written)
{
    size_t at = 0, last = 0;
    while (at + 16 <= written.size()) {
        last = at;
        uint32_t length = 0;
        for (int i = 0; i < 4; ++i)
            length = (length << 8) | uint8_t(written[at + 2 + i]);
        at += 16 + length;
    }
    const uint32_t length = uint32_t(at - last - 16);
    return CapturingPacketChannel::parse(written.substr(last + 16, length));
}

Capabilities compositorCaps(RoleType role)
{
    Capabilities caps;
    caps.optionalModules.push_back(ModuleCapability{ModuleType::Compositor, {role}});
    return caps;
}

// A client and the test Base Unit on the in-memory pair with the null box, compositor set up.
struct CompositorSession
{
    CompositorSession()
    {
        auto pair = MemoryChannel::createPair();
        clientEnd = pair.first;
        baseUnitEnd = pair.second;
        baseUnit.reset(new UnifiedBaseUnit(&platform, baseUnitEnd, ButtonIdentity()));
        baseUnit->setSupportedBoxTypes({AUTHENTICATION_NULL});
        baseUnit->setCapabilities(compositorCaps(RoleType::Server));
        client.reset(new TestClient(&platform, clientEnd, ButtonIdentity()));
        client->setOfferedBoxTypes({AUTHENTICATION_NULL});
        client->setBaseModuleListener(&base, compositorCaps(RoleType::Client));
        baseUnit->start();
        client->start();
        pump();
        ModulesSetup setup;
        setup.modules.insert(ModuleType::Compositor);
        client->protocol().getBaseModule()->setupModules(setup, 0);
        pump();
        compositor = static_cast<CompositorModuleClient *>(
            client->protocol().getOptionalModule(ModuleType::Compositor, RoleType::Client));
        if (compositor)
            compositor->setEventListener(&events);
    }
    ~CompositorSession()
    {
        if (compositor)
            compositor->setEventListener(nullptr);
        client.reset();
        baseUnit.reset();
    }
    void pump()
    {
        for (int i = 0; i < 20 && clientEnd->isOpen(); ++i) {
            deliverAll(clientEnd, baseUnitEnd);
            platform.advance(1);
        }
    }
    void receiver(std::list<EncryptionInfo> encryptions)
    {
        ReceiverNotificationParams params;
        params.sourceTypes = {SOURCE_AUDIO_VIDEO, SOURCE_SLIDESHOW};
        params.layoutOptions = {LAYOUT_AUTO};
        params.encryptionTypes = encryptions;
        baseUnit->compositor()->sendReceiverNotification(params);
        pump();
    }
    void sources()
    {
        SenderSourceParams screen;
        screen.id = "screen";
        screen.type = SOURCE_AUDIO_VIDEO;
        SenderSourceParams slides;
        slides.id = "slides";
        compositor->setSources({screen, slides});
        pump();
    }
    size_t written() const { return clientEnd->written().size(); }

    FakePlatform platform;
    MemoryChannel *clientEnd;
    MemoryChannel *baseUnitEnd;
    std::unique_ptr<UnifiedBaseUnit> baseUnit;
    std::unique_ptr<TestClient> client;
    RecordingBaseListener base;
    CompositorEvents events;
    CompositorModuleClient *compositor = nullptr;
};

} // namespace

class TestCompositor : public QObject
{
    Q_OBJECT
private slots:
    // The replies to showResource and replaceSource: logged under their own prefixes, a result other
    // than the string "OK" is a failure, and one that is no string at all is logged as invalid.
    void okReplies_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("result"); // JSON, or "error" for an error response
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("logged"); // after the prefix, at the level given
        QTest::addColumn<int>("level");
        const int info = Platform::Info, error = Platform::Error;
        for (const char *method : {"showResource", "replaceSource"}) {
            const QString invalid = QStringLiteral(": Invalid %1 response").arg(method);
            QTest::addRow("%s OK", method)
                << method << R"("OK")" << 0 << ": In function" << int(Platform::Debug);
            QTest::addRow("%s not OK", method) << method << R"("NO")" << 1 << "" << -1;
            QTest::addRow("%s no string", method) << method << "5" << 1 << invalid << error;
            QTest::addRow("%s null", method) << method << "null" << 1 << invalid << error;
            QTest::addRow("%s error", method) << method << "error" << 1 << ": error reply received" << info;
        }
    }
    void okReplies()
    {
        QFETCH(QString, method);
        QFETCH(QString, result);
        QFETCH(int, status);
        QFETCH(QString, logged);
        QFETCH(int, level);
        CompositorSession s;
        QVERIFY(s.compositor);
        JsonRpcMessage reply;
        reply.setId(JsonRpcID(int32_t(77)));
        if (result == "error") {
            reply.setType(JSONRPC_RESPONSE_ERROR);
            Json::Value error(Json::objectValue);
            error["code"] = 1004;
            error["message"] = "refused";
            reply.setError(error);
        } else {
            reply.setType(JSONRPC_RESPONSE_RESULT);
            reply.setResult(CapturingPacketChannel::parse(result.toStdString()));
        }
        s.compositor->handleResponse("compositor." + method.toStdString(), reply, 5);
        QCOMPARE(s.events.okReplies.size(), size_t(1));
        QCOMPARE(int(s.events.okReplies[0].status), status);
        if (status == 1 && result != "error")
            QCOMPARE(s.events.okReplies[0].errorMessage, std::string("NotOK"));
        const std::string prefix = method == "showResource" ? "[handleShowResourceReply]"
                                                            : "[CompositorModule::handleReplaceSourceReply]";
        if (!logged.isEmpty())
            QVERIFY2(s.platform.logContains(prefix + logged.toStdString(), level), qPrintable(logged));
        QVERIFY(s.platform.logContains(prefix + (method == "showResource"
                                                     ? ": showResourceReply event sent to application"
                                                     : ": replaceSourceReplyEvent sent to application."),
                                       Platform::Info));
        if (logged.contains("Invalid"))
            return;
        QVERIFY(!s.platform.logContains(prefix + ": Invalid"));

        // Without a listener the reply is dropped with an error line.
        s.compositor->setEventListener(nullptr);
        s.compositor->handleResponse("compositor." + method.toStdString(), reply, 5);
        QVERIFY(s.platform.logContains(prefix + ": _clientEventListener not set", Platform::Error));
        QCOMPARE(s.events.okReplies.size(), size_t(1));
    }

    // A setupSource reply whose result is no object is a JSON error, not a failed setup.
    void setupReplyThatIsNoObjectIsAJsonError()
    {
        CompositorSession s;
        QVERIFY(s.compositor);
        JsonRpcMessage reply;
        reply.setId(JsonRpcID(int32_t(78)));
        reply.setType(JSONRPC_RESPONSE_RESULT);
        reply.setResult(CapturingPacketChannel::parse("[1]"));
        s.compositor->handleResponse("compositor.setupSource", reply, 5);
        QVERIFY(s.events.setups.empty());
        QVERIFY(s.platform.logContains("[CompositorModuleClient::handleResponse]: Error in response parsing",
                                       Platform::Error));
    }

    // setSources logs each source's fields at debug level.
    void setSourcesLogsEachSource()
    {
        CompositorSession s;
        QVERIFY(s.compositor);
        s.sources();
        const std::string gap(28, ' ');
        QVERIFY(s.platform.logContains("[setSources]: SourceID with params" + gap + "id = screen," + gap +
                                           "name = " + gap + "type = 0" + gap + "primary = 1" + gap +
                                           "interactive = 1" + gap + "horResolution = 1920" + gap +
                                           "verResolution = 1080",
                                       Platform::Debug));
        QVERIFY(s.platform.logContains("id = slides,", Platform::Debug));
    }

    void converters()
    {
        QCOMPARE(int(stringToLayoutOption("Full")), 0);
        QCOMPARE(int(stringToLayoutOption("")), 0);
        QCOMPARE(int(stringToLayoutOption("quadrant4")), 5);
        QCOMPARE(int(stringToSourceType("video")), 1);
        QCOMPARE(int(stringToSourceType("audio/video")), 0);
        QCOMPARE(int(stringToTransition("slideDown")), 7);
        QCOMPARE(int(stringToTransition("wipe")), 0);
        QCOMPARE(int(stringToEncryptionType("SALSA20")), 2);
        QCOMPARE(int(stringToEncryptionType("NULL")), 1);
        QCOMPARE(int(stringToEncryptionType("INVALID")), 0);
        QCOMPARE(int(stringToEncryptionType("salsa20")), 0);
        QCOMPARE(layoutOptionToString(6), std::string());
        QCOMPARE(sourceTypeToString(2), std::string());
        QCOMPARE(transitionToString(4), std::string("slideLeft"));
        const ReceiverNotificationParams receiver;
        QCOMPARE(int(receiver.mediaPort), 6545);
        QVERIFY(receiver.sourceTypes.empty() && receiver.encryptionTypes.empty());
        const SenderSourceParams source;
        QVERIFY(source.type == SOURCE_SLIDESHOW && source.primary && source.interactive);
        QCOMPARE(source.horResolution, 1920);
        QCOMPARE(source.verResolution, 1080);
    }

    void shareSetupAndUnshare()
    {
        CompositorSession s;
        QVERIFY(s.compositor);
        QVERIFY(s.baseUnit->compositor());
        s.sources();
        QCOMPARE(s.baseUnit->senderSources().size(), size_t(2));
        try {
            s.compositor->shareSource(ShareSourceParams{"screen", LAYOUT_AUTO}, 0);
            QFAIL("shared before the receiver notification");
        } catch (const InvalidParameterError &e) {
            QCOMPARE(e.getParameter(), std::string("layoutOption"));
        }

        s.receiver({EncryptionInfo{ENCRYPTION_SALSA20, "a2V5", "YXV0aA=="}});
        QCOMPARE(s.events.receivers.size(), size_t(1));
        QCOMPARE(s.events.receivers[0].encryptionTypes.front().encryptionKey, std::string("a2V5"));
        s.compositor->shareSource(ShareSourceParams{"screen", LAYOUT_AUTO}, 0);
        s.pump();
        QCOMPARE(s.events.shared.size(), size_t(1));
        QCOMPARE(s.events.shared[0].sharedSourceID, std::string("shared-1"));

        SetupSourceParams setup;
        setup.sharedSourceID = "shared-1";
        setup.width = 1920;
        setup.height = 1080;
        QVERIFY_EXCEPTION_THROWN(s.compositor->setupSource(setup, 0), ParameterNotConfiguredError);
        setup.encryptionType = ENCRYPTION_NULL;
        QVERIFY_EXCEPTION_THROWN(s.compositor->setupSource(setup, 0), InvalidOperationError);
        setup.encryptionType = ENCRYPTION_SALSA20;
        setup.width = 0;
        setup.height = 0;
        try {
            s.compositor->setupSource(setup, 0);
            QFAIL("no size accepted");
        } catch (const InvalidParameterError &e) {
            QCOMPARE(e.getParameter(), std::string("height"));
        }
        setup.width = 1920;
        setup.height = 1080;
        s.compositor->setupSource(setup, 0);
        s.pump();
        QCOMPARE(s.baseUnit->compositorEvents().back(), std::string("setup shared-1 SALSA20 1920x1080"));
        QCOMPARE(s.events.setups.size(), size_t(1));
        QCOMPARE(s.events.setups[0].width, 1920);
        for (const char *line :
             {"[CompositorModuleServer::handleShareSourceRequest]:shareSource request received sourceID = "
              "screen LAYOUT = 0",
              "[CompositorModuleServer::handleSetupSourceRequest]: sharedSourceId = shared-1",
              "[CompositorModuleServer::handleSetupSourceRequest]: height = 1080",
              "[CompositorModuleServer::handleSetupSourceRequest]: width = 1920",
              "[handleSetupSourceRequest]: encryptionType = SALSA20"})
            QVERIFY2(s.platform.logContains(line), line);
        QVERIFY(s.platform.logContains("[handleSetupSourceRequest]:setupSource request received",
                                       Platform::Info));

        // A slideShow source sends no encryption and no paddings.
        SetupSourceParams slides;
        slides.sourceID = "slides";
        slides.width = 800;
        slides.height = 600;
        slides.horPadding = 4;
        slides.encryptionType = ENCRYPTION_SALSA20;
        s.compositor->setupSource(slides, 0);
        const Json::Value sent = lastPacket(s.clientEnd->written())["params"];
        QVERIFY(!sent.isMember("encryptionType"));
        QVERIFY(!sent.isMember("horPadding"));
        QCOMPARE(sent["width"].asUInt(), 800u);

        s.compositor->addPointerToSharedSource("shared-1", "p2");
        s.compositor->addPointerToSharedSource("shared-1", "p1");
        try {
            s.compositor->unshareSource(UnshareSourceParams{"shared-1"}, 0);
            QFAIL("unshared with a tied pointer");
        } catch (const PointerAttachedtoSourceError &e) {
            QCOMPARE(e.getPointerID(), std::string("p1"));
        }
        s.compositor->deletePointerOfSharedSource("p1");
        s.compositor->deletePointerOfSharedSource("p2");
        s.compositor->unshareSource(UnshareSourceParams{"shared-1"}, 0);
        s.pump();
        QCOMPARE(s.baseUnit->compositorEvents().back(), std::string("unshare shared-1"));
        QCOMPARE(int(s.events.unshared.at(0).status), 0);
        QVERIFY(!s.compositor->doesSharedSourceIDExist("shared-1"));
    }

    // A source dropped while its share request was on the way leaves a shared source with no
    // registered source: setting it up is refused and sends nothing.
    void setupOfASourceDroppedMeanwhile()
    {
        CompositorSession s;
        s.sources();
        s.receiver({EncryptionInfo{ENCRYPTION_SALSA20, "a2V5", "YXV0aA=="}});
        s.compositor->shareSource(ShareSourceParams{"screen", LAYOUT_AUTO}, 0);
        SenderSourceParams slides;
        slides.id = "slides";
        s.compositor->setSources({slides});
        s.pump();
        QVERIFY(s.compositor->doesSharedSourceIDExist("shared-1"));
        SetupSourceParams setup;
        setup.sharedSourceID = "shared-1";
        setup.width = 1920;
        setup.height = 1080;
        setup.encryptionType = ENCRYPTION_SALSA20;
        const size_t written = s.written();
        try {
            s.compositor->setupSource(setup, 0);
            QFAIL("set up a dropped source");
        } catch (const InvalidParameterError &e) {
            QCOMPARE(e.getParameter(), std::string("sourceID"));
        }
        QCOMPARE(s.written(), written);
    }

    void receiverNotifications_data()
    {
        QTest::addColumn<QString>("params");
        QTest::addColumn<int>("port"); // -1: refused
        QTest::addColumn<int>("sourceTypes");
        QTest::newRow("port 70000")
            << R"({"sourceTypes":"slideShow","layoutOptions":["auto"],"mediaPort":70000})" << 4464 << 1;
        QTest::newRow("port -1") << R"({"sourceTypes":["slideShow"],"layoutOptions":["auto"],"mediaPort":-1})"
                                 << -1 << 0;
        QTest::newRow("no layout options") << R"({"sourceTypes":["slideShow"]})" << -1 << 0;
        QTest::newRow("unknown type is slideShow")
            << R"({"sourceTypes":["video","audio/video"],"layoutOptions":"full"})" << 6545 << 2;
    }
    void receiverNotifications()
    {
        QFETCH(QString, params);
        QFETCH(int, port);
        QFETCH(int, sourceTypes);
        CompositorSession s;
        s.clientEnd->inject(frame(R"({"jsonrpc":"2.0","method":"compositor.receiverNotification","params":)" +
                                  params.toStdString() + "}"));
        s.pump();
        if (port < 0) {
            QVERIFY(s.events.receivers.empty());
            return;
        }
        QCOMPARE(s.events.receivers.size(), size_t(1));
        QCOMPARE(int(s.events.receivers[0].mediaPort), port);
        QCOMPARE(int(s.events.receivers[0].sourceTypes.size()), sourceTypes);
    }

    void peerRequestsAnsweredWithErrors_data()
    {
        QTest::addColumn<bool>("toClient");
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("code");
        QTest::newRow("numeric sharedSourceID at the client")
            << true << R"("method":"compositor.requestSetupSource","params":{"sharedSourceID":7})" << 1003;
        QTest::newRow("setupSource without width")
            << false << R"("method":"compositor.setupSource","params":{"sourceID":"s","height":1})" << 1003;
        QTest::newRow("setupSource with AES")
            << false
            << R"("method":"compositor.setupSource","params":{"sourceID":"s","height":1,"width":1,"encryptionType":"AES"})"
            << 1004;
        QTest::newRow("numeric layout option")
            << false << R"("method":"compositor.shareSource","params":{"sourceID":"s","layoutOption":2})"
            << 1004;
        QTest::newRow("params no object")
            << false << R"("method":"compositor.shareSource","params":[1])" << 1004;
    }
    void peerRequestsAnsweredWithErrors()
    {
        QFETCH(bool, toClient);
        QFETCH(QString, request);
        QFETCH(int, code);
        CompositorSession s;
        MemoryChannel *target = toClient ? s.clientEnd : s.baseUnitEnd;
        MemoryChannel *answering = toClient ? s.clientEnd : s.baseUnitEnd;
        target->inject(frame(R"({"jsonrpc":"2.0","id":77,)" + request.toStdString() + "}"));
        s.pump();
        const Json::Value answer = lastPacket(answering->written());
        QCOMPARE(answer["id"].asInt(), 77);
        QCOMPARE(answer["error"]["code"].asInt(), code);
    }

    void serverWithoutListenerAnswers1001()
    {
        CompositorSession s;
        s.baseUnit->compositor()->setEventListener(nullptr);
        s.baseUnitEnd->inject(frame(
            R"({"jsonrpc":"2.0","id":78,"method":"compositor.shareSource","params":{"sourceID":"s"}})"));
        s.pump();
        QCOMPARE(lastPacket(s.baseUnitEnd->written())["error"]["code"].asInt(), 1001);
    }

    void requestSetupSourceReachesTheClient()
    {
        CompositorSession s;
        s.baseUnit->compositor()->requestSetupSource(RequestSetupSourceParams{"shared-9"}, 0);
        s.pump();
        QCOMPARE(s.events.setupRequests, std::vector<std::string>{"shared-9"});
    }
};

QTEST_GUILESS_MAIN(TestCompositor)
#include "tst_Compositor.moc"
