// TVKDesktop's static operations on the process-wide display configuration.
#include "TVKDesktop.h"

#include "DNSDeviceControl.h"
#include "ICLoggerModel.h"
#include "platform/DisplayConfiguration.h"
#include "platform/Monitors.h"

#include <QCoreApplication>
#include <QSize>
#include <QThread>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace {

// A driver that keeps answering "not active" must not hold the lock for ever.
constexpr int kMaxDuplicationAdapters = 64;
// The wait comes before each attempt, so an extension that keeps failing takes about 5 x 500 ms =
// 2.5 s, with the configuration lock held throughout.
constexpr int kExtendAttempts = 5;
constexpr int kExtendWaitMs = 500;

// What the operations share, guarded by the mutex. It has to be recursive because holders call
// functions that lock again: mpSetExtendedDesktopMode reaches chooseBestResolution, SetResolution,
// regenerate, GenerateConfig and computePositions, and each of these takes it.
struct ConfigState
{
    // A standard recursive mutex rather than a QMutex, so that ThreadSanitizer sees its hand-overs.
    std::recursive_mutex mutex;
    // The last snapshot that regenerate accepted. A failed regeneration clears its validConfig but
    // leaves its paths and captured id in place.
    TVKDesktopConfig stored;
    // Set by mpGetDesktopConfig once a regeneration has succeeded and the primary path is
    // captured.
    bool initialised = false;
    // A mode request that mpGetDesktopConfig has to apply again, with the two values below as its
    // arguments.
    bool pending = false;
    TVKExtendedDesktopMode pendingMode = TVKMainDesktop;
    int pendingScreenId = 0;
    // Tells RestoreDesktopState to withdraw the extension. Restoring leaves it set, so a second
    // restore withdraws again.
    bool extendedByUs = false;
    int nativeWidth = 0;
    int nativeHeight = 0;
    QList<QSize> fallbackSizes;
    std::unique_ptr<platform::DisplayConfiguration> backend;
    bool hasSavedState = false;
    platform::DisplayState savedState;
    std::function<void(int)> wait;
};

// Built on the first call, which C++ makes safe between threads. The reference is handed out
// without the lock, so callers take the mutex before they touch the fields.
ConfigState &state()
{
    static ConfigState instance;
    return instance;
}

// Asks the backend for the error text, so one must exist. Code 5 from SetDisplayConfig reads
// "Return value of SetDisplayConfig is ... (Error code 5)" behind the prefix.
QString errorLine(const QString &prefix, const QString &call, int code)
{
    return QStringLiteral("%1Return value of %2 is %3 (Error code %4)")
        .arg(prefix, call, state().backend->errorText(code))
        .arg(code);
}

// Expects the caller to hold the lock. A backend that is already there is kept, including one set
// by mpResetDesktopConfig; a failed creation is not remembered, so the next call tries again.
bool loadBackend()
{
    ConfigState &s = state();
    if (s.backend)
        return true;
    s.backend = platform::createDisplayConfiguration();
    if (!s.backend)
        gfLog(gLogDebug,
              QStringLiteral(
                  "TVKDesktop: Not all functions loaded correctly; Extended desktop support not possible."));
    return s.backend != nullptr;
}

QList<TVKDesktopResolution> sortedResolutions(std::vector<QSize> sizes)
{
    std::sort(sizes.begin(), sizes.end(), [](const QSize &a, const QSize &b) {
        return a.width() != b.width() ? a.width() > b.width() : a.height() > b.height();
    });
    // std::unique drops only neighbouring duplicates, so the sort must come first: 1280x720,
    // 1920x1080, 1920x1080 becomes 1920x1080, 1280x720. chooseBestResolution relies on the largest
    // size being first.
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    QList<TVKDesktopResolution> resolutions;
    for (const QSize &size : sizes)
        resolutions.append(TVKDesktopResolution(size.width(), size.height()));
    return resolutions;
}

// Free functions have no tr(), so the class's context is named here. With a translator installed
// the positions hold translated text, so they are for display and not for comparing with the
// English words.
QString translated(const char *text)
{
    return QCoreApplication::translate("TVKDesktop", text);
}

