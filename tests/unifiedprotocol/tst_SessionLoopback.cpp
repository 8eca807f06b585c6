#include "ButtonIdentity.h"
#include "FakeButtonProvider.h"
#include "MyPlatform.h"
#include "RecordingChannel.h"
#include "SslSocketChannel.h"
#include "TestClient.h"
#include "UnifiedBaseUnit.h"

#include <QSslCertificate>
#include <QSslKey>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace unifiedprotocol;

namespace {

class QuietPlatform : public MyPlatform
{
public:
    void writeLog(int, const std::string &) override {}
};

bool reported(const std::vector<int> &codes, int code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// A client engine and the test Base Unit on loopback TLS, each with its own platform; the TLS
// client trusts the test authority and the Base Unit serves its certificate.
struct LoopbackSession
{
    explicit LoopbackSession(const ButtonIdentity &device)
        : server(certificate("baseunit.pem"),
                 QSslKey(QByteArray::fromStdString(ButtonIdentity::readFile("baseunit.key")), QSsl::Ec))
    {
        QObject::connect(&server, &SslChannelServer::channelAccepted, [this](SslSocketChannel *channel) {
            baseUnit.reset(new UnifiedBaseUnit(&baseUnitPlatform, channel, ButtonIdentity::load("baseunit")));
            baseUnit->start();
        });
        server.listenOnLoopback();
        client.reset(new TestClient(
            &clientPlatform, SslSocketChannel::client(server.serverPort(), certificate("ca.pem")), device));
    }
    ~LoopbackSession()
    {
        client.reset();
        baseUnit.reset();
    }
    static QSslCertificate certificate(const std::string &name)
    {
        return QSslCertificate(QByteArray::fromStdString(ButtonIdentity::readFile(name)));
    }
    bool clientReported(int code) const
    {
        return reported(client->authenticator().failureCodes(), code) ||
               reported(client->authenticator().failuresSent(), code);
    }

    QuietPlatform clientPlatform;
    QuietPlatform baseUnitPlatform;
    SslChannelServer server;
    std::unique_ptr<UnifiedBaseUnit> baseUnit;
    std::unique_ptr<TestClient> client;
};

} // namespace

class TestSessionLoopback : public QObject
{
    Q_OBJECT
private slots:
    void authenticateConnectKeepAliveDisconnect()
    {
        LoopbackSession s(ButtonIdentity::load("device"));
        s.client->start();
        QTRY_VERIFY_WITH_TIMEOUT(s.baseUnit && s.baseUnit->stateName() == "CONNECTED", 15000);
        QTRY_COMPARE_WITH_TIMEOUT(s.client->stateName(), std::string("CONNECTED"), 5000);
        QCOMPARE(s.baseUnit->chosenBoxType(), AUTHENTICATION_DCA);
        QCOMPARE(s.client->connectReplies(), 1);
        QCOMPARE(int(s.client->connectReplyList()[0].status), 0);
        QVERIFY(!s.client->connectReplyList()[0].sessionID.empty());

        // The session lives on keep-alives alone.
        QTest::qWait(7000);
        QCOMPARE(s.client->stateName(), std::string("CONNECTED"));
        QCOMPARE(s.baseUnit->stateName(), std::string("CONNECTED"));

        s.client->protocol().disconnect();
        QTRY_COMPARE_WITH_TIMEOUT(s.baseUnit->disconnectEvents(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(s.client->disconnectEvents(), 1, 5000);
        QCOMPARE(s.client->stateName(), std::string("DISCONNECTED"));
        QCOMPARE(s.baseUnit->stateName(), std::string("DISCONNECTED"));
    }

    void authenticationFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("foreign authority") << "foreign ca";
        QTest::newRow("wrong pairing key") << "pairing";
        QTest::newRow("tampered recorded byte") << "record";
    }
    void authenticationFailures()
    {
        QFETCH(QString, fault);
        const ButtonIdentity device = fault == "foreign ca" ? ButtonIdentity::load("device", "foreign_ca")
                                      : fault == "pairing"
                                          ? ButtonIdentity::load("device", "ca", "other_pairing.key")
                                          : ButtonIdentity::load("device");
        LoopbackSession s(device);
        if (fault == "record")
            s.client->provider().tamperRecord(false, 40);
        s.client->start();
        QTRY_VERIFY_WITH_TIMEOUT(s.clientReported(5003), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(s.baseUnit && reported(s.baseUnit->failureCodes(), 5003), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(s.client->channelClosedEvents(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(s.baseUnit->channelClosedEvents(), 1, 5000);
        QVERIFY(!s.baseUnit->authenticated());
        QCOMPARE(s.client->connectReplies(), 0);
    }

    void silentBaseUnitIsCut()
    {
        LoopbackSession s(ButtonIdentity::load("device"));
        s.client->start();
        QTRY_COMPARE_WITH_TIMEOUT(s.client->stateName(), std::string("CONNECTED"), 15000);
        s.baseUnit->channel().setMuted(true);
        QTRY_COMPARE_WITH_TIMEOUT(s.client->channelClosedEvents(), 1, 30000);
        const auto silence = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - s.client->channel().lastReadAt())
                                 .count();
        QVERIFY2(silence > 5000, std::to_string(silence).c_str());
        QCOMPARE(s.client->stateName(), std::string("COMPLETED"));
    }
};

QTEST_GUILESS_MAIN(TestSessionLoopback)
#include "tst_SessionLoopback.moc"
