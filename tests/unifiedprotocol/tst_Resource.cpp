#include "BaseHarness.h"
#include "ButtonIdentity.h"
#include "Exception.h"
#include "MemoryChannel.h"
#include "ResourceModuleClient.h"
#include "ResourceModuleServer.h"
#include "TestClient.h"
#include "UnifiedBaseUnit.h"

#include <QTest>

#include <memory>

using namespace unifiedprotocol;

namespace {

struct ResourceEvents : ResourceModuleClient::ResourceModuleClientEventListener
{
    void resourcesNotificationEvent(const ResourcesNotificationParams &) override { ++notifications; }
    void resourceRemovedNotificationEvent(const ResourceRemovedParams &params) override
    {
        removed.push_back(params);
    }
    void segmentDataRequestEvent(std::string, char *buffer, uint32_t size, uint32_t,
                                 uint32_t *written) override
    {
        ++dataRequests;
        const uint32_t n = std::min(size, supply);
        std::fill(buffer, buffer + n, 's');
        *written = n;
    }
    void addResourceReplyEvent(const AddResourceReply &reply, int) override { added.push_back(reply); }
    void removeAllResourcesReplyEvent(const ReplyStatus &, int) override {}
    void removeResourceReplyEvent(const ReplyStatus &, int) override { ++removeReplies; }
    void moduleDestroyedEvent() override {}

    int notifications = 0;
    int removeReplies = 0;
    int dataRequests = 0;
    uint32_t supply = 0;
    std::vector<ResourceRemovedParams> removed;
    std::vector<AddResourceReply> added;
};

struct WirePacket
{
    Json::Value message;
    size_t binaryLength;
};

std::vector<WirePacket> packets(const std::string &written)
{
    std::vector<WirePacket> out;
    size_t at = 0;
    while (at + 16 <= written.size()) {
        uint32_t text = 0, binary = 0;
        for (int i = 0; i < 4; ++i) {
            text = (text << 8) | uint8_t(written[at + 2 + i]);
            binary = (binary << 8) | uint8_t(written[at + 6 + i]);
        }
        out.push_back(WirePacket{CapturingPacketChannel::parse(written.substr(at + 16, text)), binary});
        at += 16 + text + binary;
    }
    return out;
}

std::vector<WirePacket> segments(const std::string &written)
{
    std::vector<WirePacket> out;
    for (const WirePacket &packet : packets(written)) {
        if (packet.message["method"].asString() == "resource.addResource")
            out.push_back(packet);
    }
    return out;
}

std::string frame(const std::string &text, const std::string &binary = std::string())
{
    std::string packet(16, '\0');
    packet[1] = 1;
    for (int i = 0; i < 4; ++i) {
        packet[2 + i] = char((uint32_t(text.size()) >> (24 - 8 * i)) & 0xFF);
        packet[6 + i] = char((uint32_t(binary.size()) >> (24 - 8 * i)) & 0xFF);
    }
    return packet + text + binary;
}

std::string addRequest(int id, const std::string &resource, const std::string &totalSize, int segment)
{
    return "{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(id) +
           ",\"method\":\"resource.addResource\",\"params\":{\"resourceID\":\"" + resource +
           "\",\"mimeType\":\"image/png\",\"totalSize\":" + totalSize +
           ",\"nrOfSegments\":2,\"segment\":" + std::to_string(segment) + "}}";
}

Capabilities caps(RoleType role)
{
    Capabilities c;
    c.optionalModules.push_back(ModuleCapability{ModuleType::Resource, {role}});
    return c;
}

// A client and the test Base Unit on the in-memory pair (null box) with the resource module.
struct ResourceSession
{
    explicit ResourceSession(uint32_t segmentLimit = 1048576, bool announce = true)
    {
        auto pair = MemoryChannel::createPair();
        clientEnd = pair.first;
        baseUnitEnd = pair.second;
        baseUnit.reset(new UnifiedBaseUnit(&platform, baseUnitEnd, ButtonIdentity()));
        baseUnit->setSupportedBoxTypes({AUTHENTICATION_NULL});
        baseUnit->setCapabilities(caps(RoleType::Server));
        ResourcesNotificationParams limits;
        limits.maxSizeTotal = 4000000;
        limits.maxSizeSegment = announce ? segmentLimit : 0;
        limits.supportedMimeTypes = {MIME_IMAGE_PNG};
        baseUnit->setResourceLimits(limits);
        client.reset(new TestClient(&platform, clientEnd, ButtonIdentity()));
        client->setOfferedBoxTypes({AUTHENTICATION_NULL});
        client->setBaseModuleListener(&base, caps(RoleType::Client));
        baseUnit->start();
        client->start();
        pump();
        ModulesSetup setup;
        setup.modules = {ModuleType::Resource};
        client->protocol().getBaseModule()->setupModules(setup, 0);
        // The listener must be in place before the receiver's limits arrive.
        deliverAll(clientEnd, baseUnitEnd);
        module = static_cast<ResourceModuleClient *>(
            client->protocol().getOptionalModule(ModuleType::Resource, RoleType::Client));
        module->setEventListener(&events);
        pump();
    }
    ~ResourceSession()
    {
        module->setEventListener(nullptr);
        client.reset();
        baseUnit.reset();
    }
    void pump()
    {
        for (int i = 0; i < 10 && clientEnd->isOpen(); ++i) {
            deliverAll(clientEnd, baseUnitEnd);
            platform.advance(1);
        }
    }
    Json::Value lastAnswer() const { return packets(baseUnitEnd->written()).back().message; }

