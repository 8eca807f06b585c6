#include "BaseHarness.h"
#include "ButtonIdentity.h"
#include "Exception.h"
#include "MemoryChannel.h"
#include "TestClient.h"
#include "UnifiedBaseUnit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

using namespace unifiedprotocol;

namespace {

Capabilities customCapabilities(RoleType role, std::set<Version> versions = {Version(1, 0)})
{
    Capabilities caps;
    caps.extensionModules.push_back(ExtensionModuleCapability{"custom", {role}, versions});
    caps.canResumeSession = true;
    return caps;
}

std::string caps(const std::string &modules, const std::string &flags = R"("canResumeSession":true)")
{
    return R"({"jsonrpc":"2.0","method":"base.capsNotification","params":{"modules":)" + modules + "," +
           flags + "}}";
}

} // namespace

class TestNegotiation : public QObject
{
    Q_OBJECT
private slots:
    // The client and the test Base Unit agree on an extension over the in-memory pair.
    void setupBetweenClientAndBaseUnit()
    {
        FakePlatform platform;
        auto pair = MemoryChannel::createPair();
        MemoryChannel *clientEnd = pair.first;
        MemoryChannel *baseUnitEnd = pair.second;
        UnifiedBaseUnit baseUnit(&platform, baseUnitEnd, ButtonIdentity());
        baseUnit.setSupportedBoxTypes({AUTHENTICATION_NULL});
        baseUnit.setCapabilities(customCapabilities(RoleType::Server));
        TestClient client(&platform, clientEnd, ButtonIdentity());
        client.setOfferedBoxTypes({AUTHENTICATION_NULL});
        RecordingBaseListener events;
        client.setBaseModuleListener(&events, customCapabilities(RoleType::Client));
        baseUnit.start();
        client.start();
        const auto pump = [&] {
            for (int i = 0; i < 20 && clientEnd->isOpen(); ++i) {
                deliverAll(clientEnd, baseUnitEnd);
                platform.advance(1);
            }
        };
        pump();
        QCOMPARE(client.stateName(), std::string("CONNECTED"));
        QCOMPARE(events.events, std::vector<std::string>{"caps"});
        QCOMPARE(events.caps.extensionModules.size(), size_t(1));

        RecordingModule custom(&platform, &client.protocol());
        ModulesSetup setup;
        setup.extensionModules.push_back(ExtensionModuleSetup{"custom", Version(1, 0), &custom});
        client.protocol().getBaseModule()->setupModules(setup, 3);
        pump();
        QCOMPARE(baseUnit.baseEvents(), (std::vector<std::string>{"caps", "setupRequest", "created"}));
        QCOMPARE(events.events, (std::vector<std::string>{"caps", "created", "setupReply"}));
        QCOMPARE(int(events.statuses.back().status), 0);
        QCOMPARE(client.protocol().getExtensionModule("custom", RoleType::Client), &custom);

        // Both ends allow resuming, so a lost channel suspends the session.
        QVERIFY(client.protocol().canResumeSession());
        QVERIFY(baseUnit.protocol().canResumeSession());
        client.protocol().removeExtensionModule("custom", RoleType::Client);
    }

    void capsWithoutModulesCarryOnlyTheFlags()
    {
        BaseHarness h;
        h.base->setCapability(Capabilities());
        Json::Value expected(Json::objectValue);
        expected["canResumeSession"] = false;
        expected["canShowMessages"] = false;
        QCOMPARE(h.last()["params"], expected);

        Capabilities roleless;
        roleless.optionalModules.push_back(ModuleCapability{ModuleType::Compositor, {}});
        const size_t sent = h.engine.channel.sent.size();
        QVERIFY_EXCEPTION_THROWN(h.base->setCapability(roleless), ParameterNotConfiguredError);
        QCOMPARE(h.engine.channel.sent.size(), sent);
        QVERIFY(h.base->getLocalCapabilities().optionalModules.empty());
    }

