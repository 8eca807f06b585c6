#include "ButtonIdentity.h"
#include "CipherLibrary.h"
#include "DeviceCertificateAuthenticationBox.h"
#include "FakeButtonProvider.h"
#include "FakePlatform.h"
#include "MemoryChannel.h"
#include "NullAuthenticationBox.h"
#include "RecordingChannel.h"
#include "TempDir.h"
#include "TestClient.h"
#include "UnifiedBaseUnit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <json/reader.h>

#include <functional>
#include <iostream>
#include <sstream>

using namespace unifiedprotocol;

namespace {

// Records what a box reports.
struct BoxReports : AuthenticationBoxEventListener
{
    void sendAuthenticationVerRequest(std::string text) override { log("verReq", text); }
    void sendAuthenticationPerRequest(AuthenticationMessage message) override
    {
        log("perReq", message.empty() ? "" : "map");
    }
    void sendAuthenticationNegResponse(AuthenticationMessage message) override
    {
        log("negResp", message.empty() ? "" : message["serverChallenge"] + "/" + message["messageAuth"]);
    }
    void sendAuthenticationPerResponse(AuthenticationMessage message) override
    {
        log("perResp", message.empty() ? "" : "map");
    }
    void sendAuthenticationVerResponse(std::string text) override { log("verResp", text); }
    void verifyServerChallengeSlot(bool ok) override { log("challenge", ok ? "1" : "0"); }
    void verifyServerResponseSlot(bool ok) override { log("serverResponse", ok ? "1" : "0"); }
    void verifyServerDoneSlot(bool ok) override { log("serverDone", ok ? "1" : "0"); }
    void verifyClientResponseSlot(bool ok) override { log("clientResponse", ok ? "1" : "0"); }
    void verifyClientDoneSlot(bool ok) override { log("clientDone", ok ? "1" : "0"); }
    void log(const char *slot, const std::string &value) { text += std::string(slot) + "=" + value + ";"; }
    std::string text;
};

// Standard output written while the object lives.
class StdoutCapture
{
public:
    StdoutCapture() : mOld(std::cout.rdbuf(mBuffer.rdbuf())) {}
    ~StdoutCapture() { std::cout.rdbuf(mOld); }
    std::string text() const { return mBuffer.str(); }

private:
    std::ostringstream mBuffer;
    std::streambuf *mOld;
};

// A client and the test Base Unit over an in-memory channel pair.
struct MemorySession
{
    MemorySession(const ButtonIdentity &clientIdentity, const ButtonIdentity &baseUnitIdentity)
    {
        auto pair = MemoryChannel::createPair();
        clientEnd = pair.first;
        baseUnitEnd = pair.second;
        baseUnit.reset(new UnifiedBaseUnit(&platform, baseUnitEnd, baseUnitIdentity));
        client.reset(new TestClient(&platform, clientEnd, clientIdentity));
    }
    void start()
    {
        baseUnit->start();
        client->start();
    }
    bool pumpUntil(const std::function<bool()> &done, int ms = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms) {
            if (clientEnd->isOpen())
                deliverAll(clientEnd, baseUnitEnd);
            platform.advance(1);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return done();
    }
    bool settled() { return !clientEnd->isOpen() || client->stateName() == "CONNECTED"; }

    FakePlatform platform;
    MemoryChannel *clientEnd;
    MemoryChannel *baseUnitEnd;
    std::unique_ptr<UnifiedBaseUnit> baseUnit;
    std::unique_ptr<TestClient> client;
};

// The JSON texts of the packets in a byte record.
std::vector<Json::Value> packets(const std::string &bytes)
{
    std::vector<Json::Value> out;
    size_t at = 0;
    while (at + 16 <= bytes.size()) {
        auto u32 = [&](size_t o) {
            return (uint32_t(uint8_t(bytes[o])) << 24) | (uint32_t(uint8_t(bytes[o + 1])) << 16) |
                   (uint32_t(uint8_t(bytes[o + 2])) << 8) | uint32_t(uint8_t(bytes[o + 3]));
        };
        const uint32_t text = u32(at + 2), binary = u32(at + 6);
        Json::Value root;
        std::string errors;
        std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
        const char *begin = bytes.data() + at + 16;
        reader->parse(begin, begin + text, &root, &errors);
        out.push_back(root);
        at += 16 + text + binary;
    }
    return out;
}

// The record up to and including the n-th packet.
std::string prefix(const std::string &bytes, size_t count)
{
    size_t at = 0;
    for (size_t i = 0; i < count && at + 16 <= bytes.size(); ++i) {
        const auto u32 = [&](size_t o) {
            return (uint32_t(uint8_t(bytes[o])) << 24) | (uint32_t(uint8_t(bytes[o + 1])) << 16) |
                   (uint32_t(uint8_t(bytes[o + 2])) << 8) | uint32_t(uint8_t(bytes[o + 3]));
        };
        at += 16 + u32(at + 2) + u32(at + 6);
    }
    return bytes.substr(0, at);
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(120000);
    return QString::fromUtf8(process.readAll()).trimmed();
}

QByteArray raw(const std::string &bytes)
{
    return QByteArray(bytes.data(), int(bytes.size()));
}

} // namespace

