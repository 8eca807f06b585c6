#include "CapturingLogSink.h"
#include "DNSDeviceControl.h"
#include "TVKDesktop.h"
#include "TempDir.h"
#include "platform/fake/FakeDisplayConfiguration.h"
#include "platform/fake/FakeVirtualDisplayDriver.h"
#include "platform/linux/DeviceFileVirtualDisplayDriver.h"

#include <QDir>
#include <QThread>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <unistd.h>

// Xlib's macros clash with Qt's headers, so X comes last.
#include "platform/linux/X11DisplayConfiguration.h"

using platform::DisplayPathInfo;
using platform::FakeDisplayConfiguration;
using platform::FakeVirtualDisplayDriver;

Q_DECLARE_METATYPE(QList<QRect>)

namespace {

DisplayPathInfo pathInfo(int id, const QRect &geometry, bool primary = false, bool monitor = true)
{
    DisplayPathInfo info;
    info.id = id;
    info.deviceName = QStringLiteral("OUT%1").arg(id);
    info.geometry = geometry;
    info.primary = primary;
    if (monitor) {
        info.monitorDevicePath = QStringLiteral("ABC%1").arg(id);
        info.monitorFriendlyName = QStringLiteral("Screen %1").arg(id);
    }
    info.modes = {geometry.size(), QSize(1280, 720), QSize(640, 480)};
    return info;
}

// Two 1920x1080 monitors side by side, the first primary; the second has no monitor data.
std::vector<DisplayPathInfo> twoPaths()
{
    return {pathInfo(1, QRect(0, 0, 1920, 1080), true),
            pathInfo(2, QRect(1920, 0, 1920, 1080), false, false)};
}

QByteArray littleEndianWords(std::initializer_list<quint32> words)
{
    QByteArray bytes;
    for (quint32 word : words) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(char((word >> shift) & 0xff));
    }
    return bytes;
}

} // namespace

class DesktopConfigTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void positions_data();
    void positions();
    void pathsFromTheBackend();
    void zeroSizePathKeepsThePreviousSnapshot();
    void firstPathIsPrimaryWhenNoneIs();
    void modes_data();
    void modes();
    void extendingOntoAnIdleOutput();
    void driverWithoutActiveAdapterFails();
    void failedPlugIsRetriedAtTheFallbackSizeOnly();
    void pluggedButNotExtendingGivesUpAfterFiveAttempts();
    void bestResolution_data();
    void bestResolution();
    void driverOpensOnce();
    void missingDriverReportsTheSystemsText();
    void alreadyPluggedMonitorCountsAsSuccess();
    void monitorDescriptionOnTheWire();
    void saveAndRestore();
    void snapshotsStayWholeDuringRegeneration();
    void connectorTexts_data();
    void connectorTexts();
    void edidNames();

private:
    FakeDisplayConfiguration *install(std::vector<DisplayPathInfo> paths, bool extendable = true);

    FakeDisplayConfiguration *mvBackend = nullptr;
    FakeVirtualDisplayDriver *mvDriver = nullptr;
    CapturingLogSink *mvSink = nullptr;
    QList<int> mvWaits;
};

FakeDisplayConfiguration *DesktopConfigTest::install(std::vector<DisplayPathInfo> paths, bool extendable)
{
    auto backend = std::make_unique<FakeDisplayConfiguration>();
    backend->paths = std::move(paths);
    backend->validateResult = extendable ? 0 : 8;
    mvBackend = backend.get();
    TVKDesktop::mpResetDesktopConfig(std::move(backend));
    return mvBackend;
}

void DesktopConfigTest::init()
{
    auto driver = std::make_unique<FakeVirtualDisplayDriver>();
    // No driver unless a test says otherwise.
    driver->openResult = ENOENT;
    mvDriver = driver.get();
    DNSDeviceControl::mpInstance().mpUseDriver(std::move(driver));
    mvWaits.clear();
    TVKDesktop::mpSetDesktopConfigWait([this](int ms) { mvWaits.append(ms); });
    mvSink = CapturingLogSink::attach(0);
}

