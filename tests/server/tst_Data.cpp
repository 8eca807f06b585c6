#include "ServerFixture.h"
#include "ServerTestRegistry.h"
#include "TVKScreenGrabberData.h"
#include "TVKServerSideDataConnection.h"

#include <QSignalSpy>

namespace {
// Gives no device at all, so a channel made through it never gets a connection.
class NullClient : public TVKConnectionClient
{
public:
    TVKAbstractConnection *mpAddConnection(const QString &, const QString &) override { return nullptr; }
    TVKAbstractUDPConnection *mpAddUDPConnection(const QString &, quint16, quint16, int) override
    {
        return nullptr;
    }
};
} // namespace

class DataTest : public QObject
{
    Q_OBJECT

private slots:
    void typeBytesFromVersionOnePointOneOn_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("typed");
        QTest::newRow("1.0.9") << "1.0.9" << false;
        QTest::newRow("1.1.0") << "1.1.0" << true;
        QTest::newRow("1.10.0") << "1.10.0" << true;
    }
    void typeBytesFromVersionOnePointOneOn()
    {
        QFETCH(QString, version);
        QFETCH(bool, typed);
        ServerFixture fixture(false);
        QVERIFY(fixture.establish(version));
        QTRY_VERIFY(fixture.dataBlocks(typed).size() >= 4);
        const QList<Block> blocks = fixture.dataBlocks(typed);
        QCOMPARE(blocks[0].payload, QByteArray(1, '\1'));
        QVERIFY(blocks[1].payload.startsWith("<Kavro>"));
        if (typed) {
            QCOMPARE(blocks[0].type, 3);
            QCOMPARE(blocks[1].type, 4);
        }
    }

    void encryptedBlocksKeepTheirTypeInClear()
    {
        ServerFixture fixture;
        QVERIFY(fixture.establish());
        TVKServerSideDataConnection *data = fixture.session()->mpGetDataConnection();
        fixture.clearWritten(fixture.data());
        const QByteArray frame(1000, 'f');
        QVERIFY(data->mpSendVideo(frame, 1));
        QVERIFY(data->mpSendVideo(QByteArray(""), 2));
        QTRY_COMPARE(fixture.dataBlocks().size(), 2);
        const QByteArray wire = fixture.written(fixture.data());
        QVERIFY(wire.contains(QByteArray::fromHex("000003f001")));
        const Block video = fixture.dataBlocks().at(0);
        QCOMPARE(video.type, 1);
        QCOMPARE(video.payload.size(), 1008);
        QByteArray plain;
        QVERIFY(
            gfSymmetricEncryption_DecryptData(video.payload, fixture.session()->mpGetSymmetricKey(), plain));
        QCOMPARE(plain, frame);
        QCOMPARE(fixture.dataBlocks().at(1).type, 2);
        QCOMPARE(fixture.dataBlocks().at(1).payload.size(), 16);
    }

    void refusedBlocks()
    {
        ServerFixture fixture;
        QVERIFY(fixture.establish());
        TVKServerSideDataConnection *data = fixture.session()->mpGetDataConnection();
        StreamCapture output(stdout);
        QVERIFY(!data->mpSendVideo(QByteArray(), 1));
        QCOMPARE(output.text(), QByteArray("mpSendVideo: aDataBlock.isNull() returned true\n"));
        output.restore();

        NullClient none;
        TVKServerSideDataConnection without(fixture.session(), QStringLiteral("a"), QString(),
                                            QStringLiteral("R9"), true, &none, false);
        QVERIFY(!without.mpSendVideo(QByteArray("x"), 1));
    }

    void droppedChannelEndsTheSessionAndIsRetried()
    {
        ServerFixture fixture;
        QVERIFY(fixture.establish());
        const QString firstID = fixture.session()->mpGetSessionID();
        QSignalSpy removed(fixture.server(), &TVKServerP::sgConnectionRemoved);
        QElapsedTimer clock;
        clock.start();
        fixture.drop(fixture.data());
        QTRY_COMPARE(removed.count(), 1);
        QCOMPARE(removed.first().first().toString(), firstID);
        QVERIFY(fixture.handler()->mpGetConnections().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(fixture.mvClient.mvMade.size(), 3, 5000);
        QVERIFY2(clock.elapsed() >= 3000, QByteArray::number(clock.elapsed()).constData());
        QCOMPARE(fixture.mvClient.mvMade[2].descriptor, QStringLiteral("<AdminConnection/>"));
        QCOMPARE(fixture.mvClient.mvMade[2].address, QStringLiteral("10.0.0.1:9876"));
        QVERIFY(fixture.session()->mpGetSessionID() != firstID);
    }
};

SERVER_TEST(DataTest, "data")
#include "tst_Data.moc"