// Names each path by where its centre lies from the mean of all centres. Two 1920x1080 screens
// side by side have centres at x 959 and 2879 and their mean at 1919; both are 960 away, so
// neither is central and they become "Left" and "Right". With a third on the right the mean moves
// to 2879, and the middle screen, at distance 0, is "Center".
void computePositions(TVKDesktopConfig &config)
{
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    const int count = config.paths.size();
    if (count == 0)
        return;
    if (count == 1) {
        config.paths[0].position = translated("Center");
        return;
    }
    QList<QPoint> centres;
    qint64 sumX = 0;
    qint64 sumY = 0;
    for (const TVKDesktopPath &path : config.paths) {
        const QRect &g = path.geometry;
        centres.append(QPoint((g.left() + g.right()) / 2, (g.top() + g.bottom()) / 2));
        sumX += centres.last().x();
        sumY += centres.last().y();
    }
    const QPoint mean(qRound(double(sumX) / count), qRound(double(sumY) / count));

    QList<int> centralGroup;
    int smallest = INT_MAX;
    for (int i = 0; i < count; ++i) {
        const double dx = centres[i].x() - mean.x();
        const double dy = centres[i].y() - mean.y();
        const int distance = int(std::sqrt(dx * dx + dy * dy));
        // More than one pixel farther out than the nearest so far, so not a candidate for the
        // centre.
        if (distance - 1 > smallest)
            continue;
        // A distance that gets here and differs by more than 1 is a nearer one, so the group
        // starts afresh. A difference of up to one pixel, as integer rounding can cause, joins the
        // existing group.
        if (std::abs(qint64(distance) - smallest) > 1) {
            centralGroup.clear();
            smallest = distance;
        }
        centralGroup.append(config.paths[i].id);
    }

    for (int i = 0; i < count; ++i) {
        TVKDesktopPath &path = config.paths[i];
        // atan2 needs no normalised vector, and so a path at the mean point gets no NaN.
        const double angle =
            std::atan2(double(centres[i].x() - mean.x()), double(centres[i].y() - mean.y())) * 180.0 /
            3.141592;
        // The angle is taken as atan2(x, y) with y growing downwards, so 0 points down, 90 right,
        // -90 left and 180 up. The exact diagonals count as "Left" or "Right".
        QString direction;
        if (angle >= -135 && angle <= -45)
            direction = translated("Left");
        else if (angle >= 45 && angle <= 135)
            direction = translated("Right");
        else if (angle > 135 || angle < -135)
            direction = translated("Top");
        else
            direction = translated("Bottom");
        // The centre is given only to a path that is alone in its group; equally near paths keep
        // their directions.
        path.position =
            centralGroup.contains(path.id) && centralGroup.size() == 1 ? translated("Center") : direction;
    }
}

TVKDesktopPath pathFrom(const platform::DisplayPathInfo &info)
{
    TVKDesktopPath path;
    path.active = true;
    path.id = info.id;
    path.deviceName = info.deviceName;
    path.geometry = info.geometry;
    path.bitsPerPixel = info.bitsPerPixel;
    path.primary = info.primary;
    path.adapterDevicePath = info.adapterDevicePath;
    path.deviceString = info.deviceString;
    path.monitorDevicePath = info.monitorDevicePath;
    path.monitorFriendlyName = info.monitorFriendlyName;
    // Lacking both a monitor device path and a friendly name makes a path virtual; either one is
    // enough to count as physical.
    path.virtualScreen = info.monitorDevicePath.isEmpty() && info.monitorFriendlyName.isEmpty();
    path.outputTechnology = info.outputTechnology;
    path.resolutions = sortedResolutions(info.modes);
    // Other values leave the rotation at 0, so the swap below is decided on a known quarter turn.
    if (info.rotation == 90 || info.rotation == 180 || info.rotation == 270)
        path.rotation = info.rotation;
    // A quarter turn swaps the sides and keeps the top left corner: 1920x1080 at 90 degrees
    // becomes 1080x1920.
    if (path.rotation == 90 || path.rotation == 270)
        path.geometry.setSize(path.geometry.size().transposed());
    path.refreshRate = info.refreshRate;
    path.progressive = info.progressive;
    return path;
}