void DesktopConfigTest::cleanup()
{
    mvSink->detach();
    TVKDesktop::mpResetDesktopConfig(nullptr);
    TVKDesktop::mpSetDesktopConfigWait(nullptr);
    DNSDeviceControl::mpInstance().mpUseDriver(platform::createVirtualDisplayDriver());
}

void DesktopConfigTest::positions_data()
{
    QTest::addColumn<QList<QRect>>("geometries");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("one") << QList<QRect>{QRect(0, 0, 1920, 1080)} << QStringList{"Center"};
    QTest::newRow("three side by side")
        << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080), QRect(3840, 0, 1920, 1080)}
        << QStringList{"Left", "Center", "Right"};
    QTest::newRow("two side by side")
        << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)} << QStringList{"Left", "Right"};
    QTest::newRow("one above") << QList<QRect>{QRect(0, 1080, 1920, 1080), QRect(0, 0, 1920, 1080)}
                               << QStringList{"Bottom", "Top"};
    QTest::newRow("one below the middle of three")
        << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080), QRect(3840, 0, 1920, 1080),
                        QRect(1920, 1080, 1920, 1080)}
        << QStringList{"Left", "Center", "Right", "Bottom"};
}

void DesktopConfigTest::positions()
{
    QFETCH(QList<QRect>, geometries);
    QFETCH(QStringList, expected);
    std::vector<DisplayPathInfo> paths;
    for (int i = 0; i < geometries.size(); ++i)
        paths.push_back(pathInfo(i + 1, geometries[i], i == 0));
    install(paths);
    const TVKDesktopConfig config = TVKDesktop::mpGetDesktopConfig();
    QStringList actual;
    for (const TVKDesktopPath &path : config.paths)
        actual << path.position;
    QCOMPARE(actual, expected);
}

void DesktopConfigTest::pathsFromTheBackend()
{
    DisplayPathInfo turned = pathInfo(1, QRect(0, 0, 1920, 1080), true);
    turned.rotation = 90;
    turned.refreshRate = 60;
    turned.outputTechnology = QStringLiteral("HDMI");
    turned.modes = {QSize(1280, 720), QSize(1920, 1080), QSize(1280, 1024), QSize(1920, 1080),
                    QSize(1280, 720)};
    DisplayPathInfo idle = pathInfo(2, QRect(1080, 0, 1024, 768), false, false);
    idle.rotation = 180;
    idle.progressive = false;
    install({turned, idle});

    const TVKDesktopConfig config = TVKDesktop::mpGetDesktopConfig();
    QVERIFY(config.validConfig);
    QCOMPARE(config.paths.size(), 2);
    const TVKDesktopPath &first = config.paths[0];
    QCOMPARE(first.geometry, QRect(0, 0, 1080, 1920));
    QCOMPARE(first.rotation, 90);
    QCOMPARE(first.bitsPerPixel, 32);
    QVERIFY(first.active);
    QVERIFY(!first.virtualScreen);
    QCOMPARE(first.outputTechnology, QStringLiteral("HDMI"));
    QCOMPARE(first.monitorFriendlyName, QStringLiteral("Screen 1"));
    const QList<TVKDesktopResolution> sorted{
        TVKDesktopResolution(1920, 1080), TVKDesktopResolution(1280, 1024), TVKDesktopResolution(1280, 720)};
    QCOMPARE(first.resolutions, sorted);
    QCOMPARE(first.resolutions[0].aspectRatio, 1.78);
    QCOMPARE(first.resolutions[1].aspectRatio, 1.25);
    QCOMPARE(config.paths[1].geometry, QRect(1080, 0, 1024, 768));
    QCOMPARE(config.paths[1].rotation, 180);
    QVERIFY(!config.paths[1].progressive);
    QVERIFY(config.paths[1].virtualScreen);
    QCOMPARE(config.physicalScreenCount, 1);
    QCOMPARE(config.virtualScreenCount, 1);
    QCOMPARE(config.totalDesktopCount, 2);
    QVERIFY(config.extendedDesktopSupported);
    QCOMPARE(config.capturedId, 1);
    QVERIFY(config.capturedPath());
    QCOMPARE(config.capturedPath()->id, 1);

    TVKDesktop::mpLogDesktopConfig();
    QTRY_VERIFY(mvSink->contains(
        QStringLiteral("Path 0 --- ID: 1 - Primary: Yes - Active: Yes - Mode: 1080x1920@60p - Offset: 0x0")));
    QTRY_VERIFY(mvSink->contains(
        QStringLiteral("Path 1 --- ID: 2 - Primary: No - Active: Yes - Mode: 1024x768@0i - Offset: 1080x0")));
    QVERIFY(mvSink->contains(QStringLiteral("\tExtended Desktop Support: YES")));
}

