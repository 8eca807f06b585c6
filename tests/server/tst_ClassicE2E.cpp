#include "ClassicBaseUnitEmulator.h"
#include "QuietWorkers.h"
#include "TVKClientConnection.h"
#include "TVKNetworkConnectionClient.h"
#include "TVKPrefixedConnectionClient.h"
#include "TVKScreenGrabberData.h"
#include "TVKServer.h"
#include "TVKServerSideConnectionHandler.h"

#include <QTest>

#include <memory>
#include <vector>

namespace {
constexpr int cPoolSize = 20;

// The capture chain's pool: it holds each item once and reuses only items nobody else holds.
class FramePool
{
public:
    FramePool()
    {
        for (int id = 0; id < cPoolSize; ++id) {
            auto *item = new TVKScreenGrabberData(id, nullptr);
            item->mpLock(QStringLiteral("pool"));
            item->mvCodecType = 1;
            mvItems.push_back(item);
        }
    }
    ~FramePool()
    {
        for (TVKScreenGrabberData *item : mvItems)
            item->mpUnlock(QStringLiteral("pool"));
    }
    TVKScreenGrabberData *takeFree()
    {
        for (TVKScreenGrabberData *item : mvItems) {
            if (!item->mpIsInUse())
                return item;
        }
        return nullptr;
    }

private:
    std::vector<TVKScreenGrabberData *> mvItems;
};

QByteArray payloadOf(int frame)
{
    return QByteArray("frame-") + QByteArray::number(frame) +
           QByteArray(500 + frame, static_cast<char>('a' + frame % 26));
}
} // namespace

class ClassicE2ETest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        mvEmulator = std::make_unique<ClassicBaseUnitEmulator>();
        mvNetwork = std::make_unique<TVKNetworkConnectionClient>();
        mvPrefixed = std::make_unique<TVKPrefixedConnectionClient>(mvNetwork.get());
        mvPrefixed->mpSetPrefix(QStringLiteral("P"));
        mvServer = std::make_unique<TVKServer>(false);
        mvServer->mpSetConnectionClient(mvPrefixed.get());
        mvServer->mpSetOutgoingConnections(
            {qMakePair(QStringLiteral("127.0.0.1:%1").arg(mvEmulator->port()), QString())});
        QVERIFY(mvServer->mpStart());
    }
    void cleanup()
    {
        mvServer.reset();
        mvPrefixed.reset();
        mvNetwork.reset();
        mvEmulator.reset();
    }

    void keyExchangeAndDataChannelOpening()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!mvEmulator->sessionID().isEmpty(), 10000);
        QCOMPARE(mvEmulator->descriptors().value(0), QStringLiteral("P/<AdminConnection/>"));
        QCOMPARE(mvEmulator->sessionID(), session()->mpGetSessionID());
        QVERIFY(mvEmulator->dataConnectionEncrypted());
        QTRY_COMPARE_WITH_TIMEOUT(session()->mpGetConnectionState(), TVKConnected, 10000);
        QCOMPARE(mvEmulator->descriptors().value(1), QStringLiteral("P/<DataConnection sessionID=\"R1\"/>"));
        QTRY_VERIFY(mvEmulator->dataBlocks().size() >= 4);
        QList<int> types;
        for (const auto &block : mvEmulator->dataBlocks())
            types.append(block.type);
        QCOMPARE(types.mid(0, 4), (QList<int>{3, 4, 4, 3}));
        QCOMPARE(mvEmulator->dataBlocks().at(0).plain, QByteArray(1, '\1'));
        QVERIFY(mvEmulator->dataBlocks().at(1).plain.contains("VideoMetaData"));
        QTRY_VERIFY(mvEmulator->adminMessages().join(QString()).contains(QLatin1String("settingsChanged")));
    }

    void acknowledgedFramesArriveDecrypted()
    {
        QTRY_COMPARE_WITH_TIMEOUT(session()->mpGetConnectionState(), TVKConnected, 10000);
        FramePool pool;
        constexpr int cFrames = 45;
        for (int frame = 0; frame < cFrames; ++frame) {
            TVKScreenGrabberData *item = nullptr;
            QTRY_VERIFY((item = pool.takeFree()) != nullptr);
            feed(item, frame);
        }
        QTRY_COMPARE_WITH_TIMEOUT(videoBlocks().size(), cFrames, 10000);
        for (int frame = 0; frame < cFrames; ++frame)
            QCOMPARE(videoBlocks().at(frame), payloadOf(frame));
    }

    void unacknowledgedFramesStallCaptureUntilTheCheck()
    {
        mvEmulator->setAcknowledging(false);
        QTRY_COMPARE_WITH_TIMEOUT(session()->mpGetConnectionState(), TVKConnected, 10000);
        FramePool pool;
        int fed = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 1500) {
            if (TVKScreenGrabberData *item = pool.takeFree())
                feed(item, fed++);
            QTest::qWait(10);
        }
        QCOMPARE(fed, cPoolSize);
        QTRY_VERIFY_WITH_TIMEOUT(pool.takeFree() != nullptr, 7000);
        QVERIFY(clock.elapsed() >= 3000);
        QTRY_COMPARE(videoBlocks().size(), cPoolSize);
    }

    void closedDataSocketBringsANewAdminConnectionAfterThreeSeconds()
    {
        QTRY_COMPARE_WITH_TIMEOUT(session()->mpGetConnectionState(), TVKConnected, 10000);
        const qint64 closedAt = mvEmulator->now();
        mvEmulator->closeDataConnection();
        QTRY_COMPARE_WITH_TIMEOUT(mvEmulator->adminConnectTimes().size(), 2, 30000);
        const qint64 delay = mvEmulator->adminConnectTimes().at(1) - closedAt;
        QVERIFY2(delay >= 3000, QByteArray::number(delay).constData());
    }

private:
    TVKClientConnection *session() const
    {
        const auto sessions = mvServer->mpGetPrivate()->mfGetConnectionHandler()->mpGetConnections();
        return sessions.isEmpty() ? nullptr : sessions.first();
    }
    void feed(TVKScreenGrabberData *item, int frame)
    {
        item->mvPayload = payloadOf(frame);
        mvServer->mpGetPrivate()->mpOnVideoDataAvailable(
            TVKScreenGrabberDataWrapper(QStringLiteral("test"), item));
    }
    QList<QByteArray> videoBlocks() const
    {
        QList<QByteArray> blocks;
        for (const auto &block : mvEmulator->dataBlocks()) {
            if (block.type == 1)
                blocks.append(block.plain);
        }
        return blocks;
    }

    // The test feeds the frames itself.
    QuietWorkers mvWorkers;
    std::unique_ptr<ClassicBaseUnitEmulator> mvEmulator;
    std::unique_ptr<TVKNetworkConnectionClient> mvNetwork;
    std::unique_ptr<TVKPrefixedConnectionClient> mvPrefixed;
    std::unique_ptr<TVKServer> mvServer;
};

QTEST_GUILESS_MAIN(ClassicE2ETest)
#include "tst_ClassicE2E.moc"