    FakePlatform platform;
    MemoryChannel *clientEnd;
    MemoryChannel *baseUnitEnd;
    std::unique_ptr<UnifiedBaseUnit> baseUnit;
    std::unique_ptr<TestClient> client;
    RecordingBaseListener base;
    ResourceEvents events;
    ResourceModuleClient *module = nullptr;
};

} // namespace

class TestResource : public QObject
{
    Q_OBJECT
private slots:
    // 2 MiB per window: the first two 1 MiB segments fit, the rest waits for the next tick.
    void uploadInBandwidthWindows()
    {
        ResourceSession s;
        QCOMPARE(s.events.notifications, 1);
        s.module->setSenderMaxSegmentSize(1048576);
        std::string data(2500000, '\0');
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = char(i * 31 + (i >> 12));
        s.module->addResource("picture", "a picture", "image/png", uint32_t(data.size()), data.data(), 9);
        s.pump();
        std::vector<WirePacket> sent = segments(s.clientEnd->written());
        QCOMPARE(sent.size(), size_t(2));
        QCOMPARE(sent[0].binaryLength, size_t(1048576));
        QCOMPARE(sent[0].message["params"]["nrOfSegments"].asUInt(), 3u);
        QCOMPARE(sent[1].message["params"]["segment"].asUInt(), 2u);
        QVERIFY(s.baseUnit->receivedResources().empty());

        s.platform.advance(1000);
        s.pump();
        sent = segments(s.clientEnd->written());
        QCOMPARE(sent.size(), size_t(3));
        QCOMPARE(sent[2].binaryLength, size_t(402848));
        QVERIFY(s.baseUnit->receivedResources().at("picture") == data);
        QCOMPARE(s.events.added.size(), size_t(1));
        QCOMPARE(s.events.added[0].resourceID, std::string("picture"));
    }

    void segmentSizeLimits_data()
    {
        QTest::addColumn<uint>("size");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("1 MiB") << 1048576u << "";
        QTest::newRow("1 MiB + 1") << 1048577u << "1048577";
        QTest::newRow("above the bandwidth")
            << 3000000u << "maxSegmentSize is greater than max bandwidth per second";
    }
    void segmentSizeLimits()
    {
        QFETCH(uint, size);
        QFETCH(QString, refusal);
        ResourceSession s;
        try {
            s.module->setSenderMaxSegmentSize(size);
            QVERIFY(refusal.isEmpty());
        } catch (const InvalidParameterError &e) {
            QCOMPARE(e.getValue(), refusal.toStdString());
        }
    }

    void uploadNeedsASegmentSize()
    {
        ResourceSession s(1048576, false);
        s.module->setSenderMaxSegmentSize(1048576);
        const char data[4] = {1, 2, 3, 4};
        QVERIFY_EXCEPTION_THROWN(s.module->addResource("r", "", "image/png", 4, data, 0),
                                 InvalidOperationError);
        QVERIFY(segments(s.clientEnd->written()).empty());
    }

    void applicationSuppliesPartOfASegment()
    {
        ResourceSession s(65536);
        s.module->setSenderMaxSegmentSize(1048576);
        s.events.supply = 1000;
        s.module->addResource("streamed", "", "image/png", 131072, nullptr, 0);
        const WirePacket first = segments(s.clientEnd->written()).front();
        QCOMPARE(first.binaryLength, size_t(1000));
        QCOMPARE(first.message["params"]["nrOfSegments"].asUInt(), 3u);
    }