void DesktopConfigTest::zeroSizePathKeepsThePreviousSnapshot()
{
    FakeDisplayConfiguration *backend = install(twoPaths());
    const TVKDesktopConfig before = TVKDesktop::mpGetDesktopConfig();
    QVERIFY(before.validConfig);

    backend->paths[1].geometry = QRect(1920, 0, 0, 1080);
    TVKDesktop::mpUpdateDesktopConfig();
    TVKDesktopConfig after = TVKDesktop::mpGetDesktopConfig();
    QVERIFY(!after.validConfig);
    QCOMPARE(after.paths, before.paths);
    after.validConfig = true;
    QCOMPARE(after, before);

    // A failed read is no better.
    backend->queryError = 11;
    TVKDesktop::mpUpdateDesktopConfig();
    QVERIFY(!TVKDesktop::mpGetDesktopConfig().validConfig);
    QTRY_VERIFY(mvSink->contains(QStringLiteral(
        "TVKDesktop - GenerateConfig: Return value of QueryDisplayConfig is fake error 11 (Error code 11)")));

    backend->queryError = 0;
    backend->paths = twoPaths();
    QVERIFY(TVKDesktop::mpGetDesktopConfig().validConfig);
}

void DesktopConfigTest::firstPathIsPrimaryWhenNoneIs()
{
    std::vector<DisplayPathInfo> paths = twoPaths();
    paths[0].primary = false;
    install(paths);
    const TVKDesktopConfig config = TVKDesktop::mpGetDesktopConfig();
    QVERIFY(config.validConfig);
    QVERIFY(config.paths[0].primary);
    QVERIFY(!config.paths[1].primary);
    QCOMPARE(config.capturedId, 1);
}

void DesktopConfigTest::modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("screenId");
    QTest::addColumn<bool>("extendable");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("capturedId");
    QTest::addColumn<int>("capturedMode");
    QTest::newRow("the captured id again") << 1 << 1 << false << true << 1 << 0;
    QTest::newRow("extended picks a non-primary path") << 1 << 0 << true << true << 2 << 1;
    QTest::newRow("extended by id") << 1 << 2 << true << true << 2 << 1;
    QTest::newRow("an id of the wrong kind falls back") << 1 << 1 << true << true << 1 << 0;
    QTest::newRow("main picks the primary") << 0 << 0 << true << true << 1 << 0;
    QTest::newRow("no extension support") << 1 << 0 << false << false << 1 << 0;
}

void DesktopConfigTest::modes()
{
    QFETCH(int, mode);
    QFETCH(int, screenId);
    QFETCH(bool, extendable);
    QFETCH(bool, result);
    QFETCH(int, capturedId);
    QFETCH(int, capturedMode);
    FakeDisplayConfiguration *backend = install(twoPaths(), extendable);
    QCOMPARE(TVKDesktop::mpGetDesktopConfig().capturedId, 1);
    if (mode == 0) // start from the other one, so that the switch shows
        QVERIFY(TVKDesktop::mpSetExtendedDesktopMode(TVKExtendedDesktop, 2));
    QCOMPARE(TVKDesktop::mpSetExtendedDesktopMode(TVKExtendedDesktopMode(mode), screenId), result);
    const TVKDesktopConfig config = TVKDesktop::mpGetDesktopConfig();
    QCOMPARE(config.capturedId, capturedId);
    QCOMPARE(int(config.mode), capturedMode);
    QCOMPARE(config.capturedPath()->id, capturedId);
    QCOMPARE(backend->extendCalls, 0);
}

