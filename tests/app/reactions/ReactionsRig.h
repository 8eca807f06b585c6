/*
 * Builds a ClientCore whose surroundings are replaced by doubles and keeps pointers to them, so
 * that a test can raise an event and read what the core did. The constructor first replaces
 * process-wide parts (desktop configuration, virtual display driver, platform factories), then
 * fills an environment with factories and creates the core from it. An event enters through
 * session(), batteryMonitor() or a slot of core(), passes through the core and ends as text in
 * calls(), written by the connection thread double. Since part of the setup is global, two rigs
 * must not live at the same time.
 */
#pragma once

// FakeConnectionThread, shared with the controller's own tests.
#include "../controller/ControllerRig.h"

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
#include "platform/linux/LogindSessionEventSource.h"
#include "platform/linux/SysfsPowerStatus.h"
#include "platform/linux/SysfsVolumeLookup.h"

#include <QDBusConnection>
#include <QPointer>
#include <QStringList>

#include <cerrno>
#include <memory>

// A controller over doubles: connection threads that record, a session source raised by hand, a battery
// on a prepared power-supply tree, no Button, a display layout of one monitor, a composition that can be
// switched, and an in-memory store for the capture engine's backups. Build one per test.
class ReactionsRig
{
public:
    struct Options
    {
        bool noVersionCheck = false;
        bool batteryStatistics = false;
        int batteryThreshold = 10;
        // Start state of the composition double. With 0 the switch to the advanced engine is
        // visible as a change to 1.
        int composition = 0;
        // The running system's session source on the test's X display, with no system bus, instead
        // of one raised by hand (session() is then unusable), and that display's own composition
        // (composition() is then unused).
        bool displaySessionSource = false;
        // Passed to the controller as its single-instance channel (owned by it from then on).
        TVKLocalCommunication *channel = nullptr;
        // Stays with the caller, who must keep it alive longer than the rig.
        TVKLoggerManager *loggerManager = nullptr;
    };

    // A separate constructor because GCC and Clang reject Options() as a default argument here:
    // the member initializers of a nested class are not available until the enclosing class is
    // complete.
    ReactionsRig() : ReactionsRig(Options()) {}
    explicit ReactionsRig(const Options &aOptions)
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
        // Taken before the move, which hands the double to TVKDesktop. The pointer is valid until
        // the destructor resets the configuration.
        mvDisplay = display.get();
        TVKDesktop::mpResetDesktopConfig(std::move(display));
        TVKDesktop::mpSetDesktopConfigWait([](int) {});
        auto driver = std::make_unique<platform::FakeVirtualDisplayDriver>();
        // Opening the driver reports ENOENT, so the core runs as on a machine without a virtual
        // display device.
        driver->openResult = ENOENT;
        DNSDeviceControl::mpInstance().mpUseDriver(std::move(driver));

        // The factory below builds a new double per call, but each works on this one state, so a
        // switch made through any of them shows in composition().
        mvComposition->state = aOptions.composition;
        mvComposition->switchable = true;
        if (aOptions.displaySessionSource)
            GrabixGetPlatform().composition = [] { return platform::createDesktopComposition(); };
        else
            GrabixGetPlatform().composition = [state = mvComposition] {
                return std::unique_ptr<platform::DesktopComposition>(
                    new platform::FakeDesktopComposition(state));
            };
        // Hands out the same store on each call without giving up ownership; the lambda's
        // shared_ptr copy keeps it alive.
        GrabixGetPlatform().registry = [store = mvRegistry] { return store.get(); };

        // Has to precede the core, whose first battery reading is this one: plugged in at 50 %.
        mvPower.setLaptop(true, 50);

        ClientCoreEnvironment environment;
        // Each thread double gets the same call list, so the calls of successive connections stand
        // in one sequence.
        environment.makeConnectionThread = [this](const ConnectionThreadParameters &) {
            auto *thread = new FakeConnectionThread(mvCalls);
            mvThreads.append(thread);
            return thread;
        };
        environment.makeSessionWatcher = [this, aOptions]() -> WindowsSessionInfo * {
            // No socket exists at this path, so the bus stays unconnected and nothing from logind
            // can reach the source.
            if (aOptions.displaySessionSource)
                return mvSessionWatcher = new WindowsSessionInfo(
                           std::make_unique<platform::LogindSessionEventSource>(QDBusConnection::connectToBus(
                               QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nobus"))));
            auto source = std::make_unique<platform::FakeSessionEventSource>();
            mvSession = source.get();
            return new WindowsSessionInfo(std::move(source));
        };
        environment.makeBatteryMonitor = [this] {
            mvBatteryMonitor =
                new BatteryMonitor(std::make_unique<platform::SysfsPowerStatus>(mvPower.root()));
            return mvBatteryMonitor;
        };
        // The volume lookup searches an empty temporary directory and therefore finds no Button.
        environment.makeButtonDetector = [this] {
            return new ButtonDetector(true, std::make_shared<platform::SysfsVolumeLookup>(mvNoButton.path()),
                                      std::make_unique<platform::FakeSessionProbe>());
        };
        // Read through this at each call, so setBatteryClock() lets minutes pass without waiting.
        environment.batteryClock = [this] { return mvBatteryClockMs; };
        // A quit request from the core must not end the test's own event loop.
        environment.quitApplication = [] {};
        // Comes last because the core already uses the factories while it is constructed: the
        // statistics popup exists as soon as the rig does.
        mvCore = std::make_unique<ClientCore>(false, true, aOptions.noVersionCheck, aOptions.loggerManager,
                                              aOptions.channel, aOptions.batteryStatistics,
                                              aOptions.batteryThreshold, std::move(environment));
    }

    ~ReactionsRig()
    {
        // The core goes first, while the factories and the display double it may use still exist.
        // Resetting the globals afterwards gives the next rig a fresh start.
        mvCore.reset();
        GrabixResetPlatform();
        TVKDesktop::mpResetDesktopConfig(nullptr);
    }

    ClientCore &core() { return *mvCore; }
    QStringList &calls() { return *mvCalls; }
    // The newest connection thread, null once it is gone.
    FakeConnectionThread *thread() const { return mvThreads.isEmpty() ? nullptr : mvThreads.last().data(); }
    // Counts the threads ever made, since entries of deleted ones stay in the list as null
    // pointers: 2 after one reconnection.
    int threadCount() const { return mvThreads.size(); }
    platform::FakeSessionEventSource &session() { return *mvSession; }
    // With displaySessionSource only.
    WindowsSessionInfo &sessionWatcher() { return *mvSessionWatcher; }
    platform::FakeCompositionState &composition() { return *mvComposition; }
    platform::FakeRegistryStore &registry() { return *mvRegistry; }
    platform::FakeDisplayConfiguration &display() { return *mvDisplay; }
    const PowerSupplyTree &power() const { return mvPower; }
    BatteryMonitor &batteryMonitor() { return *mvBatteryMonitor; }
    // Sets the absolute time in milliseconds. It triggers nothing by itself; the next battery
    // check picks it up.
    void setBatteryClock(qint64 aMs) { mvBatteryClockMs = aMs; }

private:
    std::shared_ptr<QStringList> mvCalls = std::make_shared<QStringList>();
    QList<QPointer<FakeConnectionThread>> mvThreads;
    platform::FakeSessionEventSource *mvSession = nullptr;
    WindowsSessionInfo *mvSessionWatcher = nullptr;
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
