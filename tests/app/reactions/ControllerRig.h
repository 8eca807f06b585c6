#pragma once

#include "BaseUnitConnectionThread.h"
#include "BatteryMonitor.h"
#include "ButtonDetector.h"
#include "ClientCore.h"
#include "DNSDeviceControl.h"
#include "GrabixPlatform.h"
#include "PowerSupplyTree.h"
#include "TVKDesktop.h"
#include "WindowsSessionInfo.h"
#include "platform/fake/FakeDesktopComposition.h"
#include "platform/fake/FakeDisplayConfiguration.h"
#include "platform/fake/FakeRegistryStore.h"
#include "platform/fake/FakeSessionEventSource.h"
#include "platform/fake/FakeSessionProbe.h"
#include "platform/fake/FakeVirtualDisplayDriver.h"
#include "platform/linux/SysfsPowerStatus.h"
#include "platform/linux/SysfsVolumeLookup.h"

#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <cerrno>
#include <memory>

// A connection thread that records the controller's calls ("mpSetSystemIsLocked(true)") in a list that
// outlives it, and ends like the real one: shutting down runs an empty thread, whose end reaches the
// controller, and the object then deletes itself.
class FakeConnectionThread : public BaseUnitConnectionThread
{
public:
    explicit FakeConnectionThread(std::shared_ptr<QStringList> apCalls)
        : BaseUnitConnectionThread(NoConnection{}), mvCalls(std::move(apCalls))
    {
    }

    void mpAddToDisplay(bool aMeOnly) override { mfRecord("mpAddToDisplay", aMeOnly); }
    void mpRemoveFromDisplay() override { mfRecord("mpRemoveFromDisplay"); }
    void mpBackupComposition() override { mfRecord("mpBackupComposition"); }
    void mpSendCloseMessageToDongle() override { mfRecord("mpSendCloseMessageToDongle"); }
    void mpSetCapturingEngineType(TVKCapturingEngineType aType) override
    {
        mfRecord("mpSetCapturingEngineType", int(aType));
    }
    void mpSetSystemIsLocked(bool aLocked) override { mfRecord("mpSetSystemIsLocked", aLocked); }
    void mpSetCurrentDesktopIsOriginalDesktop(bool aOriginal) override
    {
        mfRecord("mpSetCurrentDesktopIsOriginalDesktop", aOriginal);
    }
    void mpDoPerformanceTest(QString aFileName) override { mfRecord("mpDoPerformanceTest", aFileName); }
    void mpShowMessageOnDisplay(QString aTitle, QString aMessage) override
    {
        mvCalls->append(QStringLiteral("mpShowMessageOnDisplay(%1|%2)").arg(aTitle, aMessage));
    }
    void mpShutdown(bool aWait) override
    {
        mfRecord("mpShutdown", aWait);
        if (mvShutDown)
            return;
        mvShutDown = true;
        connect(this, &QThread::finished, this, &QObject::deleteLater);
        start();
        if (aWait)
            wait();
    }

    // Pretends the connection reached the Base Unit.
    void mpConnect() { emit sgConnected(); }

protected:
    void run() override {}

private:
    void mfRecord(const char *aName) { mvCalls->append(QLatin1String(aName) + QStringLiteral("()")); }
    void mfRecord(const char *aName, const QVariant &aValue)
    {
        mvCalls->append(QStringLiteral("%1(%2)").arg(QLatin1String(aName), aValue.toString()));
    }

    std::shared_ptr<QStringList> mvCalls;
    bool mvShutDown = false;
};

// A controller over doubles: connection threads that record, a session source raised by hand, a battery
// on a prepared power-supply tree, no Button, a display layout of one monitor, a composition that can be
// switched, and an in-memory store for the capture engine's backups. Build one per test.
class ControllerRig
{
public:
    struct Options
    {
        bool noVersionCheck = false;
        bool batteryStatistics = false;
        int batteryThreshold = 10;
        int composition = 0;
        // Passed to the controller as its single-instance channel (owned by it from then on).
        TVKLocalCommunication *channel = nullptr;
        TVKLoggerManager *loggerManager = nullptr;
    };