void DesktopConfigTest::extendingOntoAnIdleOutput()
{
    FakeDisplayConfiguration *backend = install({pathInfo(1, QRect(0, 0, 1920, 1080), true)});
    backend->pathsAfterExtend = twoPaths();
    QCOMPARE(TVKDesktop::mpGetDesktopConfig().paths.size(), 1);
    QVERIFY(TVKDesktop::mpSetExtendedDesktopMode(TVKExtendedDesktop, 0));
    QCOMPARE(backend->extendCalls, 1);
    const TVKDesktopConfig config = TVKDesktop::mpGetDesktopConfig();
    QCOMPARE(config.paths.size(), 2);
    QCOMPARE(config.capturedId, 2);
    QCOMPARE(int(config.mode), 1);
    QVERIFY(mvDriver->openedPaths.isEmpty());
    // The new path is a virtual screen; without a native size its largest mode is applied.
    QCOMPARE(backend->resolutionCalls.size(), std::size_t(1));
    QCOMPARE(backend->resolutionCalls[0], std::make_pair(2, QSize(1920, 1080)));
}

void DesktopConfigTest::driverWithoutActiveAdapterFails()
{
    FakeDisplayConfiguration *backend = install({pathInfo(1, QRect(0, 0, 1920, 1080), true)});
    backend->extendResult = 8;
    mvDriver->openResult = 0;
    mvDriver->answer = [](unsigned long, const void *, void *output, std::size_t) {
        std::memset(output, 0, 4);
    };
    mvDriver->results = {0, 0, 31};
    const TVKDesktopConfig before = TVKDesktop::mpGetDesktopConfig();
    QVERIFY(!TVKDesktop::mpSetExtendedDesktopMode(TVKExtendedDesktop, 0));
    QCOMPARE(mvDriver->requests.size(), std::size_t(3));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(mvDriver->requests[std::size_t(i)].code,
                 DNSDeviceControl::kIoctlDesktopDuplicationAdapterIsActive);
        QCOMPARE(mvDriver->requests[std::size_t(i)].input, littleEndianWords({quint32(i)}));
    }
    QCOMPARE(TVKDesktop::mpGetDesktopConfig(), before);
    QTRY_VERIFY(mvSink->contains(QStringLiteral(
        "TVKDesktop - Ext Desktop Driver: Driver present, but did not find any active adapter.")));
    QVERIFY(mvSink->contains(
        QStringLiteral("TVKDesktop: Return value of SetDisplayConfig is fake error 8 (Error code 8)")));
    QVERIFY(mvSink->contains(
        QStringLiteral("TVKDesktop: Native functions not supported, using driver if available.")));

    // Nothing extended, so a restore has nothing to switch back.
    TVKDesktop::SaveDesktopState();
    TVKDesktop::RestoreDesktopState();
    QCOMPARE(backend->withdrawCalls, 0);
}

void DesktopConfigTest::failedPlugIsRetriedAtTheFallbackSizeOnly()
{
    FakeDisplayConfiguration *backend = install({pathInfo(1, QRect(0, 0, 2560, 1440), true)});
    backend->extendResult = 8;
    backend->primarySize = QSize(2560, 1440);
    mvDriver->openResult = 0;
    mvDriver->answer = [](unsigned long code, const void *, void *output, std::size_t) {
        if (code == DNSDeviceControl::kIoctlDesktopDuplicationAdapterIsActive)
            std::memset(output, 1, 4);
    };
    mvDriver->results = {0, 5, 5};
    QVERIFY(!TVKDesktop::mpSetExtendedDesktopMode(TVKExtendedDesktop, 0));
    QCOMPARE(mvDriver->requests.size(), std::size_t(3));
    QCOMPARE(mvDriver->requests[1].code, DNSDeviceControl::kIoctlMonitorPlug);
    QCOMPARE(mvDriver->requests[1].output, littleEndianWords({0, 0, 0, 0, 1, 2560, 1440, 21, 60}));
    QCOMPARE(mvDriver->requests[2].output, littleEndianWords({0, 0, 0, 0, 1, 1920, 1080, 21, 60}));
    QTRY_VERIFY(
        mvSink->contains(QStringLiteral("TVKDesktop - Ext Desktop Driver: Couldn't plug in monitor with any "
                                        "fallback resolution at all. Extended desktop not possible.")));
    QVERIFY(mvSink->contains(QStringLiteral(
        "TVKDesktop - Ext Desktop Driver: Couldn't plug in monitor... Requested resolution: 2560x1440")));
    QVERIFY(mvSink->contains(QStringLiteral(
        "TVKDesktop - Ext Desktop Driver: Couldn't plug in monitor with fallback resolution of 1920x1080")));
    QVERIFY(mvWaits.isEmpty());
}

