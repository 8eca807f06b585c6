/*
 * Runs a client and a Base Unit against each other over loopback TLS in one thread and checks what
 * arrives at the far end. Listeners keeps the client's module pointers and replies, and the test
 * polls those fields to learn when the next step may start. The order is fixed by the data:
 * starting the pointer needs the shared source ID, and moving it needs the pointer ID, and both
 * come back in replies. The Base Unit's own records supply the values to compare with.
 */
#include "BaseHarness.h"
#include "ButtonIdentity.h"
#include "CompositorModuleClient.h"
#include "Exception.h"
#include "MyPlatform.h"
#include "PointerModuleClient.h"
#include "ResourceModuleClient.h"
#include "SslSocketChannel.h"
#include "TempDir.h"
#include "TestClient.h"
#include "UnifiedBaseUnit.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QTest>

#include <memory>
#include <vector>

using namespace unifiedprotocol;

namespace {

// Drops the log text and keeps a count, so the test can tell how many upload requests an end sent.
// The count rests on the wording of the engine's log line: if that changes, it stays at 0 and the
// segment check fails.
class QuietPlatform : public MyPlatform
{
public:
    void writeLog(int, const std::string &text) override
    {
        if (text.find("[Protocol::sendMessage]") != std::string::npos &&
            text.find("resource.addResource") != std::string::npos)
            ++segmentsSent;
    }
    int segmentsSent = 0;
};

// Hashes with the external tool, whose output is the hash, spaces and the file name, so the first
// space-separated field is the hash. A missing tool gives an empty string, not an error.
QString sha256sum(const QString &file)
{
    QProcess process;
    process.start("sha256sum", {file});
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput()).section(' ', 0, 0);
}

QSslCertificate certificate(const std::string &name)
{
    return QSslCertificate(QByteArray::fromStdString(ButtonIdentity::readFile(name)));
}

Capabilities modules(RoleType role)
{
    Capabilities caps;
    caps.optionalModules.push_back(ModuleCapability{ModuleType::Compositor, {role}});
    caps.optionalModules.push_back(ModuleCapability{ModuleType::Pointer, {role}});
    caps.optionalModules.push_back(ModuleCapability{ModuleType::Resource, {role}});
    return caps;
}