    ControllerRig() : ControllerRig(Options()) {}
    explicit ControllerRig(const Options &aOptions)
    {
        auto display = std::make_unique<platform::FakeDisplayConfiguration>();
        platform::DisplayPathInfo path;
        path.id = 1;
        path.deviceName = QStringLiteral("OUT1");
        path.geometry = QRect(0, 0, 1920, 1080);
        path.primary = true;
        path.monitorDevicePath = QStringLiteral("ABC1");
        path.monitorFriendlyName = QStringLiteral("Screen 1");
        path.modes = {QSize(1920, 1080)};
        display->paths = {path};
        mvDisplay = display.get();
        TVKDesktop::mpResetDesktopConfig(std::move(display));
        TVKDesktop::mpSetDesktopConfigWait([](int) {});
        auto driver = std::make_unique<platform::FakeVirtualDisplayDriver>();
        driver->openResult = ENOENT;
        DNSDeviceControl::mpInstance().mpUseDriver(std::move(driver));

        mvComposition->state = aOptions.composition;
        mvComposition->switchable = true;
        GrabixGetPlatform().composition = [state = mvComposition] {
            return std::unique_ptr<platform::DesktopComposition>(new platform::FakeDesktopComposition(state));
        };
        GrabixGetPlatform().registry = [store = mvRegistry] { return store.get(); };

        mvPower.setLaptop(true, 50);

        ClientCoreEnvironment environment;
        environment.makeConnectionThread = [this](const ConnectionThreadParameters &) {
            auto *thread = new FakeConnectionThread(mvCalls);
            mvThreads.append(thread);
            return thread;
        };
        environment.makeSessionWatcher = [this] {
            auto source = std::make_unique<platform::FakeSessionEventSource>();
            mvSession = source.get();
            return new WindowsSessionInfo(std::move(source));
        };
        environment.makeBatteryMonitor = [this] {
            mvBatteryMonitor =
                new BatteryMonitor(std::make_unique<platform::SysfsPowerStatus>(mvPower.root()));
            return mvBatteryMonitor;
        };
        environment.makeButtonDetector = [this] {
            return new ButtonDetector(true, std::make_shared<platform::SysfsVolumeLookup>(mvNoButton.path()),
                                      std::make_unique<platform::FakeSessionProbe>());
        };
        environment.batteryClock = [this] { return mvBatteryClockMs; };
        environment.quitApplication = [] {};
        mvCore = std::make_unique<ClientCore>(false, true, aOptions.noVersionCheck, aOptions.loggerManager,
                                              aOptions.channel, aOptions.batteryStatistics,
                                              aOptions.batteryThreshold, std::move(environment));
    }

    ~ControllerRig()
    {
        mvCore.reset();
        GrabixResetPlatform();
        TVKDesktop::mpResetDesktopConfig(nullptr);
    }

    ClientCore &core() { return *mvCore; }
    QStringList &calls() { return *mvCalls; }
    // The newest connection thread, null once it is gone.
    FakeConnectionThread *thread() const { return mvThreads.isEmpty() ? nullptr : mvThreads.last().data(); }
    int threadCount() const { return mvThreads.size(); }
    platform::FakeSessionEventSource &session() { return *mvSession; }
    platform::FakeCompositionState &composition() { return *mvComposition; }
    platform::FakeRegistryStore &registry() { return *mvRegistry; }
    platform::FakeDisplayConfiguration &display() { return *mvDisplay; }
    const PowerSupplyTree &power() const { return mvPower; }
    BatteryMonitor &batteryMonitor() { return *mvBatteryMonitor; }
    void setBatteryClock(qint64 aMs) { mvBatteryClockMs = aMs; }

private:
    std::shared_ptr<QStringList> mvCalls = std::make_shared<QStringList>();
    QList<QPointer<FakeConnectionThread>> mvThreads;
    platform::FakeSessionEventSource *mvSession = nullptr;
    std::shared_ptr<platform::FakeCompositionState> mvComposition =
        std::make_shared<platform::FakeCompositionState>();
    std::shared_ptr<platform::FakeRegistryStore> mvRegistry = std::make_shared<platform::FakeRegistryStore>();
    platform::FakeDisplayConfiguration *mvDisplay = nullptr;
    PowerSupplyTree mvPower;
    BatteryMonitor *mvBatteryMonitor = nullptr;
    TempDir mvNoButton;
    qint64 mvBatteryClockMs = 0;
    std::unique_ptr<ClientCore> mvCore;
};