void DesktopConfigTest::pluggedButNotExtendingGivesUpAfterFiveAttempts()
{
    FakeDisplayConfiguration *backend = install({pathInfo(1, QRect(0, 0, 1920, 1080), true)});
    backend->extendResult = 8;
    mvDriver->openResult = 0;
    mvDriver->answer = [](unsigned long code, const void *input, void *output, std::size_t) {
        // Adapter 1 is the active one.
        if (code == DNSDeviceControl::kIoctlDesktopDuplicationAdapterIsActive) {
            const int index = *static_cast<const unsigned char *>(input);
            std::memset(output, 0, 4);
            *static_cast<unsigned char *>(output) = index == 1;
        }
    };
    mvDriver->results = {0, 0, EEXIST};
    QVERIFY(!TVKDesktop::mpSetExtendedDesktopMode(TVKExtendedDesktop, 0));
    QCOMPARE(mvWaits, QList<int>({500, 500, 500, 500, 500}));
    QCOMPARE(backend->extendCalls, 6);
    QCOMPARE(mvDriver->requests[2].output.left(4), littleEndianWords({1}));
    QTRY_VERIFY(mvSink->contains(
        QStringLiteral("TVKDesktop - Ext Desktop Driver: Attached virtual monitor but could not extend.")));
    QVERIFY(mvSink->contains(QStringLiteral(
        "TVKDesktop - Ext Desktop Driver: Attempt 5 of 5 to set extended desktop configuration")));
    QVERIFY(mvSink->contains(QStringLiteral(
        "TVKDesktop - Ext Desktop Driver: Plugged in monitor with index 1 and resolution 1280x1024")));

    // The driver's monitor shows up at the third attempt of another request.
    backend->extendResults = {8, 8, 8, 0};
    backend->pathsAfterExtend = twoPaths();
    mvDriver->results = {0, 0, 0};
    mvWaits.clear();
    QVERIFY(TVKDesktop::mpSetExtendedDesktopMode(TVKExtendedDesktop, 0));
    QCOMPARE(mvWaits.size(), 3);
    QCOMPARE(TVKDesktop::mpGetDesktopConfig().capturedId, 2);
    TVKDesktop::RestoreDesktopState();
    QCOMPARE(backend->withdrawCalls, 0); // nothing saved, nothing restored
}

void DesktopConfigTest::bestResolution_data()
{
    QTest::addColumn<QSize>("native");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QSize>("winner");
    QTest::addColumn<QString>("line");
    QTest::newRow("no native size") << QSize(0, 0) << true << QSize(2560, 1600)
                                    << "Winner: 2560x1600 --- Score: 0";
    QTest::newRow("native 1920x1080")
        << QSize(1920, 1080) << true << QSize(1920, 1080)
        << "Tested: 1920x1080 --- Res Score: 0.25 --- AR Score: 0.75 --- Total Score: 1";
    QTest::newRow("native 0x1080") << QSize(0, 1080) << true << QSize(2560, 1600)
                                   << "Winner: 2560x1600 --- Score: 0";
    QTest::newRow("nothing above 0") << QSize(16000, 1) << false << QSize() << "Winner: -1x-1 --- Score: 0";
}

void DesktopConfigTest::bestResolution()
{
    QFETCH(QSize, native);
    QFETCH(bool, applied);
    QFETCH(QSize, winner);
    QFETCH(QString, line);
    std::vector<DisplayPathInfo> paths = twoPaths();
    paths[1].modes = {QSize(1280, 720), QSize(1920, 1080), QSize(2560, 1600), QSize(1280, 1024)};
    FakeDisplayConfiguration *backend = install(paths);
    TVKDesktop::mpSetNativeResolution(native.width(), native.height());
    QVERIFY(TVKDesktop::mpSetExtendedDesktopMode(TVKExtendedDesktop, 0));
    QTRY_VERIFY(mvSink->contains(QStringLiteral("Winner: ")));
    QVERIFY2(mvSink->contains(line), qPrintable(mvSink->messages().join('\n')));
    QVERIFY(!mvSink->contains(QStringLiteral("nan")));
    QCOMPARE(backend->resolutionCalls.empty(), !applied);
    if (applied) {
        QCOMPARE(backend->resolutionCalls.size(), std::size_t(1));
        QCOMPARE(backend->resolutionCalls[0], std::make_pair(2, winner));
        QVERIFY(TVKDesktop::mpGetDesktopConfig().validConfig);
    }
}

