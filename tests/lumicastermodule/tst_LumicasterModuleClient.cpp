/*
 * Raw JSON-RPC texts are pushed into the harness's channel, and the tests look at what the module
 * hands its listener and what goes back out. In the receiving tests the engine is connected first,
 * then the module gets its listener and is registered under "lumicaster" as a client, and it is
 * removed again at the end. The rows cover how module versions 1.0 and 1.1 map wire keys to record
 * fields, and which values make a notification fail.
 */
#include "EngineHarness.h"
#include "Exception.h"
#include "LumicasterModuleClient.h"

#include <QTest>

using namespace unifiedprotocol;

// QTest can only hold a Version in a table column once its type is declared to the meta-type
// system.
Q_DECLARE_METATYPE(Version)

namespace {

// Keeps a copy of each notification in order of arrival, so a test can check both the number and
// the contents.
struct Notifications : LumicasterClientEventListener
{
    void baseUnitNotificationEvent(BaseUnitNotificationParams params) override { received.push_back(params); }
    std::vector<BaseUnitNotificationParams> received;
};

} // namespace

class TestLumicasterModuleClient : public QObject
{
    Q_OBJECT
private slots:
    void baseUnitNotifications_data()
    {
        QTest::addColumn<Version>("version");
        QTest::addColumn<QString>("params");
        // The five texts in record order; none when the notification fails as a whole.
        QTest::addColumn<QStringList>("expected");

        // In 1.0 the single clientVersion fills two fields, the second and third text: "3.1"
        // appears twice. A key that is absent gives an empty text.
        QTest::newRow("1.0 clientVersion fills both")
            << Version(1, 0) << R"({"baseUnitVersion":"4.2","clientVersion":"3.1","roomName":"Blue"})"
            << QStringList{"4.2", "3.1", "3.1", "", "Blue"};
        QTest::newRow("1.1 ignores clientVersion")
            << Version(1, 1) << R"({"clientVersion":"3.1","buttonFirmwareVersion":"7"})"
            << QStringList{"", "", "", "7", ""};
        // The wire key clientGEN2Version ends up in the field clientVersion, the second text.
        QTest::newRow("1.1 wire keys")
            << Version(1, 1) << R"({"clientGEN2Version":"2.0","clientGEN3Version":"3.0"})"
            << QStringList{"", "2.0", "3.0", "", ""};
        // Scalars are turned into text, 2 into "2" and true into "true", while null counts as
        // empty.
        QTest::newRow("null and number") << Version(1, 0) << R"({"roomName":null,"baseUnitVersion":2})"
                                         << QStringList{"2", "", "", "", ""};
        QTest::newRow("boolean") << Version(1, 0) << R"({"buttonFirmwareVersion":true})"
                                 << QStringList{"", "", "", "true", ""};
        // An array or object where a text belongs drops the whole notification, including the
        // valid roomName.
        QTest::newRow("array fails the notification")
            << Version(1, 0) << R"({"baseUnitVersion":[1],"roomName":"Blue"})" << QStringList{};
        QTest::newRow("object fails the notification")
            << Version(1, 1) << R"({"baseUnitVersion":"4.2","roomName":{"a":1}})" << QStringList{};
        QTest::newRow("params no object") << Version(1, 0) << R"(["4.2"])" << QStringList{};
        // Version 1.1 doesn't read clientVersion, so an array there can't fail the notification as
        // it does for a key that is read.
        QTest::newRow("1.1 never reads an array clientVersion")
            << Version(1, 1) << R"({"clientVersion":[1],"roomName":"Blue"})"
            << QStringList{"", "", "", "", "Blue"};
    }
    void baseUnitNotifications()
    {
        QFETCH(Version, version);
        QFETCH(QString, params);
        QFETCH(QStringList, expected);
        EngineHarness h;
        h.toConnected();
        LumicasterModuleClient module(&h.platform, &h.protocol, version);
        Notifications listener;
        module.setEventListener(&listener);
        h.protocol.setExtensionModule("lumicaster", &module, RoleType::Client);
        // Counted after connecting, so messages sent on the way to that state don't disturb the
        // comparison.
        const size_t sent = h.channel.sent.size();
        h.channel.receive(R"({"jsonrpc":"2.0","method":"lumicaster.baseUnitNotification","params":)" +
                          params.toStdString() + "}");
        // A bad notification stays contained: the listener isn't called, a warning is logged, no
        // answer goes out and the connection stays up.
        if (expected.isEmpty()) {
            QVERIFY(listener.received.empty());
            QVERIFY(h.platform.logContains("[Protocol::packetReceived] ", Platform::Warn));
            QCOMPARE(h.channel.sent.size(), sent);
            QCOMPARE(h.state(), std::string("CONNECTED"));
            // The engine was given the module's address, and the module is destroyed before the
            // harness because it was declared later. It has to be taken out before either exit
            // from the test.
            h.protocol.removeExtensionModule("lumicaster", RoleType::Client);
            return;
        }
        QCOMPARE(listener.received.size(), size_t(1));
        const BaseUnitNotificationParams &got = listener.received[0];
        QCOMPARE((QStringList{QString::fromStdString(got.baseUnitVersion),
                              QString::fromStdString(got.clientVersion),
                              QString::fromStdString(got.clientGEN3Version),
                              QString::fromStdString(got.buttonFirmwareVersion),
                              QString::fromStdString(got.roomName)}),
                 expected);
        h.protocol.removeExtensionModule("lumicaster", RoleType::Client);
    }

    void requestIsNotAnswered()
    {
        EngineHarness h;
        h.toConnected();
        LumicasterModuleClient module(&h.platform, &h.protocol, Version(1, 0));
        Notifications listener;
        module.setEventListener(&listener);
        h.protocol.setExtensionModule("lumicaster", &module, RoleType::Client);
        const size_t sent = h.channel.sent.size();
        // The id makes this a request, although the method is known as a notification. The module
        // neither answers it nor passes it to the listener.
        h.channel.receive(
            R"({"jsonrpc":"2.0","id":3,"method":"lumicaster.baseUnitNotification","params":{}})");
        QCOMPARE(h.channel.sent.size(), sent);
        QVERIFY(listener.received.empty());
        h.protocol.removeExtensionModule("lumicaster", RoleType::Client);
    }

    void clientNotification()
    {
        EngineHarness h;
        h.toConnected();
        LumicasterModuleClient module(&h.platform, &h.protocol, Version(1, 1));
        // Sending needs a listener as well: without one the call throws, so setEventListener has
        // to come first.
        QVERIFY_EXCEPTION_THROWN(module.sendClientNotification(ClientNotificationParams()),
                                 ListenerNotConfiguredError);
        Notifications listener;
        module.setEventListener(&listener);
        // The module isn't registered with the engine here; sending works through the protocol
        // pointer it got when constructed.
        module.sendClientNotification(ClientNotificationParams{"SN1", "00:11", "9.9", "R9861"});
        const Json::Value sent = h.channel.last();
        QCOMPARE(sent["method"].asString(), std::string("lumicaster.clientNotification"));
        QCOMPARE(sent["params"]["buttonSerialNumber"].asString(), std::string("SN1"));
        QCOMPARE(sent["params"]["buttonModel"].asString(), std::string("R9861"));
        // In JSON-RPC a message without an id is a notification, so no answer is expected.
        QVERIFY(!sent.isMember("id"));
    }
};

QTEST_GUILESS_MAIN(TestLumicasterModuleClient)
#include "tst_LumicasterModuleClient.moc"
