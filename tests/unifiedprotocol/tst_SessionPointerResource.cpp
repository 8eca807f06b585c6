#include "BaseHarness.h"
#include "ButtonIdentity.h"
#include "CompositorModuleClient.h"
#include "Exception.h"
#include "MyPlatform.h"
#include "PointerModuleClient.h"
#include "SslSocketChannel.h"
#include "TestClient.h"
#include "UnifiedBaseUnit.h"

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

Capabilities modules(RoleType role)
{
    Capabilities caps;
    caps.optionalModules.push_back(ModuleCapability{ModuleType::Compositor, {role}});
    caps.optionalModules.push_back(ModuleCapability{ModuleType::Pointer, {role}});
    return caps;
}

struct Listeners : RecordingBaseListener,
                   CompositorModuleClient::CompositorModuleClientEventListener,
                   PointerModuleClient::PointerModuleClientEventListener
{
    // Listeners attach as soon as the modules exist, as an application's do.
    void modulesCreatedEvent(std::list<CreatedModule> created, RoleType role) override
    {
        for (const CreatedModule &module : created) {
            if (module.type == ModuleType::Compositor) {
                compositor = static_cast<CompositorModuleClient *>(module.module);
                compositor->setEventListener(this);
            } else if (module.type == ModuleType::Pointer) {
                pointer = static_cast<PointerModuleClient *>(module.module);
                pointer->setEventListener(this);
            }
        }
        RecordingBaseListener::modulesCreatedEvent(created, role);
    }
    void shareSourceReplyEvent(const ShareSourceReply &reply, int) override
    {
        sharedSourceID = reply.sharedSourceID;
    }
    void unshareSourceReplyEvent(const ReplyStatus &, int) override {}
    void setupSourceReplyEvent(const SetupSourceReply &, int) override {}
    void replaceSourceReplyEvent(const ReplyStatus &, int) override {}
    void showResourceReplyEvent(const ReplyStatus &, int) override {}
    void receiverNotificationEvent(const ReceiverNotificationParams &) override { ++receiverNotifications; }
    void sourcesUnsharedNotificationEvent(const SourcesUnsharedNotificationParams &) override {}
    void requestSetupSourceEvent(
        std::shared_ptr<CompositorModuleClient::IncomingCompositorRequest<RequestSetupSourceParams>>) override
    {
    }
    void requestSourceEvent(
        std::shared_ptr<CompositorModuleClient::IncomingCompositorRequest<RequestSourceParams>>) override
    {
    }
    void pointerRemovedNotificationEvent(const PointerRemovedParams &) override {}
    void startPointerReplyEvent(const StartPointerReply &reply, int) override { pointerID = reply.pointerID; }
    void stopPointerReplyEvent(const ReplyStatus &, int) override {}
    void moduleDestroyedEvent() override {}

    CompositorModuleClient *compositor = nullptr;
    PointerModuleClient *pointer = nullptr;
    std::string sharedSourceID;
    std::string pointerID;
    int receiverNotifications = 0;
};

} // namespace