    // kept: the names of the extension capabilities that survive, or of the optional ones.
    void peerCapabilityEntries_data()
    {
        QTest::addColumn<QString>("modules");
        QTest::addColumn<QStringList>("extensions");
        QTest::addColumn<int>("optional");
        QTest::newRow("versions null is a bad extension")
            << R"([{"name":"compositor","supportedRoleTypes":["server"],"versions":null}])" << QStringList()
            << 0;
        QTest::newRow("optional compositor")
            << R"([{"name":"compositor","supportedRoleTypes":["server"]}])" << QStringList() << 1;
        QTest::newRow("version without minor")
            << R"([{"name":"a","supportedRoleTypes":["server"],"versions":["1"]},)"
               R"({"name":"b","supportedRoleTypes":["server"],"versions":["1.1"]}])"
            << QStringList{"b"} << 0;
        QTest::newRow("version not a number")
            << R"([{"name":"a","supportedRoleTypes":["server"],"versions":["x.1"]}])" << QStringList() << 0;
        QTest::newRow("numeric role")
            << R"([{"name":"pointer","supportedRoleTypes":[1]}])" << QStringList() << 0;
        QTest::newRow("entry not an object")
            << R"([7,{"name":"pointer","supportedRoleTypes":["server"]}])" << QStringList() << 1;
    }
    void peerCapabilityEntries()
    {
        QFETCH(QString, modules);
        QFETCH(QStringList, extensions);
        QFETCH(int, optional);
        BaseHarness h;
        h.receive(caps(modules.toStdString()));
        QCOMPARE(h.events.events, std::vector<std::string>{"caps"});
        QStringList names;
        for (const ExtensionModuleCapability &capability : h.events.caps.extensionModules)
            names << QString::fromStdString(capability.name);
        QCOMPARE(names, extensions);
        QCOMPARE(int(h.events.caps.optionalModules.size()), optional);
        QVERIFY(h.events.caps.canResumeSession);
    }

    void noResumeFlagMeansNoResume()
    {
        BaseHarness h;
        Capabilities local;
        local.canResumeSession = true;
        h.base->setCapability(local);
        h.receive(R"({"jsonrpc":"2.0","method":"base.capsNotification","params":{"canShowMessages":true}})");
        QVERIFY(!h.engine.protocol.canResumeSession());
        h.engine.channel.lose();
        QCOMPARE(h.engine.state(), std::string("COMPLETED"));
    }

    void bothAllowResume()
    {
        BaseHarness h;
        Capabilities local;
        local.canResumeSession = true;
        h.base->setCapability(local);
        h.receive(caps("[]"));
        h.engine.channel.lose();
        QCOMPARE(h.engine.state(), std::string("RESUME_SESSION"));
        h.engine.platform.advance(15000);
        QCOMPARE(h.engine.state(), std::string("COMPLETED"));
    }