// Keeps the three counts in step with the list: the total equals physical plus virtual and the
// number of paths appended here.
void countPath(TVKDesktopConfig &config, const TVKDesktopPath &path)
{
    if (path.virtualScreen)
        ++config.virtualScreenCount;
    else
        ++config.physicalScreenCount;
    ++config.totalDesktopCount;
    config.paths.append(path);
}

// Without a display layout to read: the monitors alone, with their current size as the only mode.
bool generateFromMonitors(TVKDesktopConfig &config)
{
    // Besides being true for this fallback, the false value keeps mpSetExtendedDesktopMode from
    // reaching extendDesktop, which uses the backend without checking for null.
    config.extendedDesktopSupported = false;
    config.mode = TVKMainDesktop;
    for (const platform::Monitor &monitor : platform::listMonitors()) {
        TVKDesktopPath path;
        path.id = monitor.number;
        path.deviceName = monitor.name;
        path.geometry = monitor.geometry;
        path.primary = monitor.primary;
        path.active = true;
        path.resolutions.append(TVKDesktopResolution(monitor.geometry.width(), monitor.geometry.height()));
        countPath(config, path);
    }
    return !config.paths.isEmpty();
}

bool initialiseDriver()
{
    DNSDeviceControl &device = DNSDeviceControl::mpInstance();
    bool result = true;
    // A device that is already open is left alone and answers true. After a failed opening the
    // next call tries again, so a driver that turns up later is found.
    if (!device.IsOpen()) {
        result = device.Create(gDNSControlDevicePath);
        gfLog(gLogDebug, QStringLiteral("TVKDesktop - Ext Desktop Driver: Initialization returned %1")
                             .arg(QString::fromWCharArray(device.GetStatusText())));
    }
    gfLog(gLogDebug, QStringLiteral("TVKDesktop - Ext Desktop Driver: Loaded successfully? %1")
                         .arg(result ? QStringLiteral("Yes") : QStringLiteral("No")));
    return result;
}

void logConfig(const TVKDesktopConfig &config)
{
    gfLog(gLogDebug, QStringLiteral("Current Desktop Config:"));
    gfLog(gLogDebug, QStringLiteral("\tCaptured ID: %1").arg(config.capturedId));
    gfLog(gLogDebug, QStringLiteral("\tTotal Desktop Count: %1").arg(config.totalDesktopCount));
    gfLog(gLogDebug, QStringLiteral("\tPhysical Screen Count: %1").arg(config.physicalScreenCount));
    gfLog(gLogDebug, QStringLiteral("\tVirtual Screen Count: %1").arg(config.virtualScreenCount));
    gfLog(gLogDebug, QStringLiteral("\tIn Transistion: %1").arg(int(config.inTransition)));
    gfLog(gLogDebug, QStringLiteral("\tValid Config: %1").arg(int(config.validConfig)));
    gfLog(gLogDebug, config.extendedDesktopSupported ? QStringLiteral("\tExtended Desktop Support: YES")
                                                     : QStringLiteral("\tExtended Desktop Support: NO"));
    for (int i = 0; i < config.paths.size(); ++i) {
        const TVKDesktopPath &path = config.paths.at(i);
        // Qt reads place markers of up to two digits, so %10 is the tenth value and not %1
        // followed by a zero.
        gfLog(gLogDebug,
              QStringLiteral(
                  "Path %1 --- ID: %2 - Primary: %3 - Active: %4 - Mode: %5x%6@%7%8 - Offset: %9x%10")
                  .arg(i)
                  .arg(path.id)
                  .arg(path.primary ? QStringLiteral("Yes") : QStringLiteral("No"))
                  .arg(path.active ? QStringLiteral("Yes") : QStringLiteral("No"))
                  .arg(path.geometry.width())
                  .arg(path.geometry.height())
                  .arg(path.refreshRate)
                  .arg(path.progressive ? QStringLiteral("p") : QStringLiteral("i"))
                  .arg(path.geometry.left())
                  .arg(path.geometry.top()));
    }
}