class TestSessionPointerResource : public QObject
{
    Q_OBJECT
private slots:
    // A pointer on a shared source over loopback TLS: its cursor and moves reach the Base Unit byte
    // for byte and in order, and the source cannot be unshared while the pointer is tied to it.
    void pointerOnASharedSource()
    {
        QuietPlatform baseUnitPlatform;
        QuietPlatform clientPlatform;
        Listeners listeners; // outlives the client, whose modules report to it
        SslChannelServer server(
            certificate("baseunit.pem"),
            QSslKey(QByteArray::fromStdString(ButtonIdentity::readFile("baseunit.key")), QSsl::Ec));
        std::unique_ptr<UnifiedBaseUnit> baseUnit;
        QObject::connect(&server, &SslChannelServer::channelAccepted, [&](SslSocketChannel *channel) {
            baseUnit.reset(new UnifiedBaseUnit(&baseUnitPlatform, channel, ButtonIdentity::load("baseunit")));
            baseUnit->setCapabilities(modules(RoleType::Server));
            ReceiverNotificationParams receiver;
            receiver.sourceTypes = {SOURCE_AUDIO_VIDEO};
            receiver.layoutOptions = {LAYOUT_AUTO};
            baseUnit->setReceiverParams(receiver);
            baseUnit->start();
        });
        QVERIFY(server.listenOnLoopback());
        TestClient client(&clientPlatform,
                          SslSocketChannel::client(server.serverPort(), certificate("ca.pem")),
                          ButtonIdentity::load("device"));
        client.setBaseModuleListener(&listeners, modules(RoleType::Client));
        client.start();
        QTRY_VERIFY_WITH_TIMEOUT(!listeners.events.empty(), 15000);

        ModulesSetup setup;
        setup.modules = {ModuleType::Compositor, ModuleType::Pointer};
        client.protocol().getBaseModule()->setupModules(setup, 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            listeners.compositor && listeners.pointer && listeners.receiverNotifications == 1, 5000);
        SenderSourceParams screen;
        screen.id = "screen";
        screen.type = SOURCE_AUDIO_VIDEO;
        listeners.compositor->setSources({screen});
        listeners.compositor->shareSource(ShareSourceParams{"screen", LAYOUT_AUTO}, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!listeners.sharedSourceID.empty(), 5000);

        listeners.pointer->startPointer(
            StartPointerParams{POINTER_TARGET_SHARED_SOURCE, listeners.sharedSourceID}, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!listeners.pointerID.empty(), 5000);
        QCOMPARE(baseUnit->pointerEvents().front(), "start sharedSourceID " + listeners.sharedSourceID);

        std::string color(32 * 32 * 4, '\0'), mask(32 * 32 / 8, '\0'), xorMask(32 * 32 / 8, '\0');
        for (size_t i = 0; i < color.size(); ++i)
            color[i] = char(i * 7 + 3);
        for (size_t i = 0; i < mask.size(); ++i) {
            mask[i] = char(i);
            xorMask[i] = char(255 - i);
        }
        PointerInfoParams cursor;
        cursor.pointerID = listeners.pointerID;
        cursor.handle = 0x10003;
        cursor.containsCursorDescription = 1;
        cursor.hotSpotX = 4;
        cursor.hotSpotY = 2;
        cursor.sizeColorComponent = uint32_t(color.size());
        cursor.sizeANDComponent = uint32_t(mask.size());
        cursor.sizeXORComponent = uint32_t(xorMask.size());
        cursor.colorComponent = color.data();
        cursor.andComponent = mask.data();
        cursor.xorComponent = xorMask.data();
        listeners.pointer->setPointer(cursor);

        const struct
        {
            int x, y;
            bool visible;
        } moves[] = {{10, 10, true}, {11, 12, true}, {11, 12, false}, {300, 200, true}, {0, 0, true}};
        std::vector<std::string> expected{"description 65539 4096/128/128"};
        for (const auto &move : moves) {
            listeners.pointer->setPointerCoordinates(
                PointerCoordinatesParams{listeners.pointerID, move.x, move.y, move.visible});
            expected.push_back("coordinates " + std::to_string(move.x) + "," + std::to_string(move.y) + "," +
                               (move.visible ? "1" : "0"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(baseUnit->pointerEvents().size(), expected.size() + 1, 5000);
        QCOMPARE(
            std::vector<std::string>(baseUnit->pointerEvents().begin() + 1, baseUnit->pointerEvents().end()),
            expected);
        QCOMPARE(baseUnit->cursorBytes(), color + mask + xorMask);

        QVERIFY_EXCEPTION_THROWN(
            listeners.compositor->unshareSource(UnshareSourceParams{listeners.sharedSourceID}, 0),
            PointerAttachedtoSourceError);
        listeners.compositor->setEventListener(nullptr);
        listeners.pointer->setEventListener(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestSessionPointerResource)
#include "tst_SessionPointerResource.moc"
