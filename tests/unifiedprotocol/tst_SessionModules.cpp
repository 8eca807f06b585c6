#include "BaseHarness.h"
#include "ButtonIdentity.h"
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

class QuietPlatform : public MyPlatform
{
public:
    void writeLog(int, const std::string &) override {}
};

QSslCertificate certificate(const std::string &name)
{
    return QSslCertificate(QByteArray::fromStdString(ButtonIdentity::readFile(name)));
}

Capabilities resumable(RoleType role)
{
    Capabilities caps;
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
        const QSslCertificate authority = certificate("ca.pem");
        const quint16 port = site.server.serverPort();
        TestClient client(&platform, SslSocketChannel::client(port, authority),
                          ButtonIdentity::load("device"));
        RecordingBaseListener events;
        client.setBaseModuleListener(&events, resumable(RoleType::Client));
        client.setReconnect([port, authority] { return SslSocketChannel::client(port, authority); });
        client.start();
        QTRY_VERIFY_WITH_TIMEOUT(!events.events.empty(), 15000);
        QCOMPARE(events.events.front(), std::string("caps"));

        LumicasterModuleClient product(&platform, &client.protocol(), Version(1, 1));
        ModulesSetup setup;
        setup.extensionModules.push_back(ExtensionModuleSetup{"lumicaster", Version(1, 1), &product});
        client.protocol().getBaseModule()->setupModules(setup, 0);
        QTRY_COMPARE_WITH_TIMEOUT(events.events.back(), std::string("setupReply"), 5000);
        QCOMPARE(client.protocol().getExtensionModule("lumicaster", RoleType::Client), &product);
        const std::string sessionID = client.protocol().getSessionID();
        QVERIFY(!sessionID.empty());

        QElapsedTimer clock;
        clock.start();
        static_cast<SslSocketChannel *>(client.channel().inner())->abort();
        QTRY_COMPARE_WITH_TIMEOUT(client.resumeStarts(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(site.units.size() == 2 && site.units[0]->resumes() == 1, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(client.stateName(), std::string("CONNECTED"), 5000);
        QVERIFY(clock.elapsed() < 15000);
        QCOMPARE(client.connectReplies(), 2);
        QCOMPARE(int(client.connectReplyList().back().status), 0);
        QCOMPARE(client.protocol().getSessionID(), sessionID);
        QCOMPARE(client.baseModuleEvents(), 1);
        QCOMPARE(client.protocol().getExtensionModule("lumicaster", RoleType::Client), &product);
        QCOMPARE(site.units[0]->stateName(), std::string("CONNECTED"));
        QCOMPARE(site.units[1]->stateName(), std::string("COMPLETED"));

        // The resumed session carries messages again.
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