// Builds a new snapshot on the side and replaces the stored one only when it is usable. On failure
// just validConfig is cleared, which makes the next mpGetDesktopConfig try again.
bool regenerate()
{
    ConfigState &s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    TVKDesktopConfig config;
    if (!TVKDesktop::GenerateConfig(config)) {
        s.stored.validConfig = false;
        logConfig(config);
        return false;
    }
    // GenerateConfig knows nothing of the request in force, so mode and captured id are carried
    // over from the stored snapshot.
    config.mode = s.stored.mode;
    config.capturedId = s.stored.capturedId;
    // Extended mode needs a second path. When path 2 was captured and its output disappears, the
    // mode drops to main here and the loop below moves the captured id to the primary path.
    if (!config.extendedDesktopSupported || config.paths.size() < 2)
        config.mode = TVKMainDesktop;

    bool usable = true;
    bool anyPrimary = false;
    bool capturedFound = false;
    for (const TVKDesktopPath &path : config.paths) {
        if (path.geometry.width() == 0 || path.geometry.height() == 0)
            usable = false;
        anyPrimary = anyPrimary || path.primary;
        // In main mode the capture follows the primary path, even when another output has become
        // primary. This runs before the capturedFound test, which has to see the new id.
        if (config.mode == TVKMainDesktop && path.primary && path.id != config.capturedId)
            config.capturedId = path.id;
        capturedFound = capturedFound || path.id == config.capturedId;
    }
    // In extended mode a captured id that has vanished is replaced by the first path in the list,
    // so that the snapshot still has something to capture.
    if (config.mode == TVKExtendedDesktop && !capturedFound && !config.paths.isEmpty())
        config.capturedId = config.paths.first().id;
    // A layout without a primary path, which includes an empty one, or with a path of zero width
    // or height is rejected as a whole.
    if (!anyPrimary || !usable) {
        s.stored.validConfig = false;
        logConfig(config);
        return false;
    }
    // Marked only now, since the index depends on the final captured id.
    config.mpMarkCapturedPath();
    config.validConfig = true;
    config.inTransition = false;
    s.stored = config;
    return true;
}

// Changes the stored snapshot and leaves the displays alone. It takes no lock itself, so the
// caller must hold it. The marker is renewed because it depends on the captured id.
void capture(const TVKDesktopPath &path, TVKExtendedDesktopMode mode)
{
    TVKDesktopConfig &stored = state().stored;
    stored.capturedId = path.id;
    stored.mode = mode;
    stored.mpMarkCapturedPath();
}

void chooseBestResolution(int pathId)
{
    ConfigState &s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // A copy of the list, cheap through Qt's implicit sharing, so the iterator does not point into
    // the stored paths, which SetResolution replaces by way of regenerate.
    const QList<TVKDesktopPath> paths = s.stored.paths;
    auto path = std::find_if(paths.begin(), paths.end(),
                             [pathId](const TVKDesktopPath &p) { return p.id == pathId; });
    if (path == paths.end())
        return;
    QSize best(-1, -1);
    double bestScore = 0.0;
    // A size with a dimension of 0 or less from the room display counts as none: it would score NaN.
    if (s.nativeWidth <= 0 || s.nativeHeight <= 0) {
        // Without a native size the first entry wins, which is the largest because pathFrom sorts
        // the list.
        if (!path->resolutions.isEmpty())
            best = QSize(path->resolutions.first().width, path->resolutions.first().height);
    } else {
        const double nativeArea = double(s.nativeWidth) * s.nativeHeight;
        const double nativeAspect = double(s.nativeWidth) / s.nativeHeight;
        for (const TVKDesktopResolution &entry : path->resolutions) {
            if (entry.width <= 0 || entry.height <= 0)
                continue;
            const double area = double(entry.width) * entry.height;
            // The size counts for a quarter and the aspect ratio for three quarters; an exact
            // match scores 1. Against a native 1920x1080, 1280x720 gets about 0.021 + 0.75 =
            // 0.771, while 1280x1024 gets about 0.086 + 0.527 = 0.613, so the right shape beats
            // the larger area. 3840x2160 has a match of 1 - 3 = -2 and ends near -0.44.
            const double match = 1.0 - std::fabs(area - nativeArea) / nativeArea;
            const double resolutionScore = (std::log(area / nativeArea) + 1.0) * match * 0.25;
            const double aspectScore =
                (1.0 - std::fabs(double(entry.width) / entry.height - nativeAspect) / nativeAspect) * 0.75;
            const double total = resolutionScore + aspectScore;
            gfLog(gLogDebug,
                  QStringLiteral("Tested: %1x%2 --- Res Score: %3 --- AR Score: %4 --- Total Score: %5")
                      .arg(entry.width)
                      .arg(entry.height)
                      .arg(resolutionScore, 0, 'g', 6)
                      .arg(aspectScore, 0, 'g', 6)
                      .arg(total, 0, 'g', 6));
            // The score to beat starts at 0, so when no size scores above it best stays at -1x-1
            // and the mode is left as it is. On a tie the earlier entry stays.
            if (total > bestScore) {
                bestScore = total;
                best = QSize(entry.width, entry.height);
            }
        }
    }
    gfLog(gLogDebug,
          QStringLiteral("Winner: %1x%2 --- Score: %3").arg(best.width()).arg(best.height()).arg(bestScore));
    if (best.width() > 0 && best.height() > 0)
        TVKDesktop::SetResolution(pathId, best.width(), best.height());
}

