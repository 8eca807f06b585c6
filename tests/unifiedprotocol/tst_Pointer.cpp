#include "BaseHarness.h"
#include "ButtonIdentity.h"
#include "CompositorModuleClient.h"
#include "Exception.h"
#include "MemoryChannel.h"
#include "PointerModuleClient.h"
#include "PointerModuleServer.h"
#include "TestClient.h"
#include "UnifiedBaseUnit.h"

#include <QTest>

using namespace unifiedprotocol;

namespace {

struct PointerEvents : PointerModuleClient::PointerModuleClientEventListener
{
    void pointerRemovedNotificationEvent(const PointerRemovedParams &params) override
    {
        removed.push_back(params);
    }
    void startPointerReplyEvent(const StartPointerReply &reply, int) override { started.push_back(reply); }
    void stopPointerReplyEvent(const ReplyStatus &, int) override {}
    void moduleDestroyedEvent() override {}
    std::vector<PointerRemovedParams> removed;
    std::vector<StartPointerReply> started;
};

// A receiver that takes start requests and never answers them, so the test answers instead.
struct SilentPointerServer : PointerModuleServer::PointerModuleServerEventListener
{
    void pointerCoordinatesEvent(const PointerCoordinatesParams &) override {}
    void pointerDescriptionEvent(const PointerInfoParams &) override {}
    void startPointerRequestEvent(std::shared_ptr<PointerModuleServer::IncomingStartPointer>) override {}
    void stopPointerRequestEvent(std::shared_ptr<PointerModuleServer::IncomingStopPointer>) override {}
    void moduleDestroyedEvent() override {}
};

std::string frame(const std::string &text)
{
    std::string packet(16, '\0');
    packet[1] = 1;
    for (int i = 0; i < 4; ++i)
        packet[2 + i] = char((uint32_t(text.size()) >> (24 - 8 * i)) & 0xFF);
    return packet + text;
}

std::string frame(const std::string &text, const std::string &binary)
{
    std::string packet = frame(text);
    for (int i = 0; i < 4; ++i)
        packet[6 + i] = char((uint32_t(binary.size()) >> (24 - 8 * i)) & 0xFF);
    return packet + binary;
}

// Every packet text one end wrote, parsed.
std::vector<Json::Value> packets(const std::string &written)
{
    std::vector<Json::Value> out;
    size_t at = 0;
    while (at + 16 <= written.size()) {
        uint32_t text = 0, binary = 0;
        for (int i = 0; i < 4; ++i) {
            text = (text << 8) | uint8_t(written[at + 2 + i]);
            binary = (binary << 8) | uint8_t(written[at + 6 + i]);
        }
        out.push_back(CapturingPacketChannel::parse(written.substr(at + 16, text)));
        at += 16 + text + binary;
    }
    return out;
}

Capabilities caps(RoleType role)
{
    Capabilities c;
    c.optionalModules.push_back(ModuleCapability{ModuleType::Compositor, {role}});
    c.optionalModules.push_back(ModuleCapability{ModuleType::Pointer, {role}});
    return c;
}

// A client and the test Base Unit on the in-memory pair (null box) with compositor and pointer.
struct PointerSession
{
    PointerSession()
    {
        auto pair = MemoryChannel::createPair();
        clientEnd = pair.first;
        baseUnitEnd = pair.second;
        baseUnit.reset(new UnifiedBaseUnit(&platform, baseUnitEnd, ButtonIdentity()));
        baseUnit->setSupportedBoxTypes({AUTHENTICATION_NULL});
        baseUnit->setCapabilities(caps(RoleType::Server));
        client.reset(new TestClient(&platform, clientEnd, ButtonIdentity()));
        client->setOfferedBoxTypes({AUTHENTICATION_NULL});
        client->setBaseModuleListener(&base, caps(RoleType::Client));
        baseUnit->start();
        client->start();
        pump();
        ModulesSetup setup;
        setup.modules = {ModuleType::Compositor, ModuleType::Pointer};
        client->protocol().getBaseModule()->setupModules(setup, 0);
        pump();
        pointer = static_cast<PointerModuleClient *>(
            client->protocol().getOptionalModule(ModuleType::Pointer, RoleType::Client));
        pointer->setEventListener(&events);
    }
    ~PointerSession()
    {
        pointer->setEventListener(nullptr);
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
    std::string start()
    {
        pointer->startPointer(StartPointerParams(), 0);
        pump();
        return events.started.back().pointerID;
    }
    Json::Value lastSent() const { return packets(clientEnd->written()).back(); }

    FakePlatform platform;
    MemoryChannel *clientEnd;
    MemoryChannel *baseUnitEnd;
    std::unique_ptr<UnifiedBaseUnit> baseUnit;
    std::unique_ptr<TestClient> client;
    RecordingBaseListener base;
    PointerEvents events;
    PointerModuleClient *pointer = nullptr;
};

PointerInfoParams described(const std::string &id, uint32_t handle, const std::string &color,
                            const std::string &mask, const std::string &xorMask)
{
    PointerInfoParams info;
    info.pointerID = id;
    info.handle = handle;
    info.containsCursorDescription = 1;
    info.sizeColorComponent = uint32_t(color.size());
    info.sizeANDComponent = uint32_t(mask.size());
    info.sizeXORComponent = uint32_t(xorMask.size());
    info.colorComponent = color.data();
    info.andComponent = mask.data();
    info.xorComponent = xorMask.data();
    return info;
}

} // namespace

class TestPointer : public QObject
{
    Q_OBJECT
private slots:
    void startTargets()
    {
        PointerSession s;
        s.pointer->startPointer(StartPointerParams{POINTER_TARGET_DISPLAY, ""}, 0);
        Json::Value expected(Json::objectValue);
        expected["targetType"] = "display";
        QCOMPARE(s.lastSent()["params"], expected);
        s.pump();
        QCOMPARE(s.baseUnit->pointerEvents().back(), std::string("start display "));
        QCOMPARE(s.events.started.back().pointerID, std::string("pointer-1"));

        const size_t written = s.clientEnd->written().size();
        QVERIFY_EXCEPTION_THROWN(
            s.pointer->startPointer(StartPointerParams{POINTER_TARGET_SHARED_SOURCE, "nope"}, 0),
            InvalidParameterError);
        QVERIFY_EXCEPTION_THROWN(
            s.pointer->startPointer(StartPointerParams{POINTER_TARGET_SHARED_SOURCE, ""}, 0),
            ParameterNotConfiguredError);
        QCOMPARE(s.clientEnd->written().size(), written);
    }

