// The command connection against the emulated receiver over loopback TCP: greeting, announcement,
// login, capabilities and key, start and stop, the receiver's own commands, the alive exchange and
// the end of a silent receiver.
#include "PrismletReceiver.h"
#include "QLPWire.h"
#include "QlpTcpChannel.h"
#include "QlpTestKit.h"

#include <QTest>

using namespace qlptest;

class TestQlpReceiverE2e : public QObject
{
    Q_OBJECT
private slots:
    void aSessionWithTheReceiver()
    {
        PrismletReceiver receiver;
        receiver.setExpectGreeting(true);
        QVERIFY(receiver.start());
        QlpTcpChannel channel("127.0.0.1", receiver.port());
        channel.SetHandshake(qlp::kAliveRequest, qlp::kHandshakeAnswer);
        QlpLogCapture log;
        CountingCmdClient client;
        client.SetLogger(&log.sink);
        client.SetIOChannel(&channel);
        client.SetAliveTimeout(5);

        QCOMPARE(client.OpenConnect(false), 0);
        QVERIFY(receiver.greeted());

        DevAnnounce announce;
        QCOMPARE(client.ConnectToDeviceThruIP(&announce), 0);
        QCOMPARE(int(client.GetReceiverVersion()), 298);
        QCOMPARE(int(announce.DataPort()), 5000);
        QCOMPARE(announce.Name(), std::string("Room 4.12"));

        const std::string code = CmdClient::LoginCodeFor(announce, "0000");
        QVERIFY(client.IsLoginExSupported());
        QCOMPARE(client.LoginEx("presenter", code.c_str(), 0, 0, 0, 0), 1);
        QCOMPARE(receiver.messages(0x92).at(0).body.substr(52, 4), std::string("3172"));
        QVERIFY(log.contains("LoginEx presenter xxxx"));
        QCOMPARE(client.Login("presenter", code.c_str()), 1);
        QCOMPARE(receiver.messages(0x84).at(0).body.substr(52, 4), std::string("3172"));
        QVERIFY(log.contains("Login presenter xxxx"));
        QCOMPARE(log.count("3172"), 0);

        DeviceCapParam cap;
        QCOMPARE(client.GetDeviceCap(&cap), 0);
        QVERIFY(client.IsFrameBufferSetupSupported());
        QVERIFY(cap.HasCodec(4) && cap.HasCodec(7));
        QCOMPARE(int(cap.iw), 1280);
        QVERIFY(cap.Is565());
        uint8_t key[4] = {};
        QCOMPARE(client.GetKey(key), 0);
        QCOMPARE(std::string(reinterpret_cast<char *>(key), 4),
                 std::string(reinterpret_cast<const char *>(PrismletReceiver::kKey), 4));

        QCOMPARE(client.StartPlayAckImage(0x80), 0x80);
        uint16_t width = cap.iw, height = cap.ih;
        uint8_t bpp = 16, colorSpace = 2;
        QCOMPARE(client.SetFrameBuffer(&width, &height, &bpp, &colorSpace, false, 7, 1920, 1080, 0), 0);
        QCOMPARE(client.SetPreBufTime(300, true, true), 1);
        QCOMPARE(client.StopPlayImage(0x80, false), 1);
        QCOMPARE(client.GetPlayState(), 0);
        receiver.setStartAnswer(0);
        QCOMPARE(client.StartPlayImage(0x80), 0);
        QCOMPARE(client.GetPlayState(), 0);

        // The receiver's own commands, each acknowledged.
        QVERIFY(receiver.sendCommand(0x86, "\x02"));
        QVERIFY(receiver.waitForMessage(0x87, 5000));
        QCOMPARE(receiver.messages(0x87).at(0).body, std::string("\x02"));
        QVERIFY(receiver.sendCommand(0x88, "\x80"));
        QVERIFY(receiver.waitForMessage(0x89, 5000));
        QVERIFY(receiver.sendCommand(0x70, std::string(15, '\0')));
        QVERIFY(receiver.waitForMessage(0x71, 5000));
        QCOMPARE(receiver.messages(0x71).at(0).body, "\x01" + std::string(14, '\0'));
        const std::string json = R"({"command":"projectorStatus","status":"on"})";
        std::string header(32, '\0');
        header[7] = char(json.size());
        QVERIFY(receiver.sendCommand(0xC0, header + json));
        QVERIFY(receiver.waitForMessage(0xC1, 5000));
        QCOMPARE(receiver.messages(0xC1).at(0).body, std::string(16, '\0'));

        // ROLL answers keep the connection; the client's alive goes out about every three seconds.
        QVERIFY(receiver.waitForMessage(0, 20000, 3));
        QVERIFY(client.IsConnected());
        QCOMPARE(client.disconnects.load(), 0);
        const std::vector<PrismletReceiver::Message> alive = receiver.messages(0);
        for (size_t i = 1; i < alive.size(); ++i) {
            const int64_t gap = alive[i].timeMs - alive[i - 1].timeMs;
            QVERIFY2(gap >= 2500, qPrintable(QString::number(gap)));
        }

        receiver.setSilent(true);
        QVERIFY(waitUntil([&] { return client.disconnects.load() == 1; }, 10000));
        QCOMPARE(client.GetErrorCode(), -6528102);
        QVERIFY(receiver.waitForClientGone(5000));
        QVERIFY(!client.IsConnected());
        client.SetLogger(nullptr);
    }

    void aWrongGreetingAnswerFailsTheOpen()
    {
        PrismletReceiver receiver;
        receiver.setExpectGreeting(true);
        QVERIFY(receiver.start());
        QlpTcpChannel channel("127.0.0.1", receiver.port());
        channel.SetHandshake(qlp::kAliveRequest, "qlpaliveXXXX");
        CmdClient client;
        client.SetIOChannel(&channel);
        QCOMPARE(client.OpenConnect(false), -6528101);
        QVERIFY(!client.IsConnected());
    }
};

QObject *makeReceiverE2eTest()
{
    return new TestQlpReceiverE2e;
}

#include "tst_ReceiverE2e.moc"
