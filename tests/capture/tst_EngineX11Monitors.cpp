#include "EngineFixture.h"
#include "GrabixDisplays.h"
#include "TempDir.h"

#include "platform/fake/FakeRegistryStore.h"

#include <QProcess>
#include <QtTest>

// Display numbering on an X server with three monitors side by side (Xorg with the dummy driver,
// which Xvfb cannot stand in for).
class EngineX11MonitorsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void monitorsAreNumberedInTheServersOrder();
    void thirdMonitorIsCapturedFromItsOrigin();

private:
    TempDir mvDir;
    QProcess mvServer;
    platform::FakeRegistryStore mvRegistry;
};

void EngineX11MonitorsTest::initTestCase()
{
    const QByteArray config = R"(Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 5120 1080
    EndSubSection
EndSection
)";
    const QString configPath = mvDir.write("xorg.conf", config);
    mvServer.start("Xorg", {"-displayfd", "1", "-config", configPath, "-logfile", mvDir.file("xorg.log"),
                            "-noreset", "-nolisten", "tcp"});
    QVERIFY2(mvServer.waitForStarted(10000), "Xorg did not start");
    QTRY_VERIFY_WITH_TIMEOUT(mvServer.canReadLine() || mvServer.state() != QProcess::Running, 20000);
    const QByteArray number = mvServer.readLine().trimmed();
    QVERIFY2(!number.isEmpty(), "Xorg gave no display number");
    qputenv("DISPLAY", ":" + number);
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
        QProcess xrandr;
        xrandr.start("xrandr", arguments);
        QVERIFY(xrandr.waitForFinished(20000));
        QVERIFY2(xrandr.exitCode() == 0, qPrintable(arguments.join(' ')));
    }
    GrabixGetPlatform().registry = [this] { return &mvRegistry; };
}

void EngineX11MonitorsTest::cleanupTestCase()
{
    GrabixResetPlatform();
    mvServer.terminate();
    mvServer.waitForFinished(10000);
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