    void shapesAndMoves()
    {
        PointerSession s;
        const std::string id = s.start();
        QVERIFY_EXCEPTION_THROWN(s.pointer->setPointerCoordinates(PointerCoordinatesParams{id, 5, 5, true}),
                                 InvalidParameterError); // no described handle yet

        PointerInfoParams undescribed;
        undescribed.pointerID = id;
        undescribed.handle = 7;
        QVERIFY_EXCEPTION_THROWN(s.pointer->setPointer(undescribed), InvalidParameterError);
        QVERIFY_EXCEPTION_THROWN(s.pointer->setPointer(described(id, 7, "", "", "")), InvalidParameterError);

        const std::string color(32 * 32 * 4, '\x41'), mask(128, '\x0f'), xorMask(128, '\xf0');
        s.pointer->setPointer(described(id, 7, color, mask, xorMask));
        const Json::Value first = s.lastSent()["params"];
        QVERIFY(!first.isMember("x") && !first.isMember("y") && !first.isMember("visible"));
        QCOMPARE(first["handle"].asUInt(), 7u);
        s.pump();
        QCOMPARE(s.baseUnit->pointerEvents().back(), std::string("description 7 4096/128/128"));
        QCOMPARE(s.baseUnit->cursorBytes(), color + mask + xorMask);

        // A refused call must not count its x as sent.
        PointerInfoParams refused;
        refused.pointerID = id;
        refused.handle = 9;
        refused.x = 40;
        QVERIFY_EXCEPTION_THROWN(s.pointer->setPointer(refused), InvalidParameterError);
        s.pointer->setPointerCoordinates(PointerCoordinatesParams{id, 40, 0, true});
        QCOMPARE(s.lastSent()["params"]["x"].asInt(), 40);
        QVERIFY(!s.lastSent()["params"].isMember("y"));
        s.pointer->setPointerCoordinates(PointerCoordinatesParams{id, 40, 3, false});
        s.pump();
        QCOMPARE(s.baseUnit->pointerEvents().back(), std::string("coordinates 40,3,0"));

        PointerInfoParams hidden;
        hidden.pointerID = id;
        hidden.visible = false;
        s.pointer->setPointer(hidden);
        QCOMPARE(s.lastSent()["params"]["handle"].asUInt(), 0u);
    }