    // An empty resource goes out as one segment without bytes: nothing is read from its buffer
    // and nothing is asked of the application.
    void emptyResource_data()
    {
        QTest::addColumn<bool>("inMemory");
        QTest::newRow("in memory") << true;
        QTest::newRow("streamed") << false;
    }
    void emptyResource()
    {
        QFETCH(bool, inMemory);
        ResourceSession s(65536);
        s.module->setSenderMaxSegmentSize(1048576);
        s.events.supply = 1000;
        const std::unique_ptr<char[]> bytes(new char[16]());
        s.module->addResource("empty", "", "image/png", 0, inMemory ? bytes.get() : nullptr, 0);
        s.pump();
        const std::vector<WirePacket> sent = segments(s.clientEnd->written());
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(sent[0].binaryLength, size_t(0));
        QCOMPARE(sent[0].message["params"]["totalSize"].asUInt(), 0u);
        QCOMPARE(sent[0].message["params"]["nrOfSegments"].asUInt(), 1u);
        QCOMPARE(sent[0].message["params"]["segment"].asUInt(), 1u);
        QCOMPARE(s.events.dataRequests, 0);
        QCOMPARE(s.baseUnit->receivedResources().at("empty"), std::string());
        QCOMPARE(s.events.added.size(), size_t(1));
        QCOMPARE(s.events.added[0].resourceID, std::string("empty"));
    }

    void mimeTypeLists_data()
    {
        QTest::addColumn<QString>("types");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("text and number") << R"(["image/png", 7])" << false;
        QTest::newRow("unknown name is any") << R"("image/gif")" << true;
    }
    void mimeTypeLists()
    {
        QFETCH(QString, types);
        QFETCH(bool, accepted);
        ResourceSession s;
        s.clientEnd->inject(
            frame("{\"jsonrpc\":\"2.0\",\"method\":\"resource.resourcesNotification\",\"params\":{"
                  "\"maxSizeTotal\":5,\"maxSizeSegment\":5,\"supportedMimeTypes\":" +
                  types.toStdString() + "}}"));
        s.pump();
        QCOMPARE(s.events.notifications, accepted ? 2 : 1);
        if (accepted)
            QCOMPARE(s.module->getResourcesParams().supportedMimeTypes, std::set<int>{MIME_ANY});
    }

    void noRemoveEventWhileASegmentIsInFlight()
    {
        ResourceSession s;
        s.module->setSenderMaxSegmentSize(1048576);
        const std::string small(100, 'x'), large(2000000, 'y');
        s.module->addResource("small", "", "image/png", uint32_t(small.size()), small.data(), 0);
        s.pump();
        s.module->addResource("large", "", "image/png", uint32_t(large.size()), large.data(), 0);
        s.module->removeResource("small", 0);
        s.pump();
        const std::vector<std::string> &events = s.baseUnit->resourceEvents();
        QVERIFY(std::find(events.begin(), events.end(), "remove small") != events.end());
        QCOMPARE(s.events.removeReplies, 0);
        QCOMPARE(s.events.removed.size(), size_t(1));
        QVERIFY_EXCEPTION_THROWN(s.module->removeResource("never", 0), InvalidParameterError);
    }

    // Both halves log the limits, the replies and the removal they handled.
    void logLines()
    {
        ResourceSession s;
        s.module->setSenderMaxSegmentSize(1048576);
        const std::string small(100, 'x');
        s.module->addResource("small", "", "image/png", uint32_t(small.size()), small.data(), 0);
        s.pump();
        s.module->removeResource("small", 0);
        s.pump();
        const struct
        {
            int level;
            const char *text;
        } lines[] = {
            {Platform::Debug, "[ResourceModuleClient::handleResourcesNotification]: maxSizeTotal = 4000000"},
            {Platform::Debug,
             "[ResourceModuleClient::handleResourcesNotification]: maxSizeSegment = 1048576"},
            {Platform::Debug,
             "[ResourceModuleClient::handleResourcesNotification]: supportedMimeTypes received"},
            {Platform::Debug, "[ResourceModuleClient: handleResponse]: addResource response received"},
            {Platform::Debug, "[ResourceModuleClient: removeResource]  resourceID = small"},
            {Platform::Debug,
             "[ResourceModuleServer: handleRemoveResourceRequest]: resourceID received = small"},
            {Platform::Debug, "[ResourceModuleClient: handleRemoveResourceReply]: Reply received = OK"},
            {Platform::Info,
             "[ResourceModuleClient: handleRemoveResourceReply]: removeResource Reply Received"},
            {Platform::Info, "[ResourceModuleClient: handleResourceRemovedNotification]:resource removed "
                             "notification sent to application"},
        };
        for (const auto &line : lines)
            QVERIFY2(s.platform.logContains(line.text, line.level), line.text);
    }

