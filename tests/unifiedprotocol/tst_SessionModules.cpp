#include "BaseHarness.h"
#include "ButtonIdentity.h"
#include "CipherLibrary.h"
#include "CompositorModuleClient.h"
#include "FakeButtonProvider.h"
#include "LumicasterModuleClient.h"
#include "MyPlatform.h"
#include "RecordingChannel.h"
#include "SslSocketChannel.h"
#include "TestClient.h"
#include "UnifiedBaseUnit.h"

#include <QElapsedTimer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTest>

#include <memory>
#include <vector>

using namespace unifiedprotocol;

namespace {

// Keeps its log lines instead of printing them.
class QuietPlatform : public MyPlatform
{
public:
    void writeLog(int, const std::string &text) override { lines.push_back(text); }
    bool logged(const std::string &text) const
    {
        for (const std::string &line : lines) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    std::vector<std::string> lines;
};

struct Product : LumicasterClientEventListener
{
    void baseUnitNotificationEvent(BaseUnitNotificationParams params) override { received.push_back(params); }
    std::vector<BaseUnitNotificationParams> received;
};

struct Compositor : CompositorModuleClient::CompositorModuleClientEventListener
{
    void shareSourceReplyEvent(const ShareSourceReply &reply, int) override { shared.push_back(reply); }
    void unshareSourceReplyEvent(const ReplyStatus &, int) override {}
    void setupSourceReplyEvent(const SetupSourceReply &reply, int) override { setups.push_back(reply); }
    void replaceSourceReplyEvent(const ReplyStatus &, int) override {}
    void showResourceReplyEvent(const ReplyStatus &, int) override {}
    void receiverNotificationEvent(const ReceiverNotificationParams &params) override
    {
        receivers.push_back(params);
    }
    void sourcesUnsharedNotificationEvent(const SourcesUnsharedNotificationParams &) override {}
    void requestSetupSourceEvent(
        std::shared_ptr<CompositorModuleClient::IncomingCompositorRequest<RequestSetupSourceParams>>) override
    {
    }
    void requestSourceEvent(
        std::shared_ptr<CompositorModuleClient::IncomingCompositorRequest<RequestSourceParams>>) override
    {
    }
    void moduleDestroyedEvent() override {}
    std::vector<ShareSourceReply> shared;
    std::vector<SetupSourceReply> setups;
    std::vector<ReceiverNotificationParams> receivers;
};

// Attaches the compositor listener as soon as the module exists, as an application does, so the
// receiver notification that follows the set-up is taken.
struct SessionBaseListener : RecordingBaseListener
{
    void modulesCreatedEvent(std::list<CreatedModule> modules, RoleType role) override
    {
        for (const CreatedModule &created : modules) {
            if (created.type == ModuleType::Compositor)
                static_cast<CompositorModuleClient *>(created.module)->setEventListener(&compositor);
        }
        RecordingBaseListener::modulesCreatedEvent(modules, role);
    }
    Compositor compositor;
};

std::string base64Of(size_t length, char fill)
{
    const std::string bytes(length, fill);
    return QByteArray(bytes.data(), int(bytes.size())).toBase64().toStdString();
}

QSslCertificate certificate(const std::string &name)
{
    return QSslCertificate(QByteArray::fromStdString(ButtonIdentity::readFile(name)));
}

Capabilities resumable(RoleType role)
{
    Capabilities caps;
    caps.optionalModules.push_back(ModuleCapability{ModuleType::Compositor, {role}});
    caps.extensionModules.push_back(
        ExtensionModuleCapability{"lumicaster", {role}, {Version(1, 0), Version(1, 1)}});
    caps.canResumeSession = true;
    return caps;
}

// The test Base Unit on loopback TLS: every accepted connection gets a Base Unit end of its own,
// and a resume request looks for the suspended session among them.
struct BaseUnitSite
{
    BaseUnitSite()
        : server(certificate("baseunit.pem"),
                 QSslKey(QByteArray::fromStdString(ButtonIdentity::readFile("baseunit.key")), QSsl::Ec))
    {
        QObject::connect(&server, &SslChannelServer::channelAccepted, [this](SslSocketChannel *channel) {
            units.emplace_back(new UnifiedBaseUnit(&platform, channel, ButtonIdentity::load("baseunit")));
            UnifiedBaseUnit &unit = *units.back();
            unit.setCapabilities(resumable(RoleType::Server));
            ReceiverNotificationParams receiver;
            receiver.sourceTypes = {SOURCE_AUDIO_VIDEO};
            receiver.layoutOptions = {LAYOUT_AUTO};
            receiver.encryptionTypes.push_back(EncryptionInfo{ENCRYPTION_NULL, "", ""});
            receiver.encryptionTypes.push_back(
                EncryptionInfo{ENCRYPTION_SALSA20, encryptionKey, authenticationKey});
            unit.setReceiverParams(receiver);
            Json::Value product(Json::objectValue);
            product["baseUnitVersion"] = "5.2.1";
            product["clientGEN2Version"] = "4.0";
            product["clientGEN3Version"] = "4.1";
            product["roomName"] = "Harbour";
            unit.setProductNotification(product);
            unit.setSessionFinder([this](const std::string &sessionID) -> UnifiedBaseUnit * {
                for (const auto &candidate : units) {
                    if (candidate->protocol().getSessionID() == sessionID &&
                        candidate->stateName() == "RESUME_SESSION")
                        return candidate.get();
                }
                return nullptr;
            });
            unit.start();
        });
        server.listenOnLoopback();
    }
    ~BaseUnitSite() { units.clear(); }