    void removalWithoutReason()
    {
        PointerSession s;
        const std::string id = s.start();
        s.clientEnd->inject(frame("{\"jsonrpc\":\"2.0\",\"method\":\"pointer.pointerRemovedNotification\","
                                  "\"params\":{\"pointerID\":\"" +
                                  id + "\"}}"));
        s.pump();
        QCOMPARE(s.events.removed.size(), size_t(1));
        QCOMPARE(s.events.removed[0].reason, std::string("Server removed this pointer operation."));
        QVERIFY_EXCEPTION_THROWN(s.pointer->setPointer(described(id, 1, "c", "", "")), InvalidParameterError);
    }

    // An error reply's code is taken whenever it is an integer, the negative JSON-RPC codes too.
    void startRefused_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("expected");
        QTest::newRow("JSON-RPC code") << "-32601" << -32601;
        QTest::newRow("module code") << "3002" << 3002;
        QTest::newRow("fraction") << "1.5" << 1000;
        QTest::newRow("text") << R"("3002")" << 1000;
    }
    void startRefused()
    {
        QFETCH(QString, code);
        QFETCH(int, expected);
        SilentPointerServer silent;
        PointerSession s;
        s.baseUnit->pointer()->setEventListener(&silent);
        s.pointer->startPointer(StartPointerParams(), 0);
        const int id = s.lastSent()["id"].asInt();
        s.pump();
        s.clientEnd->inject(frame(R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"error":{"code":)" +
                                  code.toStdString() + R"(,"message":"Method not found"}})"));
        s.pump();
        QCOMPARE(s.events.started.size(), size_t(1));
        const StartPointerReply &reply = s.events.started[0];
        QCOMPARE(int(reply.status), 1);
        QCOMPARE(int(reply.errorCode), expected);
        QCOMPARE(reply.errorMessage, std::string("Method not found"));
        QVERIFY(reply.pointerID.empty());
        if (expected != 1000)
            QVERIFY(s.platform.logContains("[PointerModule: parseErrorReply]: code = " + code.toStdString(),
                                           Platform::Debug));
    }