    void additionFailedWithOneTextID()
    {
        ResourceSession s;
        s.clientEnd->inject(
            frame("{\"jsonrpc\":\"2.0\",\"method\":\"resource.resourceRemovedNotification\",\"params\":{"
                  "\"resourcesID\":\"x\",\"reason\":\"resourceAdditionFailed\"}}"));
        s.pump();
        QCOMPARE(s.events.removed.size(), size_t(1));
        QVERIFY(s.events.removed[0].resourcesID.empty());
        QCOMPARE(s.events.removed[0].reason, std::string("resourceAdditionFailed"));
    }

    // code 0: accepted with "OK".
    void serverSegments_data()
    {
        QTest::addColumn<QString>("totalSize");
        QTest::addColumn<int>("segment");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("code");
        QTest::newRow("first segment numbered 2") << "10" << 2 << 10 << 4001;
        QTest::newRow("totalSize as text") << "\"10\"" << 1 << 10 << 1004;
        QTest::newRow("one segment") << "10" << 1 << 10 << 0;
        QTest::newRow("first segment longer than the resource") << "10" << 1 << 11 << 1004;
        QTest::newRow("total above the announced limit") << "4000001" << 1 << 10 << 4001;
    }
    void serverSegments()
    {
        QFETCH(QString, totalSize);
        QFETCH(int, segment);
        QFETCH(int, length);
        QFETCH(int, code);
        ResourceSession s;
        s.baseUnitEnd->inject(
            frame(addRequest(90, "r", totalSize.toStdString(), segment), std::string(size_t(length), 'd')));
        s.pump();
        const Json::Value answer = s.lastAnswer();
        QCOMPARE(answer["id"].asInt(), 90);
        if (code == 0) {
            QCOMPARE(answer["result"].asString(), std::string("OK"));
            QCOMPARE(s.baseUnit->receivedResources().at("r"), std::string(10, 'd'));
            return;
        }
        QCOMPARE(answer["error"]["code"].asInt(), code);
        QVERIFY(s.baseUnit->receivedResources().empty());
    }

    void serverDropsAnOverlongContinuingSegment()
    {
        ResourceSession s;
        s.baseUnitEnd->inject(frame(addRequest(91, "r", "10", 1), std::string(6, 'd')));
        s.baseUnitEnd->inject(frame(addRequest(92, "r", "10", 2), std::string(5, 'd')));
        s.pump();
        QCOMPARE(s.lastAnswer()["error"]["code"].asInt(), 1004);
        // The upload is gone: a new first segment starts over.
        s.baseUnitEnd->inject(frame(addRequest(93, "r", "10", 2), std::string(4, 'd')));
        s.pump();
        QCOMPARE(s.lastAnswer()["error"]["code"].asInt(), 4001);
    }

    void serverRemovesAnUploadInProgress()
    {
        ResourceSession s;
        s.baseUnitEnd->inject(frame(addRequest(94, "r", "10", 1), std::string(6, 'd')));
        s.baseUnitEnd->inject(frame("{\"jsonrpc\":\"2.0\",\"id\":95,\"method\":\"resource.removeResource\","
                                    "\"params\":{\"resourceID\":\"r\"}}"));
        s.pump();
        const std::vector<WirePacket> answers = packets(s.baseUnitEnd->written());
        QCOMPARE(answers[answers.size() - 2].message["result"].asString(), std::string("OK"));
        const Json::Value notice = answers.back().message;
        QCOMPARE(notice["method"].asString(), std::string("resource.resourceRemovedNotification"));
        QCOMPARE(notice["params"]["resourcesID"][0].asString(), std::string("r"));
        QCOMPARE(notice["params"]["reason"].asString(), std::string("resourceAdditionFailed"));
        QCOMPARE(s.baseUnit->resourceEvents().back(), std::string("aborted r"));
    }

    void removeReplyOnlyOnce()
    {
        ResourceSession s;
        ResourceModuleServer::RemoveResourceRequest request("r", s.baseUnit->resources(),
                                                            JsonRpcID(int32_t(96)));
        request.sendReply();
        const size_t written = s.baseUnitEnd->written().size();
        QVERIFY_EXCEPTION_THROWN(request.sendReply(), InvalidOperationError);
        QCOMPARE(s.baseUnitEnd->written().size(), written);
    }
};

QTEST_GUILESS_MAIN(TestResource)
#include "tst_Resource.moc"