void waitBetweenAttempts()
{
    ConfigState &s = state();
    if (s.wait)
        s.wait(kExtendWaitMs);
    else
        QThread::msleep(kExtendWaitMs);
}

bool plugVirtualMonitor(int adapterIndex)
{
    ConfigState &s = state();
    DNSDeviceControl &device = DNSDeviceControl::mpInstance();
    DNSMonitorDescription description;
    description.adapterIndex = adapterIndex;
    description.m_MonitorIndex = 0;
    // The primary screen's size is requested first, so that the virtual monitor matches it if the
    // driver agrees.
    const QSize primary = s.backend->primaryScreenSize();
    description.width = primary.width();
    description.height = primary.height();
    bool alreadyPlugged = false;
    // A monitor that was plugged before is also a success here, so alreadyPlugged is received but
    // not examined.
    if (device.IoctlMonitorPlug(&description, DNSDeviceControl::kMonitorDescriptionSize, &alreadyPlugged))
        return true;
    gfLog(gLogWarn,
          QStringLiteral(
              "TVKDesktop - Ext Desktop Driver: Couldn't plug in monitor... Requested resolution: %1x%2")
              .arg(description.width)
              .arg(description.height));
    // Filled on the first refusal and kept, so later refusals find the one entry and do not add
    // another.
    if (s.fallbackSizes.isEmpty())
        s.fallbackSizes.append(QSize(1920, 1080));
    for (const QSize &size : s.fallbackSizes) {
        description.width = size.width();
        description.height = size.height();
        if (device.IoctlMonitorPlug(&description, DNSDeviceControl::kMonitorDescriptionSize, &alreadyPlugged))
            return true;
        gfLog(
            gLogWarn,
            QStringLiteral(
                "TVKDesktop - Ext Desktop Driver: Couldn't plug in monitor with fallback resolution of %1x%2")
                .arg(size.width())
                .arg(size.height()));
    }
    gfLog(gLogError,
          QStringLiteral(
              "TVKDesktop - Ext Desktop Driver: Couldn't plug in monitor with any fallback resolution "
              "at all. Extended desktop not possible."));
    return false;
}

