#include "CapturingLogSink.h"
#include "DummyXorg.h"
#include "TVKDesktop.h"

#include <QTest>

// The display configuration on an X server with several outputs.
class DesktopConfigX11Test : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void threeMonitorsSideBySide();
    void resolutionChangeIsUndoneByRestore();
    void extendingOntoIdleOutputsIsUndoneByRestore();

private:
    static QString run(const QStringList &arguments) { return DummyXorg::xrandr(arguments); }
    static QString listMonitors() { return run({"--listmonitors"}); }

    DummyXorg mvServer;
    CapturingLogSink *mvSink = nullptr;
};

void DesktopConfigX11Test::initTestCase()
{
    const QString error = mvServer.start(5760, 1080);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // One after the other: the mode must exist before it is added.
    const QList<QStringList> steps{{"--newmode", "m1920", "173.00", "1920", "2048", "2248", "2576", "1080",
                                    "1083", "1088", "1120", "-hsync", "+vsync"},
                                   {"--addmode", "DUMMY1", "m1920"},
                                   {"--addmode", "DUMMY2", "m1920"}};
    for (const QStringList &step : steps) {
        const QString output = run(step);
        QVERIFY2(!output.contains("failed"), qPrintable(output));
    }
}

void DesktopConfigX11Test::init()
{
    const QString laidOut = run({"--output", "DUMMY0", "--mode", "1920x1080", "--pos", "0x0", "--primary",
                                 "--output", "DUMMY1", "--mode", "m1920", "--pos", "1920x0", "--output",
                                 "DUMMY2", "--mode", "m1920", "--pos", "3840x0"});
    QVERIFY2(!laidOut.contains("failed"), qPrintable(laidOut));
    QVERIFY(listMonitors().startsWith("Monitors: 3"));
    TVKDesktop::mpResetDesktopConfig(nullptr);
    mvSink = CapturingLogSink::attach(0);
}

void DesktopConfigX11Test::cleanup()
{
    mvSink->detach();
    TVKDesktop::mpResetDesktopConfig(nullptr);
}

void DesktopConfigX11Test::threeMonitorsSideBySide()
{
    const QString before = listMonitors();
    TVKDesktop::SaveDesktopState();
    TVKDesktopConfig config = TVKDesktop::mpGetDesktopConfig();
    QVERIFY(config.validConfig);
    QCOMPARE(config.paths.size(), 3);
    QStringList positions;
    for (int i = 0; i < 3; ++i) {
        const TVKDesktopPath &path = config.paths[i];
        positions << path.position;
        QCOMPARE(path.id, i + 1);
        QCOMPARE(path.geometry, QRect(1920 * i, 0, 1920, 1080));
        QCOMPARE(path.primary, i == 0);
        QCOMPARE(path.deviceString, QStringLiteral("DUMMY%1").arg(i));
        QVERIFY(path.virtualScreen);
        QCOMPARE(path.bitsPerPixel, 32);
        QVERIFY(path.refreshRate > 0);
        QCOMPARE(path.resolutions.first().width, 1920);
    }
    QCOMPARE(positions, QStringList({"Left", "Center", "Right"}));
    QVERIFY(config.extendedDesktopSupported);
    QCOMPARE(config.capturedId, 1);
    QCOMPARE(config.totalDesktopCount, 3);
    QCOMPARE(config.virtualScreenCount, 3);

    TVKDesktop::mpLogDesktopConfig();
    QTRY_VERIFY(mvSink->contains(QStringLiteral("Current Desktop Config:")));
    QTRY_VERIFY(
        mvSink->contains(QStringLiteral("Path 2 --- ID: 3 - Primary: No - Active: Yes - Mode: 1920x1080@")));

    QVERIFY(TVKDesktop::mpSetExtendedDesktopMode(TVKExtendedDesktop, 0));
    config = TVKDesktop::mpGetDesktopConfig();
    QCOMPARE(int(config.mode), 1);
    QVERIFY(config.capturedId == 2 || config.capturedId == 3);
    QVERIFY(!config.capturedPath()->primary);
    QVERIFY(TVKDesktop::mpSetExtendedDesktopMode(TVKMainDesktop, 0));
    config = TVKDesktop::mpGetDesktopConfig();
    QCOMPARE(config.capturedId, 1);
    QVERIFY(config.capturedPath()->primary);

    TVKDesktop::RestoreDesktopState();
    QCOMPARE(listMonitors(), before);
}

void DesktopConfigX11Test::resolutionChangeIsUndoneByRestore()
{
    const QString before = listMonitors();
    TVKDesktop::SaveDesktopState();
    QVERIFY(TVKDesktop::mpGetDesktopConfig().validConfig);
    QVERIFY(TVKDesktop::SetResolution(3, 1280, 1024));
    const TVKDesktopConfig config = TVKDesktop::mpGetDesktopConfig();
    QCOMPARE(config.paths[2].geometry, QRect(3840, 0, 1280, 1024));
    QVERIFY(listMonitors().contains("1280/"));
    QVERIFY(!TVKDesktop::SetResolution(3, 1234, 567));
    QTRY_VERIFY(
        mvSink->contains(QStringLiteral("TVKDesktop - SetResolution: Return value of SetDisplayConfig is ")));

    TVKDesktop::RestoreDesktopState();
    QCOMPARE(listMonitors(), before);
    TVKDesktop::mpUpdateDesktopConfig();
    QCOMPARE(TVKDesktop::mpGetDesktopConfig().paths[2].geometry, QRect(3840, 0, 1920, 1080));
}

void DesktopConfigX11Test::extendingOntoIdleOutputsIsUndoneByRestore()
{
    QVERIFY(!run({"--output", "DUMMY1", "--off", "--output", "DUMMY2", "--off"}).contains("failed"));
    const QString before = listMonitors();
    QVERIFY(before.startsWith("Monitors: 1"));
    TVKDesktop::SaveDesktopState();
    TVKDesktopConfig config = TVKDesktop::mpGetDesktopConfig();
    QCOMPARE(config.paths.size(), 1);
    QCOMPARE(config.paths[0].position, QStringLiteral("Center"));
    QVERIFY(config.extendedDesktopSupported);

    QVERIFY(TVKDesktop::mpSetExtendedDesktopMode(TVKExtendedDesktop, 0));
    QVERIFY(listMonitors().startsWith("Monitors: 3"));
    config = TVKDesktop::mpGetDesktopConfig();
    QCOMPARE(config.paths.size(), 3);
    QCOMPARE(int(config.mode), 1);
    QVERIFY(config.capturedId != 1);
    QCOMPARE(config.capturedPath()->geometry.left(), 1920 * (config.capturedId - 1));

    TVKDesktop::RestoreDesktopState();
    QTRY_VERIFY(mvSink->contains(QStringLiteral("TVKDesktop: Disabling extended desktop...")));
    QCOMPARE(listMonitors(), before);
    QVERIFY(!mvSink->contains(QStringLiteral("...failed!")));
}

QTEST_GUILESS_MAIN(DesktopConfigX11Test)
#include "tst_DesktopConfigX11.moc"