void DesktopConfigTest::driverOpensOnce()
{
    install({pathInfo(1, QRect(0, 0, 1920, 1080), true)}, false);
    mvDriver->openResult = 0;
    TVKDesktop::mpUpdateDesktopConfig();
    TVKDesktop::mpUpdateDesktopConfig();
    QCOMPARE(mvDriver->openedPaths, QStringList{QStringLiteral("\\\\.\\v3DDKHookCtrlVantu")});
    QVERIFY(TVKDesktop::mpGetDesktopConfig().extendedDesktopSupported);
    QTRY_COMPARE(
        mvSink->messages().count(QStringLiteral("TVKDesktop - Ext Desktop Driver: Loaded successfully? Yes")),
        3);
    QCOMPARE(mvSink->messages().count(
                 QStringLiteral("TVKDesktop - Ext Desktop Driver: Initialization returned Open")),
             1);
    QVERIFY(!DNSDeviceControl::mpInstance().Create(gDNSControlDevicePath));
    QCOMPARE(mvDriver->openedPaths.size(), 1);
}

void DesktopConfigTest::missingDriverReportsTheSystemsText()
{
    // The real device file, looked up from a folder that cannot hold it.
    TempDir dir;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    DNSDeviceControl::mpInstance().mpUseDriver(platform::createVirtualDisplayDriver());
    install({pathInfo(1, QRect(0, 0, 1920, 1080), true)}, false);
    const TVKDesktopConfig config = TVKDesktop::mpGetDesktopConfig();
    QVERIFY(QDir::setCurrent(previous));
    QVERIFY(!config.extendedDesktopSupported);
    QCOMPARE(QString::fromWCharArray(DNSDeviceControl::mpInstance().GetStatusText()),
             QString::fromLocal8Bit(std::strerror(ENOENT)));
    QTRY_VERIFY(mvSink->contains(QStringLiteral("TVKDesktop - Ext Desktop Driver: Loaded successfully? No")));
    QVERIFY(mvSink->contains(QStringLiteral("TVKDesktop - Ext Desktop Driver: Initialization returned %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(ENOENT)))));
    const QString trace =
        QStringLiteral("TVKDesktop - Ext Desktop Driver: Log message from driver; DNS [%1:%2]:"
                       "DNSDeviceBase::Create CreateFile failed! \\\\.\\v3DDKHookCtrlVantu "
                       "GetLastErrorReturned: %3\n")
            .arg(int(::getpid()), 4, 10, QLatin1Char('0'))
            .arg(int(::gettid()), 4, 10, QLatin1Char('0'))
            .arg(ENOENT);
    QVERIFY2(mvSink->contains(trace), qPrintable(mvSink->messages().join('\n')));
}

void DesktopConfigTest::alreadyPluggedMonitorCountsAsSuccess()
{
    auto fake = std::make_unique<FakeVirtualDisplayDriver>();
    FakeVirtualDisplayDriver *driver = fake.get();
    DNSDeviceControl control(std::move(fake));
    QVERIFY(control.Create(gDNSControlDevicePath));
    QCOMPARE(QString::fromWCharArray(control.GetStatusText()), QStringLiteral("Open"));
    DNSMonitorDescription description;
    bool already = true;
    QVERIFY(control.IoctlMonitorPlug(&description, DNSDeviceControl::kMonitorDescriptionSize, &already));
    QVERIFY(!already);
    driver->results = {EEXIST, EIO};
    QVERIFY(control.IoctlMonitorPlug(&description, DNSDeviceControl::kMonitorDescriptionSize, &already));
    QVERIFY(already);
    QVERIFY(!control.IoctlMonitorPlug(&description, DNSDeviceControl::kMonitorDescriptionSize, &already));
    QVERIFY(!already);
    QTRY_VERIFY(mvSink->contains(
        QStringLiteral(
            "DNSDeviceControl::IoctlMonitorPlug DeviceIoControl failed! GetLastErrorReturned: %1\n")
            .arg(EIO)));
    int active = -1;
    driver->results = {0};
    driver->answer = [](unsigned long, const void *, void *output, std::size_t) {
        const unsigned char yes[] = {7, 0, 0, 0};
        std::memcpy(output, yes, 4);
    };
    QVERIFY(control.IoctlDesktopDuplicationAdapterIsActive(3, &active));
    QCOMPARE(active, 7);
}

void DesktopConfigTest::monitorDescriptionOnTheWire()
{
    auto fake = std::make_unique<FakeVirtualDisplayDriver>();
    FakeVirtualDisplayDriver *driver = fake.get();
    DNSDeviceControl control(std::move(fake));
    QVERIFY(control.Create(gDNSControlDevicePath));
    DNSMonitorDescription description;
    description.adapterIndex = 2;
    description.width = 1920;
    description.height = 1200;
    bool already = false;
    QVERIFY(control.IoctlMonitorPlug(&description, DNSDeviceControl::kMonitorDescriptionSize, &already));
    QCOMPARE(driver->requests.size(), std::size_t(1));
    QCOMPARE(driver->requests[0].code, 0x224082ul);
    QVERIFY(driver->requests[0].input.isEmpty());
    QCOMPARE(driver->requests[0].output.toHex(), QByteArray("02000000000000000000000000000000010000008007000"
                                                            "0b0040000150000003c000000"));
}

void DesktopConfigTest::saveAndRestore()
{
    FakeDisplayConfiguration *backend = install({pathInfo(1, QRect(0, 0, 1920, 1080), true)});
    TVKDesktop::RestoreDesktopState(); // nothing saved yet
    QVERIFY(backend->appliedStates.empty());

    platform::DisplayState saved;
    saved.screenSize = QSize(1920, 1080);
    saved.crtcs.push_back({0x40, 0x50, 0, 0, 1, {0x60}});
    backend->state = saved;
    TVKDesktop::SaveDesktopState();
    backend->saveError = 2; // a failed save keeps what was saved
    backend->state = platform::DisplayState();
    TVKDesktop::SaveDesktopState();

    backend->pathsAfterExtend = twoPaths();
    QVERIFY(TVKDesktop::mpSetExtendedDesktopMode(TVKExtendedDesktop, 0));
    TVKDesktop::RestoreDesktopState();
    QCOMPARE(backend->appliedStates.size(), std::size_t(1));
    QCOMPARE(backend->appliedStates[0], saved);
    QCOMPARE(backend->withdrawCalls, 1);
    backend->applyResult = 8;
    TVKDesktop::RestoreDesktopState();
    QCOMPARE(backend->appliedStates.size(), std::size_t(2));
    QCOMPARE(backend->appliedStates[1], saved);
    QCOMPARE(backend->withdrawCalls, 2);
    QTRY_VERIFY(mvSink->contains(QStringLiteral("...failed!")));
    const QStringList messages = mvSink->messages();
    QCOMPARE(messages.count(QStringLiteral("TVKDesktop: Storing Desktop State...")), 1);
    QCOMPARE(messages.count(QStringLiteral("TVKDesktop: Restoring Desktop State...")), 2);
    QCOMPARE(messages.count(QStringLiteral("TVKDesktop: Disabling extended desktop...")), 2);
    QVERIFY(messages.contains(QStringLiteral("TVKDesktop - Save destkop state: Return value of "
                                             "QueryDisplayConfig is fake error 2 (Error code 2)")));
    QVERIFY(messages.contains(
        QStringLiteral("TVKDesktop: Return value of SetDisplayConfig is fake error 8 (Error code 8)")));
}

void DesktopConfigTest::snapshotsStayWholeDuringRegeneration()
{
    // Each read of the layout gives the next of three: two paths, three paths, one of zero size.
    class ChangingLayout : public FakeDisplayConfiguration
    {
    public:
        int queryPaths(std::vector<DisplayPathInfo> *result) override
        {
            static const std::vector<DisplayPathInfo> layouts[] = {
                twoPaths(),
                {pathInfo(1, QRect(0, 0, 1920, 1080), true), pathInfo(2, QRect(1920, 0, 1920, 1080)),
                 pathInfo(3, QRect(3840, 0, 1920, 1080), false, false)},
                {pathInfo(1, QRect(0, 0, 1920, 1080), true), pathInfo(2, QRect(1920, 0, 0, 0))}};
            *result = layouts[mvNext++ % 3];
            return 0;
        }

    private:
        int mvNext = 0;
    };
    TVKDesktop::mpResetDesktopConfig(std::make_unique<ChangingLayout>());
    QVERIFY(TVKDesktop::mpGetDesktopConfig().validConfig);
    std::atomic<bool> stop{false};
    std::atomic<int> broken{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop) {
                const TVKDesktopConfig config = TVKDesktop::mpGetDesktopConfig();
                const TVKDesktopPath *captured = config.capturedPath();
                const int paths = config.paths.size();
                if (config.totalDesktopCount != paths || paths < 2 || !captured ||
                    captured->id != config.capturedId || captured->geometry.isEmpty() ||
                    config.physicalScreenCount + config.virtualScreenCount != config.totalDesktopCount)
                    ++broken;
                ++reads;
            }
        });
    }
    for (int i = 0; i < 300; ++i) {
        TVKDesktop::mpSetExtendedDesktopMode(i % 2 ? TVKExtendedDesktop : TVKMainDesktop, 0);
        TVKDesktop::mpUpdateDesktopConfig();
    }
    QTRY_VERIFY(reads > 100);
    stop = true;
    for (std::thread &reader : readers)
        reader.join();
    QCOMPARE(broken.load(), 0);
}