// Asks the display system to extend first; only when it refuses is a virtual monitor plugged
// through the driver and the extension asked for again. The result of regenerate is not passed on:
// true means that the extension itself worked, even if the new layout cannot be read yet.
bool extendDesktop()
{
    ConfigState &s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    int result = s.backend->extend();
    if (result == 0) {
        regenerate();
        return true;
    }
    gfLog(gLogDebug, errorLine(QStringLiteral("TVKDesktop: "), QStringLiteral("SetDisplayConfig"), result));
    gfLog(gLogInfo, QStringLiteral("TVKDesktop: Native functions not supported, using driver if available."));
    if (!initialiseDriver()) {
        gfLog(gLogError, QStringLiteral("TVKDesktop - Ext Desktop Driver: Driver not available."));
        return false;
    }
    DNSDeviceControl &device = DNSDeviceControl::mpInstance();
    int adapterIndex = 0;
    // Asks adapters 0 to 63 in turn and stops at the first active one. A failed request ends the
    // search just as the limit does. The index is declared outside the loop because the plug
    // request needs it.
    for (;; ++adapterIndex) {
        int active = 0;
        if (adapterIndex == kMaxDuplicationAdapters ||
            !device.IoctlDesktopDuplicationAdapterIsActive(adapterIndex, &active)) {
            gfLog(
                gLogError,
                QStringLiteral(
                    "TVKDesktop - Ext Desktop Driver: Driver present, but did not find any active adapter."));
            return false;
        }
        if (active)
            break;
    }
    gfLog(gLogDebug,
          QStringLiteral("TVKDesktop - Ext Desktop Driver: Found a possible candidate with index %1")
              .arg(adapterIndex));
    if (!plugVirtualMonitor(adapterIndex))
        return false;
    gfLog(gLogDebug,
          QStringLiteral(
              "TVKDesktop - Ext Desktop Driver: Plugged in monitor with index %1 and resolution %2x%3")
              .arg(adapterIndex)
              .arg(s.backend->primaryScreenSize().width())
              .arg(s.backend->primaryScreenSize().height()));
    for (int attempt = 1; attempt <= kExtendAttempts; ++attempt) {
        // Waits before the first attempt too, because the monitor has only just been plugged.
        waitBetweenAttempts();
        gfLog(gLogDebug,
              QStringLiteral(
                  "TVKDesktop - Ext Desktop Driver: Attempt %1 of 5 to set extended desktop configuration")
                  .arg(attempt));
        result = s.backend->extend();
        gfLog(gLogDebug, errorLine(QStringLiteral("TVKDesktop - Ext Desktop Driver: "),
                                   QStringLiteral("SetDisplayConfig"), result));
        if (result == 0) {
            regenerate();
            return true;
        }
    }
    gfLog(gLogError,
          QStringLiteral("TVKDesktop - Ext Desktop Driver: Attached virtual monitor but could not extend."));
    return false;
}

} // namespace

// Adds paths and counts to what aConfig already holds, so it must be given a fresh one, as
// regenerate does. Mode and captured id are left for the caller to settle.
bool TVKDesktop::GenerateConfig(TVKDesktopConfig &aConfig)
{
    ConfigState &s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (!loadBackend())
        return generateFromMonitors(aConfig);
    std::vector<platform::DisplayPathInfo> infos;
    const int result = s.backend->queryPaths(&infos);
    if (result != 0) {
        gfLog(gLogDebug, errorLine(QStringLiteral("TVKDesktop - GenerateConfig: "),
                                   QStringLiteral("QueryDisplayConfig"), result));
        return false;
    }
    for (const platform::DisplayPathInfo &info : infos)
        countPath(aConfig, pathFrom(info));
    // A server that names no primary output still shows the first monitor as the main one.
    const bool anyPrimary = std::any_of(aConfig.paths.begin(), aConfig.paths.end(),
                                        [](const TVKDesktopPath &path) { return path.primary; });
    if (!anyPrimary && !aConfig.paths.isEmpty())
        aConfig.paths.first().primary = true;
    // A probe that answers 0 means the display system can extend by itself. Otherwise support
    // depends on whether the driver's device is open or can be opened, the same order
    // extendDesktop follows.
    const int probe = s.backend->validateExtend();
    if (probe == 0) {
        aConfig.extendedDesktopSupported = true;
    } else {
        gfLog(gLogDebug, errorLine(QStringLiteral("TVKDesktop - GenerateConfig: "),
                                   QStringLiteral("SetDisplayConfig"), probe));
        aConfig.extendedDesktopSupported = initialiseDriver();
    }
    // Needs the complete list, since each position is relative to the mean of all paths.
    computePositions(aConfig);
    return true;
}

