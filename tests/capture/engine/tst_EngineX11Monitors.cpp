#include "DummyXorg.h"
#include "EngineFixture.h"
#include "GrabixDisplays.h"

#include "platform/fake/FakeRegistryStore.h"

#include <QTest>

// Display numbering on an X server with three monitors side by side.
class EngineX11MonitorsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void monitorsAreNumberedInTheServersOrder();
    void thirdMonitorIsCapturedFromItsOrigin();

private:
    DummyXorg mvServer;
    platform::FakeRegistryStore mvRegistry;
};

void EngineX11MonitorsTest::initTestCase()
{
    const QString error = mvServer.start(5120, 1080);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Only DUMMY0 comes with modes; the others get theirs added.
    const QList<QStringList> steps{{"--newmode", "m1920", "173.00", "1920", "2048", "2248", "2576", "1080",
                                    "1083", "1088", "1120", "-hsync", "+vsync"},
                                   {"--newmode", "m1280", "109.00", "1280", "1368", "1496", "1712", "1024",
                                    "1027", "1034", "1063", "-hsync", "+vsync"},
                                   {"--addmode", "DUMMY1", "m1920"},
                                   {"--addmode", "DUMMY2", "m1280"},
                                   {"--output", "DUMMY0", "--mode", "1920x1080", "--pos", "0x0", "--primary",
                                    "--output", "DUMMY1", "--mode", "m1920", "--pos", "1920x0", "--output",
                                    "DUMMY2", "--mode", "m1280", "--pos", "3840x0"}};
    for (const QStringList &arguments : steps) {
        const QString output = DummyXorg::xrandr(arguments);
        QVERIFY2(!output.contains("failed"), qPrintable(output));
    }
    GrabixGetPlatform().registry = [this] { return &mvRegistry; };
}

void EngineX11MonitorsTest::cleanupTestCase()
{
    GrabixResetPlatform();
}

void EngineX11MonitorsTest::monitorsAreNumberedInTheServersOrder()
{
    std::vector<platform::DisplayDevice> list;
    QVERIFY(EnumDisplayDeviceList(&list));
    QCOMPARE(int(list.size()), 3);
    QCOMPARE(list[0].geometry, QRect(0, 0, 1920, 1080));
    QCOMPARE(list[1].geometry, QRect(1920, 0, 1920, 1080));
    QCOMPARE(list[2].geometry, QRect(3840, 0, 1280, 1024));
    QVERIFY(list[0].primary);
    QVERIFY(IsDisplayAttached(0));
    QVERIFY(!IsCapturableDisplay(0));
    QVERIFY(IsCapturableDisplay(3));
    QVERIFY(!IsCapturableDisplay(4));
    QCOMPARE(PrimaryDisplayIndex(), 1);
    int width = 0, height = 0, bits = 0, x = 0, y = 0, number = 0;
    QVERIFY(GetDisplayGeometry(0, &width, &height, &bits, &x, &y, &number));
    QCOMPARE(QRect(x, y, width, height), QRect(0, 0, 1920, 1080));
    QCOMPARE(bits, 32);
    std::string name;
    QVERIFY(GetDisplayDeviceName(0, &name));
    QCOMPARE(QString::fromStdString(name), list[0].name);
}

void EngineX11MonitorsTest::thirdMonitorIsCapturedFromItsOrigin()
{
    TempDir logDir;
    EngineLogFolder folder(logDir.path());
    BlockCollector blocks;
    CGrabix engine;
    engine.SetScreenCapture(3);
    int width = 0, height = 0;
    engine.GetWindowSize(&width, &height);
    QCOMPARE(QSize(width, height), QSize(1280, 1024));
    engine.SetSourceSizeFromWindow(0);
    QCOMPARE(engine.Open(&BlockCollector::callback, &blocks, width, height), 0);
    QVERIFY(engine.Start());
    QTRY_VERIFY_WITH_TIMEOUT(blocks.count() >= 1, 10000);
    engine.Close();
    const auto delivered = blocks.take();
    QCOMPARE(QSize(delivered[0].block.width, delivered[0].block.height), QSize(1280, 1024));
    QVERIFY(folder.text().contains("GetWindow W:1280 H:1024 B:32 X:3840 Y:0."));
}

QTEST_GUILESS_MAIN(EngineX11MonitorsTest)
#include "tst_EngineX11Monitors.moc"