    QuietPlatform platform;
    SslChannelServer server;
    std::vector<std::unique_ptr<UnifiedBaseUnit>> units;
    const std::string encryptionKey = base64Of(32, '\x11');
    const std::string authenticationKey = base64Of(16, '\x22');
};

} // namespace

class TestSessionModules : public QObject
{
    Q_OBJECT
private slots:
    // The client agrees on the product module, loses its TCP connection and resumes the session
    // on a new one, authenticated again, with the same session id and its modules kept.
    void resumeAfterLostConnection()
    {
        BaseUnitSite site;
        QuietPlatform platform;
        SessionBaseListener events; // outlives the client, whose modules report to it
        const QSslCertificate authority = certificate("ca.pem");
        const quint16 port = site.server.serverPort();
        TestClient client(&platform, SslSocketChannel::client(port, authority),
                          ButtonIdentity::load("device"));
        client.setBaseModuleListener(&events, resumable(RoleType::Client));
        client.setReconnect([port, authority] { return SslSocketChannel::client(port, authority); });
        client.start();
        QTRY_VERIFY_WITH_TIMEOUT(!events.events.empty(), 15000);
        QCOMPARE(events.events.front(), std::string("caps"));
        QVERIFY(events.caps.canResumeSession);

        // Compositor and the product module 1.1.
        LumicasterModuleClient product(&platform, &client.protocol(), Version(1, 1));
        Product productEvents;
        product.setEventListener(&productEvents);
        ModulesSetup setup;
        setup.modules.insert(ModuleType::Compositor);
        setup.extensionModules.push_back(ExtensionModuleSetup{"lumicaster", Version(1, 1), &product});
        client.protocol().getBaseModule()->setupModules(setup, 0);
        QTRY_COMPARE_WITH_TIMEOUT(events.events.back(), std::string("setupReply"), 5000);
        QCOMPARE(events.created.size(), size_t(1));
        auto *compositor = static_cast<CompositorModuleClient *>(events.created.front().module);
        Compositor &compositorEvents = events.compositor;
        QTRY_COMPARE_WITH_TIMEOUT(compositorEvents.receivers.size(), size_t(1), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(productEvents.received.size(), size_t(1), 5000);
        QCOMPARE(productEvents.received[0].baseUnitVersion, std::string("5.2.1"));
        QCOMPARE(productEvents.received[0].clientVersion, std::string("4.0"));
        QCOMPARE(productEvents.received[0].roomName, std::string("Harbour"));

        // The receiver's keys for the data plane.
        const ReceiverNotificationParams &receiver = compositor->getReceiverParams();
        QCOMPARE(receiver.encryptionTypes.size(), size_t(2));
        const EncryptionInfo &salsa = receiver.encryptionTypes.back();
        QCOMPARE(salsa.type, int32_t(ENCRYPTION_SALSA20));
        QCOMPARE(Base64Decode(salsa.encryptionKey.c_str()).size(), size_t(32));
        QCOMPARE(Base64Decode(salsa.authenticationKey.c_str()).size(), size_t(16));

        SenderSourceParams screen;
        screen.id = "screen";
        screen.type = SOURCE_AUDIO_VIDEO;
        compositor->setSources({screen});
        compositor->shareSource(ShareSourceParams{"screen", LAYOUT_AUTO}, 0);
        QTRY_COMPARE_WITH_TIMEOUT(compositorEvents.shared.size(), size_t(1), 5000);
        SetupSourceParams stream;
        stream.sharedSourceID = compositorEvents.shared[0].sharedSourceID;
        stream.width = 1920;
        stream.height = 1080;
        stream.encryptionType = ENCRYPTION_SALSA20;
        compositor->setupSource(stream, 0);
        QTRY_COMPARE_WITH_TIMEOUT(compositorEvents.setups.size(), size_t(1), 5000);
        QCOMPARE(compositorEvents.setups[0].width, 1920);
        QCOMPARE(compositorEvents.setups[0].height, 1080);
        for (const QuietPlatform *end : {&platform, &site.platform}) {
            QVERIFY(!end->logged(site.encryptionKey));
            QVERIFY(!end->logged(site.authenticationKey));
        }
        const std::string sessionID = client.protocol().getSessionID();
        QVERIFY(!sessionID.empty());

        // The connection dies; the session goes on over a new one.
        QElapsedTimer clock;
        clock.start();
        static_cast<SslSocketChannel *>(client.channel().inner())->abort();
        QTRY_COMPARE_WITH_TIMEOUT(client.resumeStarts(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(site.units.size() == 2 && site.units[0]->resumes() == 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(client.stateName(), std::string("CONNECTED"), 20000);
        QCOMPARE(client.connectReplies(), 2);
        QCOMPARE(int(client.connectReplyList().back().status), 0);
        QCOMPARE(client.protocol().getSessionID(), sessionID);
        QCOMPARE(client.baseModuleEvents(), 1);
        QCOMPARE(client.protocol().getOptionalModule(ModuleType::Compositor, RoleType::Client),
                 static_cast<Module *>(compositor));
        QCOMPARE(client.protocol().getExtensionModule("lumicaster", RoleType::Client), &product);
        QCOMPARE(site.units[0]->stateName(), std::string("CONNECTED"));
        QCOMPARE(site.units[1]->stateName(), std::string("COMPLETED"));

        // The resumed session carries messages again.
        compositor->setupSource(stream, 0);
        QTRY_COMPARE_WITH_TIMEOUT(compositorEvents.setups.size(), size_t(2), 5000);
        client.protocol().disconnect();
        QTRY_COMPARE_WITH_TIMEOUT(site.units[0]->disconnectEvents(), 1, 5000);
        client.protocol().removeExtensionModule("lumicaster", RoleType::Client);
    }

    // The session id alone resumes nothing: another device, though it authenticates, is refused.
    void resumeUnderAnotherDeviceIsRefused()
    {
        BaseUnitSite site;
        QuietPlatform platform;
        const QSslCertificate authority = certificate("ca.pem");
        const quint16 port = site.server.serverPort();
        TestClient owner(&platform, SslSocketChannel::client(port, authority),
                         ButtonIdentity::load("device"));
        RecordingBaseListener ownerEvents;
        owner.setBaseModuleListener(&ownerEvents, resumable(RoleType::Client));
        owner.start();
        QTRY_VERIFY_WITH_TIMEOUT(!ownerEvents.events.empty(), 15000);
        const std::string sessionID = owner.protocol().getSessionID();
        static_cast<SslSocketChannel *>(owner.channel().inner())->abort();
        QTRY_VERIFY_WITH_TIMEOUT(site.units[0]->stateName() == "RESUME_SESSION", 5000);

        TestClient intruder(&platform, SslSocketChannel::client(port, authority),
                            ButtonIdentity::load("other_device"));
        intruder.protocol().setSessionID(sessionID);
        intruder.start();
        QTRY_COMPARE_WITH_TIMEOUT(intruder.connectReplies(), 1, 15000);
        QCOMPARE(int(intruder.connectReplyList()[0].status), 1);
        QCOMPARE(int(intruder.connectReplyList()[0].errorCode), 1004);
        QCOMPARE(site.units[1]->refusedResumes(), 1);
        QCOMPARE(site.units[0]->resumes(), 0);
        QCOMPARE(site.units[0]->stateName(), std::string("RESUME_SESSION"));
    }
};

QTEST_GUILESS_MAIN(TestSessionModules)
#include "tst_SessionModules.moc"