TVKDesktopConfig TVKDesktop::mpGetDesktopConfig()
{
    ConfigState &s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (!s.initialised) {
        // While this fails initialised stays false, so the next call starts over and the primary
        // path is still captured at the first success.
        if (regenerate()) {
            // capture changes the id, mode and marker but not the path list, so the list can be
            // walked meanwhile.
            for (const TVKDesktopPath &path : s.stored.paths) {
                if (path.primary)
                    capture(path, s.stored.mode);
            }
            s.initialised = true;
        }
    } else if (!s.stored.validConfig) {
        regenerate();
    }
    // Runs after the snapshot was brought up to date. The answer is dropped because the caller
    // gets the snapshot either way; a regeneration that fails inside sets the request pending once
    // more.
    if (s.pending)
        mpSetExtendedDesktopMode(s.pendingMode, s.pendingScreenId);
    s.stored.mpMarkCapturedPath();
    return s.stored;
}

void TVKDesktop::mpUpdateDesktopConfig()
{
    // The result is not reported here; a failure shows in the stored validConfig, which the next
    // mpGetDesktopConfig acts on.
    regenerate();
}

// A positive aScreenId asks for that path; 0 leaves the choice to the mode. An id that does not
// match falls through to the mode's own choice instead of failing.
bool TVKDesktop::mpSetExtendedDesktopMode(TVKExtendedDesktopMode aMode, int aScreenId)
{
    ConfigState &s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // An unreadable layout keeps the request for a later mpGetDesktopConfig, while the steps below
    // go on with the last good snapshot.
    if (regenerate()) {
        s.pending = false;
    } else {
        s.pending = true;
        s.pendingMode = aMode;
        s.pendingScreenId = aScreenId;
    }
    if (aScreenId != 0 && aScreenId == s.stored.capturedId)
        return true;
    // Applies to main mode as well: without extension support a successful regenerate has already
    // put the capture on the primary path.
    if (!s.stored.extendedDesktopSupported)
        return false;

    const bool wantPrimary = aMode == TVKMainDesktop;
    bool matched = false;
    if (aScreenId > 0) {
        // Walks a copy, because chooseBestResolution can replace the stored list inside the loop.
        const QList<TVKDesktopPath> paths = s.stored.paths;
        for (const TVKDesktopPath &path : paths) {
            // The id alone is not enough: main mode takes it only for a primary path and extended
            // mode only for another one. Asking for the primary screen in extended mode therefore
            // goes on to the general choice below.
            if (path.id == aScreenId && path.primary == wantPrimary) {
                // Captured before the resolution changes, since the regeneration that follows
                // takes mode and id from the stored snapshot.
                capture(path, aMode);
                matched = true;
                if (path.virtualScreen)
                    chooseBestResolution(path.id);
                break;
            }
        }
    }
    if (aScreenId != 0 && matched)
        return true;

    const QList<TVKDesktopPath> paths = s.stored.paths;
    if (aMode == TVKMainDesktop) {
        for (const TVKDesktopPath &path : paths) {
            if (path.primary)
                capture(path, TVKMainDesktop);
        }
    } else if (aMode == TVKExtendedDesktop && paths.size() < 2) {
        // Only a real extension counts: the caller offers its own way out when there is none.
        if (!extendDesktop())
            return false;
        s.extendedByUs = true;
        // The new path is not captured yet. Keeping the request makes the next mpGetDesktopConfig
        // come back here, find two paths and capture the one that is not primary.
        s.pending = true;
        s.pendingMode = aMode;
        s.pendingScreenId = aScreenId;
    } else if (aMode == TVKExtendedDesktop) {
        // There is no break, so among several paths that are not primary the last one stays
        // captured, and the virtual ones passed on the way have their resolution chosen too.
        for (const TVKDesktopPath &path : paths) {
            if (path.primary)
                continue;
            capture(path, TVKExtendedDesktop);
            if (path.virtualScreen)
                chooseBestResolution(path.id);
        }
    }
    return true;
}

void TVKDesktop::mpSetNativeResolution(int aWidth, int aHeight)
{
    ConfigState &s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // Stored for later: it is used when a virtual path is next chosen, and the current display
    // mode does not change.
    s.nativeWidth = aWidth;
    s.nativeHeight = aHeight;
}