void DesktopConfigTest::connectorTexts_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QString>("text");
    QTest::newRow("VGA") << QByteArray("VGA") << "VGA";
    QTest::newRow("DVI-D") << QByteArray("DVI-D") << "DVI";
    QTest::newRow("HDMI") << QByteArray("HDMI") << "HDMI";
    QTest::newRow("DisplayPort") << QByteArray("DisplayPort") << "DP (External)";
    QTest::newRow("Panel") << QByteArray("Panel") << "Internal";
    QTest::newRow("TV-Composite") << QByteArray("TV-Composite") << "Composite";
    QTest::newRow("TV-Component") << QByteArray("TV-Component") << "Component";
    QTest::newRow("none") << QByteArray() << "Other / Unknown";
    QTest::newRow("TV-SVideo") << QByteArray("TV-SVideo") << "Other / Unknown";
}

void DesktopConfigTest::connectorTexts()
{
    QFETCH(QByteArray, type);
    QFETCH(QString, text);
    QCOMPARE(platform::connectorTechnology(type), text);
}

void DesktopConfigTest::edidNames()
{
    QByteArray edid(128, '\0');
    const char header[] = "\x00\xff\xff\xff\xff\xff\xff\x00";
    std::memcpy(edid.data(), header, 8);
    // Maker "DEL" (4, 5, 12), product 0x40a3 stored low byte first.
    edid[8] = char(0x10);
    edid[9] = char(0xac);
    edid[10] = char(0xa3);
    edid[11] = char(0x40);
    QCOMPARE(platform::edidMonitorName(edid), QString());
    QCOMPARE(platform::edidMonitorId(edid), QStringLiteral("DEL40A3"));
    // A serial-number descriptor first, then the name.
    const char serial[] = "\x00\x00\x00\xff\x00"
                          "ABC123\n      ";
    const char name[] = "\x00\x00\x00\xfc\x00"
                        "Room Screen\n ";
    std::memcpy(edid.data() + 72, serial, 18);
    std::memcpy(edid.data() + 90, name, 18);
    QCOMPARE(platform::edidMonitorName(edid), QStringLiteral("Room Screen"));
    QCOMPARE(platform::edidMonitorName(edid.left(100)), QString());
    QCOMPARE(platform::edidMonitorId(QByteArray(128, 'x')), QString());
}

QTEST_GUILESS_MAIN(DesktopConfigTest)
#include "tst_DesktopConfig.moc"