    void refusedSetupsSendNothing_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QString>("value");
        QTest::newRow("compositor client only at the peer")
            << R"([{"name":"compositor","supportedRoleTypes":["client"]}])"
            << "supportedRoleTypes"
            << "Invalid Role at remote end";
        QTest::newRow("extension version the peer lacks")
            << R"([{"name":"custom","supportedRoleTypes":["server"],"versions":["1.1"]}])"
            << "version"
            << "Invalid version";
        QTest::newRow("extension unknown at the peer") << "[]"
                                                       << "custom"
                                                       << "module not supported at remote end";
    }
    void refusedSetupsSendNothing()
    {
        QFETCH(QString, peer);
        QFETCH(QString, parameter);
        QFETCH(QString, value);
        BaseHarness h;
        Capabilities local = customCapabilities(RoleType::Client);
        local.optionalModules.push_back(ModuleCapability{ModuleType::Compositor, {RoleType::Client}});
        h.base->setCapability(local);
        h.receive(caps(peer.toStdString()));
        RecordingModule custom(&h.engine.platform, &h.engine.protocol);
        ModulesSetup setup;
        if (parameter == "supportedRoleTypes")
            setup.modules.insert(ModuleType::Compositor);
        else
            setup.extensionModules.push_back(ExtensionModuleSetup{"custom", Version(1, 0), &custom});
        const size_t sent = h.engine.channel.sent.size();
        try {
            h.base->setupModules(setup, 0);
            QFAIL("set-up accepted");
        } catch (const InvalidParameterError &e) {
            QCOMPARE(e.getParameter(), parameter.toStdString());
            QCOMPARE(e.getValue(), value.toStdString());
        }
        QCOMPARE(h.engine.channel.sent.size(), sent);
    }

    void notOkCreatesNothing()
    {
        BaseHarness h;
        h.base->setCapability(customCapabilities(RoleType::Client));
        h.receive(caps(R"([{"name":"custom","supportedRoleTypes":["server"],"versions":["1.0"]}])"));
        RecordingModule custom(&h.engine.platform, &h.engine.protocol);
        ModulesSetup setup;
        setup.extensionModules.push_back(ExtensionModuleSetup{"custom", Version(1, 0), &custom});
        h.base->setupModules(setup, 0);
        QCOMPARE(h.last()["params"][0]["version"].asString(), std::string("1.0"));
        h.receive(R"({"jsonrpc":"2.0","id":)" + std::to_string(h.last()["id"].asInt()) +
                  R"(,"result":"NotOk"})");
        QCOMPARE(h.events.events, (std::vector<std::string>{"caps", "setupReply"}));
        QCOMPARE(int(h.events.statuses[0].status), 1);
        QCOMPARE(h.events.statuses[0].errorMessage, std::string("NotOk"));
        QVERIFY(!h.engine.protocol.getExtensionModule("custom", RoleType::Client));
    }

    void setupRequestsFromThePeer_data()
    {
        QTest::addColumn<QString>("params");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("optional and extension")
            << R"([{"name":"pointer"},{"name":"custom","version":"1.0"}])" << true;
        QTest::newRow("version without minor") << R"([{"name":"custom","version":"1"}])" << false;
        QTest::newRow("version not a number") << R"([{"name":"custom","version":"x.1"}])" << false;
        QTest::newRow("numeric name") << R"([{"name":3}])" << false;
        QTest::newRow("not an array") << R"({"name":"pointer"})" << false;
    }
    void setupRequestsFromThePeer()
    {
        QFETCH(QString, params);
        QFETCH(bool, accepted);
        BaseHarness h;
        const size_t sent = h.engine.channel.sent.size();
        h.receive(R"({"jsonrpc":"2.0","id":31,"method":"base.setupModules","params":)" +
                  params.toStdString() + "}");
        QCOMPARE(h.events.setupRequests.size(), size_t(accepted ? 1 : 0));
        if (accepted) {
            QCOMPARE(h.engine.channel.sent.size(), sent);
            QCOMPARE(h.events.setupRequests[0]->getSetup().modules,
                     std::set<ModuleType>{ModuleType::Pointer});
            return;
        }
        QCOMPARE(h.last()["error"]["code"].asInt(), 1004);
        QCOMPARE(h.last()["id"].asInt(), 31);
    }

    void closedModules()
    {
        BaseHarness h;
        RecordingModule custom(&h.engine.platform, &h.engine.protocol);
        h.engine.protocol.setExtensionModule("custom", &custom, RoleType::Client);
        h.receive(R"({"jsonrpc":"2.0","method":"base.closedModulesNotification","params":[)"
                  R"({"name":"base","roles":["client"]},{"name":"custom","roles":["client"]}]})");
        QCOMPARE(h.events.events, std::vector<std::string>{"closed"});
        QVERIFY(!h.engine.protocol.getExtensionModule("custom", RoleType::Client));
        QCOMPARE(h.last()["method"].asString(), std::string("base.closedModulesNotification"));
        QCOMPARE(h.last()["params"].size(), 1u);
        QCOMPARE(h.last()["params"][0]["name"].asString(), std::string("custom"));

        // Closing what does not exist is reported as failed and not echoed.
        const size_t sent = h.engine.channel.sent.size();
        h.receive(R"({"jsonrpc":"2.0","method":"base.closedModulesNotification","params":[)"
                  R"({"name":"pointer","roles":["client"]}]})");
        QCOMPARE(h.events.events.back(), std::string("closedFailed"));
        QCOMPARE(h.engine.channel.sent.size(), sent);
    }
};

QTEST_GUILESS_MAIN(TestNegotiation)
#include "tst_Negotiation.moc"