void TVKDesktop::mpLogDesktopConfig()
{
    ConfigState &s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    logConfig(s.stored);
}

bool TVKDesktop::SetResolution(int aPathId, int aWidth, int aHeight)
{
    ConfigState &s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (!loadBackend())
        return false;
    // The paths themselves are not used; the query stops the change early when the layout cannot
    // be read.
    std::vector<platform::DisplayPathInfo> infos;
    int result = s.backend->queryPaths(&infos);
    if (result != 0) {
        gfLog(gLogDebug, errorLine(QStringLiteral("TVKDesktop - SetResolution: "),
                                   QStringLiteral("QueryDisplayConfig"), result));
        return false;
    }
    result = s.backend->setResolution(aPathId, QSize(aWidth, aHeight));
    if (result != 0) {
        gfLog(gLogDebug, errorLine(QStringLiteral("TVKDesktop - SetResolution: "),
                                   QStringLiteral("SetDisplayConfig"), result));
        return false;
    }
    // A successful regenerate stores a snapshot with the flag cleared, so it stays set only when
    // the layout cannot be used yet. The answer is true in both cases, as the mode itself was set.
    s.stored.inTransition = true;
    regenerate();
    return true;
}

void TVKDesktop::SaveDesktopState()
{
    // The lock also keeps the display connection to one thread at a time.
    ConfigState &s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (!loadBackend())
        return;
    // Read into a local first, so a failed read leaves an earlier saved layout in place.
    platform::DisplayState saved;
    const int result = s.backend->saveState(&saved);
    if (result != 0) {
        gfLog(gLogDebug, errorLine(QStringLiteral("TVKDesktop - Save destkop state: "),
                                   QStringLiteral("QueryDisplayConfig"), result));
        return;
    }
    gfLog(gLogDebug, QStringLiteral("TVKDesktop: Storing Desktop State..."));
    s.savedState = saved;
    s.hasSavedState = true;
}

void TVKDesktop::RestoreDesktopState()
{
    ConfigState &s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (!s.hasSavedState || !loadBackend())
        return;
    gfLog(gLogDebug, QStringLiteral("TVKDesktop: Restoring Desktop State..."));
    int result = s.backend->applyState(s.savedState);
    gfLog(gLogDebug, result == 0 ? QStringLiteral("...success!") : QStringLiteral("...failed!"));
    if (result != 0)
        gfLog(gLogDebug,
              errorLine(QStringLiteral("TVKDesktop: "), QStringLiteral("SetDisplayConfig"), result));
    // Done after the saved layout was applied, and also when applying it failed. The stored
    // snapshot is not reread here; mpUpdateDesktopConfig does that.
    if (s.extendedByUs) {
        gfLog(gLogDebug, QStringLiteral("TVKDesktop: Disabling extended desktop..."));
        result = s.backend->withdrawExtension();
        gfLog(gLogDebug, result == 0 ? QStringLiteral("...success!") : QStringLiteral("...failed!"));
        if (result != 0)
            gfLog(gLogDebug,
                  errorLine(QStringLiteral("TVKDesktop: "), QStringLiteral("SetDisplayConfig"), result));
    }
}

// The wait function is the one setting that survives, so a test can set it before or after the
// reset.
void TVKDesktop::mpResetDesktopConfig(std::unique_ptr<platform::DisplayConfiguration> aBackend)
{
    ConfigState &s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.stored = TVKDesktopConfig();
    s.initialised = false;
    s.pending = false;
    s.pendingMode = TVKMainDesktop;
    s.pendingScreenId = 0;
    s.extendedByUs = false;
    s.nativeWidth = 0;
    s.nativeHeight = 0;
    s.fallbackSizes.clear();
    s.backend = std::move(aBackend);
    s.hasSavedState = false;
    s.savedState = platform::DisplayState();
}

void TVKDesktop::mpSetDesktopConfigWait(std::function<void(int)> aWait)
{
    ConfigState &s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // An empty function brings back the plain sleep, as waitBetweenAttempts tests for one.
    s.wait = std::move(aWait);
}