class TestBoxes : public QObject
{
    Q_OBJECT
private slots:
    // Events run from state 0 in order; "reports" is what reached the listener, "stdout" the names
    // written (a state entered by an internal event writes nothing).
    void nullBox_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("reports");
        QTest::addColumn<QString>("stdout");
        QTest::newRow("negotiation reply, empty") << QStringList{"recvNegResp:"} << 2 << "challenge=1;"
                                                  << "NullAuthenticationBox::STATE_authNeqResRec\n";
        QTest::newRow("negotiation reply OK") << QStringList{"recvNegResp:OK"} << 2 << "challenge=0;"
                                              << "NullAuthenticationBox::STATE_authNeqResRec\n";
        QTest::newRow("verify request in 2")
            << QStringList{"recvNegResp:", "sendVerReq"} << 3 << "challenge=1;verReq=OK;"
            << "NullAuthenticationBox::STATE_authNeqResRec\n"
               "NullAuthenticationBox::STATE_authVerReqSend\n";
        QTest::newRow("verify request in 0") << QStringList{"sendVerReq"} << 8 << "verReq=;"
                                             << "NullAuthenticationBox::STATE_fail\n";
        QTest::newRow("verify reply, then again")
            << QStringList{"recvNegResp:", "sendVerReq", "recvVerResp:", "recvVerResp:"} << 8
            << "challenge=1;verReq=OK;serverDone=1;serverDone=0;"
            << "NullAuthenticationBox::STATE_authNeqResRec\nNullAuthenticationBox::STATE_authVerReqSend\n"
               "NullAuthenticationBox::STATE_authVerResRec\nNullAuthenticationBox::STATE_fail\n";
        QTest::newRow("verify reply with text") << QStringList{"recvNegResp:", "sendVerReq", "recvVerResp:OK"}
                                                << 8 << "challenge=1;verReq=OK;serverDone=0;"
                                                << "NullAuthenticationBox::STATE_authNeqResRec\n"
                                                   "NullAuthenticationBox::STATE_authVerReqSend\n"
                                                   "NullAuthenticationBox::STATE_authVerResRec\n";
        QTest::newRow("fail state leads to 0")
            << QStringList{"sendVerReq", "sendVerReq"} << 0 << "verReq=;verReq=;"
            << "NullAuthenticationBox::STATE_fail\n"
               "NullAuthenticationBox::STATE_notAuth\n";
        QTest::newRow("perform events do nothing") << QStringList{"sendPerReq", "recvPerResp"} << 0 << ""
                                                   << "";
        QTest::newRow("server run") << QStringList{"recvNegReq", "recvVerReq:", "sendVerResp"} << 7
                                    << "negResp=OK/OK;clientDone=1;verResp=OK;"
                                    << "NullAuthenticationBox::STATE_authNeqResSend\n"
                                       "NullAuthenticationBox::STATE_authVerReqRec\n"
                                       "NullAuthenticationBox::STATE_authVerResSend\n";
        QTest::newRow("server verify with text")
            << QStringList{"recvNegReq", "recvVerReq:x"} << 8 << "negResp=OK/OK;clientDone=0;"
            << "NullAuthenticationBox::STATE_authNeqResSend\n"
               "NullAuthenticationBox::STATE_authVerReqRec\n";
    }
    void nullBox()
    {
        QFETCH(QStringList, events);
        QFETCH(int, state);
        QFETCH(QString, reports);
        QFETCH(QString, stdout);
        NullAuthenticationBox box;
        BoxReports listener;
        box.setEventListener(&listener);
        StdoutCapture capture;
        for (const QString &event : events) {
            const std::string argument = event.section(':', 1).toStdString();
            const QString name = event.section(':', 0, 0);
            if (name == "recvNegResp")
                box.receiveNegotiationResponse(argument, std::string());
            else if (name == "sendVerReq")
                box.sendVerifyRequest();
            else if (name == "recvVerResp")
                box.receiveVerifyResponse(argument);
            else if (name == "sendPerReq")
                box.sendPerformRequest();
            else if (name == "recvPerResp")
                box.receivePerformResponse("", "", "");
            else if (name == "recvNegReq")
                box.receiveNegotiationRequest();
            else if (name == "recvVerReq")
                box.receiveVerifyRequest(argument);
            else if (name == "sendVerResp")
                box.sendVerifyResponse();
        }
        QCOMPARE(int(box.getCurrentState()), state);
        QCOMPARE(listener.text, reports.toStdString());
        QCOMPARE(capture.text(), stdout.toStdString());
    }

    // The whole exchange between the client box and the Base Unit's box, then every value checked
    // by tools we did not write.
    void deviceCertificateSuccess()
    {
        MemorySession s(ButtonIdentity::load("device"), ButtonIdentity::load("baseunit"));
        s.start();
        QVERIFY(s.pumpUntil([&] { return s.settled(); }));
        QCOMPARE(s.client->stateName(), std::string("CONNECTED"));
        QVERIFY(s.baseUnit->authenticated());
        QCOMPARE(s.client->authenticator().reports(),
                 (std::vector<std::string>{"verifyServerChallengeSlot:1", "verifyServerResponseSlot:1",
                                           "verifyServerDoneSlot:1"}));
        QCOMPARE(int(s.client->authenticator().box()->getCurrentState()), 11);

        const std::vector<Json::Value> sent = packets(s.clientEnd->written());
        const std::vector<Json::Value> received = packets(s.baseUnitEnd->written());
        const Json::Value negotiation = received[0]["result"];
        const Json::Value perform = sent[1]["params"];
        const Json::Value performReply = received[1]["result"];
        const std::string clientAuthVerify = sent[2]["params"]["clientAuthVerify"].asString();
        const std::string serverAuthVerify = received[2]["result"]["serverAuthVerify"].asString();
        QCOMPARE(raw(Base64Decode(perform["clientCertificate"].asString().c_str())),
                 raw(ButtonIdentity::readFile("device.pem")));

        TempDir dir;
        const std::string pki = ButtonIdentity::pkiFolder();
        dir.write("client_sent", raw(prefix(s.clientEnd->written(), 2)));
        dir.write("client_received", raw(prefix(s.baseUnitEnd->written(), 2)));
        const QString script = R"(
import base64, hashlib, hmac, sys
pki, folder, sc, nma, cc, ccert, csig, pma, scert, ssig, rma, cav, sav = sys.argv[1:]
d = base64.b64decode
pairing = open(pki + '/pairing.key', 'rb').read()
secret = open(pki + '/session.secret', 'rb').read()
mac = lambda key, data: base64.b64encode(hmac.new(key, data, hashlib.sha256).digest()).decode()
key = hashlib.sha256(secret + d(sc) + d(cc)).digest()
print(mac(pairing, d(sc)) == nma, mac(pairing, d(csig) + d(ccert) + d(cc)) == pma,
      mac(pairing, d(ssig) + d(scert)) == rma,
      mac(key, open(folder + '/client_sent', 'rb').read()) == cav,
      mac(key, open(folder + '/client_received', 'rb').read()) == sav)
)";
        const QStringList arguments{"-c",
                                    script,
                                    QString::fromStdString(pki),
                                    dir.path(),
                                    QString::fromStdString(negotiation["serverChallenge"].asString()),
                                    QString::fromStdString(negotiation["messageAuth"].asString()),
                                    QString::fromStdString(perform["clientChallenge"].asString()),
                                    QString::fromStdString(perform["clientCertificate"].asString()),
                                    QString::fromStdString(perform["clientSignature"].asString()),
                                    QString::fromStdString(perform["messageAuth"].asString()),
                                    QString::fromStdString(performReply["serverCertificate"].asString()),
                                    QString::fromStdString(performReply["serverSignature"].asString()),
                                    QString::fromStdString(performReply["messageAuth"].asString()),
                                    QString::fromStdString(clientAuthVerify),
                                    QString::fromStdString(serverAuthVerify)};
        QCOMPARE(run("python3", arguments), QString("True True True True True"));

        // The client signs the server challenge first, the Base Unit the client challenge first.
        const std::string sc = Base64Decode(negotiation["serverChallenge"].asString().c_str());
        const std::string cc = Base64Decode(perform["clientChallenge"].asString().c_str());
        const struct
        {
            const char *certificate;
            std::string data;
            std::string signature;
        } checks[] = {{"device.pem", sc + cc, perform["clientSignature"].asString()},
                      {"baseunit.pem", cc + sc, performReply["serverSignature"].asString()}};
        for (const auto &check : checks) {
            const QString pub = dir.file("pub.pem");
            run("openssl", {"x509", "-in", QString::fromStdString(pki + "/" + check.certificate), "-pubkey",
                            "-noout", "-out", pub});
            const QString data = dir.write("data.bin", raw(check.data));
            const QString signature = dir.write("sig.der", raw(Base64Decode(check.signature.c_str())));
            QCOMPARE(run("openssl", {"dgst", "-sha1", "-verify", pub, "-signature", signature, data}),
                     QString("Verified OK"));
        }
    }

    // clientSlot: the client's report that ends it; baseUnitFails: the Base Unit's own check fails.
    void deviceCertificateFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("falseReport");
        QTest::addColumn<int>("requestsSent");
        QTest::newRow("server signs in the client's order") << "swap"
                                                            << "verifyServerResponseSlot:0" << 2;
        QTest::newRow("foreign authority") << "foreign ca"
                                           << "verifyServerResponseSlot:0" << 2;
        QTest::newRow("negotiation code off by one character") << "negotiation mac"
                                                               << "verifyServerChallengeSlot:0" << 1;
        QTest::newRow("wrong pairing key") << "pairing"
                                           << "verifyServerChallengeSlot:0" << 1;
        QTest::newRow("recorded byte changed") << "record"
                                               << "" << 3;
    }
    void deviceCertificateFailures()
    {
        QFETCH(QString, fault);
        QFETCH(QString, falseReport);
        QFETCH(int, requestsSent);
        ButtonIdentity device = fault == "foreign ca" ? ButtonIdentity::load("device", "foreign_ca")
                                : fault == "pairing"
                                    ? ButtonIdentity::load("device", "ca", "other_pairing.key")
                                    : ButtonIdentity::load("device");
        MemorySession s(device, ButtonIdentity::load("baseunit"));
        if (fault == "swap")
            s.baseUnit->provider().setSignSwapped(true);
        if (fault == "negotiation mac")
            s.baseUnit->provider().alterMacAnswer(0);
        if (fault == "record")
            s.client->provider().tamperRecord(false, 40);
        s.start();
        QVERIFY(s.pumpUntil([&] { return s.settled(); }));

        QVERIFY(!s.clientEnd->isOpen());
        QVERIFY(!s.baseUnit->authenticated());
        QCOMPARE(s.client->authenticator().requestsSent(), requestsSent);
        const std::vector<std::string> &reports = s.client->authenticator().reports();
        if (!falseReport.isEmpty()) {
            QCOMPARE(reports.back(), falseReport.toStdString());
            QCOMPARE(std::count(reports.begin(), reports.end(), reports.back()), 1);
        }
        // The end whose check failed told its peer 5003 before it closed the channel.
        MemoryChannel *failing = falseReport.isEmpty() ? s.baseUnitEnd : s.clientEnd;
        const Json::Value notice = packets(failing->written()).back();
        QCOMPARE(notice["method"].asString(), std::string("authentication.authenticationFailedNotification"));
        QCOMPARE(notice["params"]["code"].asInt(), 5003);
        if (falseReport.isEmpty())
            QCOMPARE(s.baseUnit->failureCodes(), std::vector<int>{5003});
    }

    void challengeOfWrongLength_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("31 bytes") << 31;
        QTest::newRow("33 bytes") << 33;
    }
    void challengeOfWrongLength()
    {
        QFETCH(int, length);
        auto pair = MemoryChannel::createPair();
        std::unique_ptr<MemoryChannel> peer(pair.second);
        RecordingChannel channel(pair.first);
        FakeButtonProvider provider(ButtonIdentity::load("device"), &channel);
        DeviceCertificateAuthenticationBox box(&provider);
        BoxReports reports;
        box.setEventListener(&reports);
        const std::string challenge(size_t(length), '\x5a');
        box.receiveNegotiationResponse(Base64Encode(challenge.data(), int(challenge.size())), "bWE=");
        QCOMPARE(reports.text, std::string("challenge=0;"));
        QCOMPARE(int(box.getCurrentState()), 12);
        QCoreApplication::processEvents();
        QCOMPARE(provider.answers(), 0);
    }

    void answerAfterDeletion()
    {
        auto pair = MemoryChannel::createPair();
        std::unique_ptr<MemoryChannel> peer(pair.second);
        RecordingChannel channel(pair.first);
        FakeButtonProvider provider(ButtonIdentity::load("device"), &channel);
        provider.setAnswerDelay(20);
        BoxReports reports;
        {
            DeviceCertificateAuthenticationBox box(&provider);
            box.setEventListener(&reports);
            const std::string challenge(32, '\x5a');
            box.receiveNegotiationResponse(Base64Encode(challenge.data(), int(challenge.size())), "bWE=");
        }
        QTRY_COMPARE(provider.answers(), 1);
        QCOMPARE(reports.text, std::string());
    }
};

QTEST_GUILESS_MAIN(TestBoxes)
#include "tst_Boxes.moc"
