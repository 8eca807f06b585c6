#include "ServerTestRegistry.h"
#include "TVKRateScaling.h"

#include <QTest>

class TestRateScaling : public QObject
{
    Q_OBJECT
private slots:
    void frameRate_data()
    {
        QTest::addColumn<float>("maximum");
        QTest::addColumn<float>("client");
        QTest::addColumn<uint>("bandwidth");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<bool>("framesSinceLast");
        QTest::addColumn<float>("channel");
        QTest::addColumn<float>("rate");
        QList<int> frames;
        for (int frame = 0; frame < 30; ++frame)
            frames.append(100000);
        QTest::newRow("bandwidth bound")
            << 30.0f << 25.0f << 1572864u << frames << true << 15.72864f << 15.72864f;
        QTest::newRow("no frame this period")
            << 30.0f << 25.0f << 1572864u << frames << false << 30.0f << 25.0f;
        QTest::newRow("no recent frames")
            << 30.0f << 1000.0f << 1572864u << QList<int>() << true << 30.0f << 30.0f;
        QTest::newRow("no budget") << 20.0f << 1000.0f << 0u << frames << true << 20.0f << 20.0f;
        QTest::newRow("slow client") << 30.0f << 0.5f << 10000000u << QList<int>{1000} << true << 10000.0f
                                     << 1.0f;
        QTest::newRow("tiny budget") << 30.0f << 25.0f << 10u << QList<int>{1000} << true << 0.01f << 1.0f;
    }
    void frameRate()
    {
        QFETCH(float, maximum);
        QFETCH(float, client);
        QFETCH(uint, bandwidth);
        QFETCH(QList<int>, sizes);
        QFETCH(bool, framesSinceLast);
        QFETCH(float, channel);
        QFETCH(float, rate);
        const TVKFrameSizeStats stats = gfFrameSizeStats(sizes);
        const TVKFrameRateChoice choice =
            gfChooseFrameRate(maximum, client, bandwidth, stats.average, framesSinceLast);
        QCOMPARE(choice.channelRate, channel);
        QCOMPARE(choice.frameRate, rate);
    }

    void frameSizeStats()
    {
        const TVKFrameSizeStats none = gfFrameSizeStats({});
        QCOMPARE(none.average, 0);
        QCOMPARE(none.smallest, 1000000);
        QCOMPARE(none.largest, 0);
        // The sum of large frames overflows 32 bits; the average cuts its fraction.
        const TVKFrameSizeStats some = gfFrameSizeStats({2000000000, 2000000001, 7});
        QCOMPARE(some.average, 1333333336);
        QCOMPARE(some.smallest, 7);
        QCOMPARE(some.largest, 2000000001);
    }

    void scaling_data()
    {
        QTest::addColumn<QSize>("region");
        QTest::addColumn<QSize>("maximum");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QSize>("scaled");
        QTest::addColumn<QSize>("padding");
        QTest::addColumn<bool>("kept");
        QTest::newRow("factor above 0.8") << QSize(1366, 768) << QSize(1920, 1080) << QSize(-1, -1) << true
                                          << QSize(1366, 768) << QSize(10, 0) << true;
        QTest::newRow("target bounds") << QSize(2560, 1600) << QSize(2560, 1600) << QSize(1280, 720) << true
                                       << QSize(1152, 720) << QSize(0, 0) << false;
        QTest::newRow("target without maximum") << QSize(2560, 1600) << QSize(-1, -1) << QSize(1280, 720)
                                                << true << QSize(1152, 720) << QSize(0, 0) << false;
        QTest::newRow("smaller of target and maximum")
            << QSize(3840, 2160) << QSize(1280, 720) << QSize(1920, 1080) << true << QSize(1280, 720)
            << QSize(0, 0) << false;
        QTest::newRow("exactly 0.8 scales") << QSize(1000, 500) << QSize(-1, -1) << QSize(800, 400) << true
                                            << QSize(800, 400) << QSize(0, 0) << false;
        QTest::newRow("zero target is none") << QSize(2560, 1600) << QSize(1920, 1080) << QSize(0, 0) << true
                                             << QSize(1728, 1080) << QSize(0, 0) << false;
        QTest::newRow("no bound at all") << QSize(1001, 601) << QSize(-1, -1) << QSize(-1, -1) << true
                                         << QSize(1001, 601) << QSize(7, 1) << true;
        QTest::newRow("scaling off") << QSize(2560, 1600) << QSize(1280, 720) << QSize(1280, 720) << false
                                     << QSize(2560, 1600) << QSize(0, 0) << false;
    }
    void scaling()
    {
        QFETCH(QSize, region);
        QFETCH(QSize, maximum);
        QFETCH(QSize, target);
        QFETCH(bool, enabled);
        QFETCH(QSize, scaled);
        QFETCH(QSize, padding);
        QFETCH(bool, kept);
        const TVKScaledResolution result = gfComputeScaledResolution(region, maximum, target, enabled);
        QVERIFY(result.valid);
        QCOMPARE(result.size, scaled);
        QCOMPARE(QSize(result.paddingX, result.paddingY), padding);
        QCOMPARE(result.keptBecauseFactorTooBig, kept);
    }

    void emptyRegionIsNoCapture()
    {
        for (const QSize &region : {QSize(0, 0), QSize(1920, 0), QSize(-5, 100)})
            QVERIFY(!gfComputeScaledResolution(region, QSize(1920, 1080), QSize(1280, 720), true).valid);
    }
};

SERVER_TEST(TestRateScaling, "rate_scaling")
#include "tst_RateScaling.moc"