    // Both halves log what they received and handed on.
    void logLines()
    {
        PointerSession s;
        const std::string id = s.start();
        s.clientEnd->inject(frame(R"({"jsonrpc":"2.0","method":"pointer.pointerRemovedNotification",)"
                                  R"("params":{"pointerID":")" +
                                  id + R"("}})"));
        s.pump();
        const struct
        {
            int level;
            std::string text;
        } lines[] = {
            {Platform::Debug, "[PointerModuleClient: startPointer]: targetType = full"},
            {Platform::Debug, "[PointerModuleServer: handleRequest]: startPointer request received"},
            {Platform::Debug, "[PointerModuleServer: handleStartPointerRequest]: targetType received = full"},
            {Platform::Info, "[PointerModuleServer: handleStartPointerRequest]: startPointer notification "
                             "sent to application"},
            {Platform::Debug, "[PointerModuleClient: handleStartPointerReply]: pointerID received = " + id},
            {Platform::Debug, "[PointerModuleClient: handleStartPointerReply]: startPointer Reply Received"},
            {Platform::Debug, "[PointerModuleClient: handleNotification] : PointerNotification Received"},
            {Platform::Debug, "[PointerModuleClient: deletePointerID]: In Function"},
            {Platform::Debug, "[PointerModule: handlePointerRemovedNotification]: "
                              "handlePointerRemovedNotification event sent to application"},
        };
        for (const auto &line : lines)
            QVERIFY2(s.platform.logContains(line.text, line.level), line.text.c_str());
    }

    void serverRequests_data()
    {
        QTest::addColumn<QString>("params");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("shared source without id")
            << R"({"targetType":"sharedSourceID"})" << 1004 << "Invalid parameter received";
        QTest::newRow("numeric targetID")
            << R"({"targetType":"display","targetID":3})" << 1004
            << "Invalid parameter receivedinvalid type of targetID  :targetID-required type is string";
        QTest::newRow("no targetType") << R"({})" << 1004 << "Invalid parameter received";
    }
    void serverRequests()
    {
        QFETCH(QString, params);
        QFETCH(int, code);
        QFETCH(QString, message);
        PointerSession s;
        s.baseUnitEnd->inject(frame(R"({"jsonrpc":"2.0","id":61,"method":"pointer.startPointer","params":)" +
                                    params.toStdString() + "}"));
        s.pump();
        const Json::Value answer = packets(s.baseUnitEnd->written()).back();
        QCOMPARE(answer["id"].asInt(), 61);
        QCOMPARE(answer["error"]["code"].asInt(), code);
        QCOMPARE(answer["error"]["message"].asString(), message.toStdString());
    }

    void serverBinaryParts_data()
    {
        QTest::addColumn<QString>("sizes"); // color/and/xor as sent in the notification
        QTest::addColumn<int>("binaryLength");
        QTest::addColumn<QString>("event"); // empty: dropped
        QTest::newRow("exact") << "8/4/4" << 16 << "description 3 8/4/4";
        QTest::newRow("four bytes short") << "8/4/4" << 12 << "";
        QTest::newRow("no binary part") << "8/4/4" << 0 << "description 3 0/0/0";
        QTest::newRow("sum wraps in 32 bits") << "4294967295/1/16" << 16 << "";
    }
    void serverBinaryParts()
    {
        QFETCH(QString, sizes);
        QFETCH(int, binaryLength);
        QFETCH(QString, event);
        PointerSession s;
        const std::string id = s.start();
        const QStringList parts = sizes.split('/');
        Json::Value params(Json::objectValue);
        params["pointerID"] = id;
        params["handle"] = 3;
        params["containsCursorDescription"] = true;
        params["sizeColorComponent"] = parts[0].toUInt();
        params["sizeANDComponent"] = parts[1].toUInt();
        params["sizeXORComponent"] = parts[2].toUInt();
        JsonRpcMessage notification;
        notification.setType(JSONRPC_NOTIFICATION);
        notification.setMethod("pointer.pointerNotification");
        notification.setParams(params);
        const std::string text = notification.toString();
        const size_t before = s.baseUnit->pointerEvents().size();
        s.baseUnitEnd->inject(frame(text, std::string(size_t(binaryLength), 'b')));
        s.pump();
        if (event.isEmpty()) {
            QCOMPARE(s.baseUnit->pointerEvents().size(), before);
            return;
        }
        QCOMPARE(s.baseUnit->pointerEvents().back(), event.toStdString());
        QCOMPARE(s.baseUnit->cursorBytes().size(), size_t(binaryLength));
    }
};

QTEST_GUILESS_MAIN(TestPointer)
#include "tst_Pointer.moc"