// One object listens to the base module and to the three feature modules, and stores just what the
// test waits for. The fields start null, empty or 0, so a changed value means the matching event
// has come.
struct Listeners : RecordingBaseListener,
                   CompositorModuleClient::CompositorModuleClientEventListener,
                   PointerModuleClient::PointerModuleClientEventListener,
                   ResourceModuleClient::ResourceModuleClientEventListener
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
            } else if (module.type == ModuleType::Resource) {
                resources = static_cast<ResourceModuleClient *>(module.module);
                resources->setEventListener(this);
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
    // Counts the notifications and ignores the limits in them. This listener is attached in
    // modulesCreatedEvent(), so a count above 0 also means that resources is set.
    void resourcesNotificationEvent(const ResourcesNotificationParams &) override { ++resourceLimits; }
    void resourceRemovedNotificationEvent(const ResourceRemovedParams &) override {}
    void segmentDataRequestEvent(std::string, char *, uint32_t, uint32_t, uint32_t *) override {}
    void addResourceReplyEvent(const AddResourceReply &reply, int) override { added.push_back(reply); }
    void removeAllResourcesReplyEvent(const ReplyStatus &, int) override {}
    void removeResourceReplyEvent(const ReplyStatus &, int) override {}

    CompositorModuleClient *compositor = nullptr;
    ResourceModuleClient *resources = nullptr;
    int resourceLimits = 0;
    std::vector<AddResourceReply> added;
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
    // Then a resource uploads in acknowledged segments within the bandwidth windows.
    void pointerAndResource()
    {
        // Made before the session starts: both ends share this thread's event loop, and a long pause
        // in it (slow under a sanitizer) misses their alive messages, so each end cuts the session.
        TempDir dir;
        QByteArray picture(2500000, '\0');
        char *pictureBytes = picture.data();
        // The product stays within int: 2,499,999 * 131 is 327,499,869. The shifted term changes
        // once in 512 bytes, so neighbouring blocks differ: byte 0 is 0 and byte 512 is 1.
        for (int i = 0; i < picture.size(); ++i)
            pictureBytes[i] = char((i * 131) ^ (i >> 9));
        const QString source = dir.write("picture.png", picture);

        // Separate platforms keep the two counts apart, since the test checks the client's. Locals
        // are destroyed in reverse order, so both platforms outlive the ends that were given their
        // addresses.
        QuietPlatform baseUnitPlatform;
        QuietPlatform clientPlatform;
        Listeners listeners; // outlives the client, whose modules report to it
        SslChannelServer server(
            certificate("baseunit.pem"),
            QSslKey(QByteArray::fromStdString(ButtonIdentity::readFile("baseunit.key")), QSsl::Ec));
        // Empty until the server accepts the client's connection and the handler below fills it,
        // so it must not be dereferenced before the session has started.
        std::unique_ptr<UnifiedBaseUnit> baseUnit;
        QObject::connect(&server, &SslChannelServer::channelAccepted, [&](SslSocketChannel *channel) {
            baseUnit.reset(new UnifiedBaseUnit(&baseUnitPlatform, channel, ButtonIdentity::load("baseunit")));
            // The settings go in before start(), so they are in place when messages begin to flow.
            // The total limit of 4,000,000 bytes leaves room for the 2,500,000-byte picture, while
            // the segment limit forces it to be split.
            baseUnit->setCapabilities(modules(RoleType::Server));
            ReceiverNotificationParams receiver;
            receiver.sourceTypes = {SOURCE_AUDIO_VIDEO};
            receiver.layoutOptions = {LAYOUT_AUTO};
            baseUnit->setReceiverParams(receiver);
            ResourcesNotificationParams limits;
            limits.maxSizeTotal = 4000000;
            limits.maxSizeSegment = 1048576;
            limits.supportedMimeTypes = {MIME_IMAGE_PNG};
            baseUnit->setResourceLimits(limits);
            baseUnit->start();
        });
        // Listening comes after the handler is connected, so that no accepted channel is missed,
        // and before the client is built, which needs the port.
        QVERIFY(server.listenOnLoopback());
        TestClient client(&clientPlatform,
                          SslSocketChannel::client(server.serverPort(), certificate("ca.pem")),
                          ButtonIdentity::load("device"));
        client.setBaseModuleListener(&listeners, modules(RoleType::Client));
        client.start();
        // The QTRY macros keep running the event loop while they wait, which is what lets both
        // ends make progress in this one thread.
        QTRY_VERIFY_WITH_TIMEOUT(!listeners.events.empty(), 15000);

        ModulesSetup setup;
        setup.modules = {ModuleType::Compositor, ModuleType::Pointer, ModuleType::Resource};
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

        // A 32 x 32 cursor: 4 bytes a pixel give 4096 colour bytes, and 1 bit a pixel gives 128
        // bytes for each mask.
        std::string color(32 * 32 * 4, '\0'), mask(32 * 32 / 8, '\0'), xorMask(32 * 32 / 8, '\0');
        for (size_t i = 0; i < color.size(); ++i)
            color[i] = char(i * 7 + 3);
        for (size_t i = 0; i < mask.size(); ++i) {
            // The masks start 0, 1, 2 and 255, 254, 253, and the colour bytes 3, 10, 17, so parts
            // joined in the wrong order would be noticed.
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

        // The third move changes only the visibility and the last one goes to the origin; both
        // must arrive as moves of their own.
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
        // Seven events in all: the start, the description and five moves. Waiting for the count
        // first keeps the comparison from running on a half-delivered list.
        QTRY_COMPARE_WITH_TIMEOUT(baseUnit->pointerEvents().size(), expected.size() + 1, 5000);
        QCOMPARE(
            std::vector<std::string>(baseUnit->pointerEvents().begin() + 1, baseUnit->pointerEvents().end()),
            expected);
        QCOMPARE(baseUnit->cursorBytes(), color + mask + xorMask);

        // The pointer was started and not stopped, so the call itself must throw, with no wait for
        // the Base Unit.
        QVERIFY_EXCEPTION_THROWN(
            listeners.compositor->unshareSource(UnshareSourceParams{listeners.sharedSourceID}, 0),
            PointerAttachedtoSourceError);

        // A 2,500,000-byte resource: two 1 MiB segments fill the first 2 MiB window, the rest goes
        // in the next one.
        QTRY_COMPARE_WITH_TIMEOUT(listeners.resourceLimits, 1, 5000);
        // The wait above also shows that resources is set. The sender's limit equals the
        // receiver's, so both allow the same segment size.
        listeners.resources->setSenderMaxSegmentSize(1048576);
        QElapsedTimer clock;
        clock.start();
        listeners.resources->addResource("picture", "slide", "image/png", uint32_t(picture.size()),
                                         picture.constData(), 4);
        // A guard against a stall only: 2.5 MB through TLS both ways is slow under a sanitizer.
        QTRY_COMPARE_WITH_TIMEOUT(listeners.added.size(), size_t(1), 60000);
        QVERIFY2(clock.elapsed() >= 900, std::to_string(clock.elapsed()).c_str());
        // Segments of 1,048,576, 1,048,576 and 402,848 bytes make up the picture, yet they end in
        // a single reply to the listener.
        QCOMPARE(clientPlatform.segmentsSent, 3);
        QCOMPARE(listeners.added[0].resourceID, std::string("picture"));
        const std::string &collected = baseUnit->receivedResources().at("picture");
        const QString copy = dir.write("collected.png", QByteArray(collected.data(), int(collected.size())));
        // Without this check a missing sha256sum would make both hashes empty, and the comparison
        // below would pass.
        QVERIFY(!sha256sum(source).isEmpty());
        QCOMPARE(sha256sum(copy), sha256sum(source));
        // A failed check returns from the test before this point, and the listeners then stay
        // attached while the client is destroyed. Their declaration ahead of the client covers
        // that case.
        listeners.resources->setEventListener(nullptr);
        listeners.compositor->setEventListener(nullptr);
        listeners.pointer->setEventListener(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestSessionPointerResource)
#include "tst_SessionPointerResource.moc"
