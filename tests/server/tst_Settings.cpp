#include "ServerFixture.h"
#include "ServerTestRegistry.h"
#include "TVKTimestampProvider.h"

namespace {
QString settingsFrom(const QStringList &messages)
{
    const QStringList settings = messages.filter(QStringLiteral("settingsChanged"));
    return settings.isEmpty() ? QString() : settings.last();
}
} // namespace

class SettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void frameRateAtOrBelowZeroBecomesOne_data()
    {
        QTest::addColumn<float>("rate");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0f << "1";
        QTest::newRow("negative") << -5.0f << "1";
        QTest::newRow("fraction") << 12.5f << "12.5";
    }
    void frameRateAtOrBelowZeroBecomesOne()
    {
        QFETCH(float, rate);
        QFETCH(QString, text);
        ServerFixture fixture;
        QVERIFY(fixture.establish());
        fixture.clearWritten(fixture.admin());
        fixture.mvServer->mpSetMaximumFrameRate(rate);
        QCOMPARE(fixture.server()->mfGetMaximumFrameRate(), text.toFloat());
        QCOMPARE(fixture.server()->mfGetFrameRate(), text.toFloat());
        QTRY_VERIFY(!fixture.adminMessages().filter(QStringLiteral("setMaximumFrameRate")).isEmpty());
        QVERIFY(settingsFrom(fixture.adminMessages()).contains(QStringLiteral("frameRate='%1'").arg(text)));
        QCOMPARE(
            fixture.adminMessages().filter(QStringLiteral("setMaximumFrameRate")).first(),
            QStringLiteral(
                "<Kavro><Notify><Action command='setMaximumFrameRate'/><Result value='%1'/></Notify></Kavro>")
                .arg(text));
    }

    void imageQualityUnderH264StillNotifies()
    {
        ServerFixture fixture;
        QVERIFY(fixture.establish());
        fixture.mvServer->mpSetCodecType(TVKCodecTypeH264);
        QCOMPARE(fixture.server()->mfGetCodecType(), TVKCodecTypeH264);
        fixture.clearWritten(fixture.admin());
        fixture.mvServer->mpSetImageQuality(60);
        QTRY_VERIFY(!fixture.adminMessages().filter(QStringLiteral("setImageQuality")).isEmpty());
        QVERIFY(settingsFrom(fixture.adminMessages()).contains(QLatin1String("imageQuality='0'")));
        QVERIFY(fixture.adminMessages().contains(QStringLiteral(
            "<Kavro><Notify><Action command='setImageQuality'/><Result value='60'/></Notify></Kavro>")));

        fixture.mvServer->mpSetCodecType(TVKCodecTypeHybrid);
        fixture.mvServer->mpSetImageQuality(60);
        QCOMPARE(fixture.server()->mfGetImageQuality(), 60);
    }

    void storedValues()
    {
        TVKServer server(false);
        TVKServerP *p = server.mpGetPrivate();
        server.mpSetMaximumCPULoad(250);
        QCOMPARE(p->mfGetMaximumCPULoad(), 100u);
        server.mpSetBlankingPolicy(0);
        QVERIFY(p->mfIsBlanking());
        server.mpSetBlankingPolicy(2);
        QVERIFY(p->mfIsBlanking());
        server.mpSetBlankingPolicy(3);
        QVERIFY(!p->mfIsBlanking());
        server.mpSetBlankingPolicy(2);
        QVERIFY(!p->mfIsBlanking());
        QCOMPARE(p->mfGetBlankingPolicy(), 2);

        QVERIFY(p->mfGetTimestampProvider() != nullptr);
        server.mpSetTimestampProvider(nullptr);
        QVERIFY(p->mfGetTimestampProvider() == nullptr);
        QCOMPARE(p->mfGetTimestampProxy()->mpGetTimestamp(), 0u);
    }

    void startTwiceOpensOnce()
    {
        ServerFixture fixture;
        QVERIFY(fixture.mvServer->mpStart());
        QVERIFY(fixture.mvServer->mpStart());
        QCOMPARE(fixture.mvClient.mvMade.size(), 1);
        fixture.mvServer->mpStop();
        QVERIFY(fixture.handler()->mpGetConnections().isEmpty());
        QVERIFY(fixture.mvServer->mpStart());
        QCOMPARE(fixture.mvClient.mvMade.size(), 2);
    }

    void unknownCodecLeavesNoCodec()
    {
        ServerFixture fixture;
        QVERIFY(fixture.establish());
        fixture.clearWritten(fixture.data());
        fixture.mvServer->mpSetCodecType(static_cast<TVKCodecType>(7));
        QVERIFY(fixture.server()->mfGetCodec() == nullptr);
        QCOMPARE(fixture.server()->mfGetImageQuality(), 0);
        QTRY_VERIFY(!fixture.dataBlocks().isEmpty());
        QByteArray plain;
        QVERIFY(gfSymmetricEncryption_DecryptData(fixture.dataBlocks().first().payload,
                                                  fixture.session()->mpGetSymmetricKey(), plain));
        QCOMPARE(plain, QByteArray(1, '\7'));
        fixture.server()->mfGetConnectionHandler()->mpResetEncoder();
        QVERIFY(fixture.mvLog->contains(QStringLiteral("no encoder to reset")));
    }
};

SERVER_TEST(SettingsTest, "settings")
#include "tst_Settings.moc"
