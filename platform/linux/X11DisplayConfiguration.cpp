/*
 * Reads and changes the monitor layout through RandR on one owned connection. Queries combine the
 * monitor list with details of outputs, CRTCs and modes; changes resize the screen and set CRTCs
 * under a server grab. Results are 0 or an X error code, gathered by an error trap and turned into
 * words by errorText. extend remembers the outputs it lit so that withdrawExtension can switch
 * them off, while saveState and applyState carry a whole layout from one moment to another. The
 * EDID helpers at the end work on plain bytes without a display.
 */
#include "X11DisplayConfiguration.h"

#include "X11Monitors.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// RandR replies have free functions of their own. As unique_ptr deleters these run on every early
// return, and not at all for a null reply.
struct ResourcesFree
{
    void operator()(XRRScreenResources *resources) const { XRRFreeScreenResources(resources); }
};
struct OutputFree
{
    void operator()(XRROutputInfo *info) const { XRRFreeOutputInfo(info); }
};
struct CrtcFree
{
    void operator()(XRRCrtcInfo *info) const { XRRFreeCrtcInfo(info); }
};
using Resources = std::unique_ptr<XRRScreenResources, ResourcesFree>;
using OutputInfo = std::unique_ptr<XRROutputInfo, OutputFree>;
using CrtcInfo = std::unique_ptr<XRRCrtcInfo, CrtcFree>;

// Returned when a change has nothing to work on: no such path, mode, output or free CRTC.
constexpr int kNothingToChange = BadMatch;

Resources resourcesOf(Display *display)
{
    // The "Current" request answers from what the server already knows and does not probe the
    // connectors, which could take long.
    return Resources(XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display)));
}

// The result points into the resources and is valid only as long as they live; null when the id is
// not listed.
const XRRModeInfo *findMode(const XRRScreenResources *resources, RRMode id)
{
    for (int i = 0; i < resources->nmode; ++i) {
        if (resources->modes[i].id == id)
            return &resources->modes[i];
    }
    return nullptr;
}

bool sideways(Rotation rotation)
{
    return (rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
}

int degrees(Rotation rotation)
{
    // The low four bits hold the rotation and the reflection bits lie above them, so RR_Rotate_90
    // with RR_Reflect_X still gives 90.
    switch (rotation & 0xf) {
    case RR_Rotate_90:
        return 90;
    case RR_Rotate_180:
        return 180;
    case RR_Rotate_270:
        return 270;
    default:
        return 0;
    }
}

QByteArray outputProperty(Display *display, RROutput output, const char *name, Atom *type)
{
    QByteArray value;
    // With True the atom is looked up but not created: a name nobody has interned cannot be a
    // property of any output.
    const Atom property = XInternAtom(display, name, True);
    if (property == None)
        return value;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    // The length counts 32-bit units, so 1024 reads at most 4096 bytes.
    if (XRRGetOutputProperty(display, output, property, 0, 1024, False, False, AnyPropertyType, type, &format,
                             &items, &after, &data) != Success)
        return value;
    if (data && format == 8)
        value = QByteArray(reinterpret_cast<const char *>(data), int(items));
    else if (data && format == 32 && items > 0 && *type == XA_ATOM) {
        // Xlib hands out format 32 items as longs, even where a long has 64 bits, hence the cast
        // to long and not to a 32-bit type.
        char *atomName = XGetAtomName(display, Atom(reinterpret_cast<const long *>(data)[0]));
        if (atomName) {
            value = QByteArray(atomName);
            XFree(atomName);
        }
    }
    if (data)
        XFree(data);
    return value;
}

void describeOutput(Display *display, const XRRScreenResources *resources, RROutput output,
                    DisplayPathInfo *path)
{
    OutputInfo info(XRRGetOutputInfo(display, const_cast<XRRScreenResources *>(resources), output));
    if (!info)
        return;
    path->deviceString = QString::fromLocal8Bit(info->name, info->nameLen);
    for (int m = 0; m < info->nmode; ++m) {
        // Sizes are not made unique: two modes that differ just in refresh rate give the same size
        // twice.
        if (const XRRModeInfo *mode = findMode(resources, info->modes[m]))
            path->modes.emplace_back(int(mode->width), int(mode->height));
    }
    if (info->crtc) {
        CrtcInfo crtc(XRRGetCrtcInfo(display, const_cast<XRRScreenResources *>(resources), info->crtc));
        if (crtc) {
            path->rotation = degrees(crtc->rotation);
            // Modes are listed unrotated, so the size is turned back to match them: a 1080x1920
            // area becomes 1920x1080. Its position stays.
            if (sideways(crtc->rotation))
                path->geometry.setSize(path->geometry.size().transposed());
            if (const XRRModeInfo *mode = findMode(resources, crtc->mode)) {
                // The totals include blanking. A clock of 148500000 with totals 2200 x 1125 gives
                // 148500000 / 2475000 = 60; fractions are cut off, so 59.94 reads as 59. Zero
                // totals would divide by zero and give 0 instead.
                const unsigned long frame = static_cast<unsigned long>(mode->hTotal) * mode->vTotal;
                path->refreshRate = frame ? int(mode->dotClock / frame) : 0;
                path->progressive = (mode->modeFlags & RR_Interlace) == 0;
            }
        }
    }
    Atom type = None;
    const QByteArray edid = outputProperty(display, output, RR_PROPERTY_RANDR_EDID, &type);
    path->monitorFriendlyName = edidMonitorName(edid);
    path->monitorDevicePath = edidMonitorId(edid);
    path->outputTechnology =
        connectorTechnology(outputProperty(display, output, RR_PROPERTY_CONNECTOR_TYPE, &type));
}

// What extend needs to light one output; the size is that of the unrotated mode.
struct IdleOutput
{
    RROutput output;
    RRCrtc crtc;
    RRMode mode;
    QSize size;
};

// Connected outputs without a CRTC, each paired with a different free CRTC it can use.
std::vector<IdleOutput> idleOutputs(Display *display, XRRScreenResources *resources)
{
    std::vector<RRCrtc> freeCrtcs;
    for (int c = 0; c < resources->ncrtc; ++c) {
        CrtcInfo crtc(XRRGetCrtcInfo(display, resources, resources->crtcs[c]));
        // Both conditions must hold, since a CRTC without a mode may still have outputs assigned.
        if (crtc && crtc->mode == None && crtc->noutput == 0)
            freeCrtcs.push_back(resources->crtcs[c]);
    }
    std::vector<IdleOutput> idle;
    for (int o = 0; o < resources->noutput; ++o) {
        OutputInfo info(XRRGetOutputInfo(display, resources, resources->outputs[o]));
        if (!info || info->connection != RR_Connected || info->crtc != None || info->nmode == 0)
            continue;
        // Preferred modes come first.
        const RRMode mode = info->modes[0];
        const XRRModeInfo *modeInfo = findMode(resources, mode);
        for (int c = 0; modeInfo && c < info->ncrtc; ++c) {
            // Takes the first CRTC that is both usable here and still free. If two outputs can
            // each use CRTCs 1 and 2, the first gets 1 and the second 2. An output that finds none
            // is left out.
            auto it = std::find(freeCrtcs.begin(), freeCrtcs.end(), info->crtcs[c]);
            if (it == freeCrtcs.end())
                continue;
            idle.push_back(
                {resources->outputs[o], *it, mode, QSize(int(modeInfo->width), int(modeInfo->height))});
            // Erasing invalidates the iterator, so this comes after its last use and the loop ends
            // here.
            freeCrtcs.erase(it);
            break;
        }
    }
    return idle;
}

QRect crtcArea(Display *display, XRRScreenResources *resources, RRCrtc id)
{
    CrtcInfo crtc(XRRGetCrtcInfo(display, resources, id));
    // The null rectangle adds nothing when withdrawExtension unites the areas.
    if (!crtc || crtc->mode == None)
        return QRect();
    return QRect(crtc->x, crtc->y, int(crtc->width), int(crtc->height));
}

// The screen's resolution in pixels per millimetre does not change, so Xlib's record of the size at
// connection time serves for the ratio.
QSize millimetres(Display *display, const QSize &pixels)
{
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);
    const int widthMm = DisplayWidthMM(display, screen);
    const int heightMm = DisplayHeightMM(display, screen);
    // The product is formed in 64 bits before dividing: 3840 pixels on a screen recorded as 1920
    // pixels and 508 mm give 1016 mm. A recorded size of 0 falls back to the pixel count.
    return QSize(width ? int(qint64(pixels.width()) * widthMm / width) : pixels.width(),
                 height ? int(qint64(pixels.height()) * heightMm / height) : pixels.height());
}

// Asked of the server: Xlib's screen record only follows size changes for clients that ask for
// RandR's events.
QSize screenSize(Display *display)
{
    Window root = None;
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    if (!XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &width, &height, &border, &depth))
        return QSize();
    return QSize(int(width), int(height));
}

// Grows the screen to hold the area; the screen never shrinks here.
void growScreen(Display *display, const QRect &area)
{
    const QSize current = screenSize(display);
    // QRect's right and bottom are the last pixels inside, hence the + 1. A 1280x1024 area at x
    // 1920 on a 1920x1080 screen needs 3200x1080. If the current size could not be read it is -1 x
    // -1, and the area alone decides.
    const QSize needed(std::max(current.width(), area.right() + 1),
                       std::max(current.height(), area.bottom() + 1));
    if (needed != current) {
        const QSize mm = millimetres(display, needed);
        XRRSetScreenSize(display, DefaultRootWindow(display), needed.width(), needed.height(), mm.width(),
                         mm.height());
    }
}

// A mode of None with no outputs switches the CRTC off. A refusal by status becomes
// kNothingToChange; an X error is also recorded by the caller's trap, where firstError finds it.
int setCrtc(Display *display, XRRScreenResources *resources, RRCrtc crtc, int x, int y, RRMode mode,
            Rotation rotation, RROutput *outputs, int count)
{
    const Status status =
        XRRSetCrtcConfig(display, resources, crtc, CurrentTime, x, y, mode, rotation, outputs, count);
    return status == RRSetConfigSuccess ? 0 : kNothingToChange;
}

// The trapped code goes first because it says more than a result of our own: setCrtc's BadMatch
// gives way to a BadValue from the server. Asking also clears the trap's record.
int firstError(int result, X11ErrorTrap &trap)
{
    const int error = trap.check();
    return error ? error : result;
}

} // namespace

// Takes over the connection, which must not be null: the methods use it unchecked.
X11DisplayConfiguration::X11DisplayConfiguration(DisplayPtr display) : mvDisplay(std::move(display))
{
}

int X11DisplayConfiguration::queryPaths(std::vector<DisplayPathInfo> *paths)
{
    Display *display = mvDisplay.get();
    X11ErrorTrap trap(display);
    // Emptied up front, so a failure leaves no old paths behind. An error found at the end can
    // still come with new ones.
    paths->clear();
    Resources resources = resourcesOf(display);
    if (!resources)
        return firstError(BadImplementation, trap);
    const QString adapter = QString::fromLocal8Bit(DisplayString(display));
    for (const Monitor &monitor : x11Monitors(display)) {
        DisplayPathInfo path;
        path.id = monitor.number;
        path.deviceName = monitor.name;
        path.geometry = monitor.geometry;
        path.primary = monitor.primary;
        path.adapterDevicePath = adapter;
        // Only the monitor's first output is described, so a monitor shown on several outputs
        // stays a single path.
        if (!monitor.outputs.empty())
            describeOutput(display, resources.get(), monitor.outputs.front(), &path);
        paths->push_back(path);
    }
    return trap.check();
}

int X11DisplayConfiguration::validateExtend()
{
    Display *display = mvDisplay.get();
    X11ErrorTrap trap(display);
    // Two monitors already count as extended. Otherwise the answer depends on an idle output being
    // there, and nothing is changed.
    if (x11Monitors(display).size() >= 2)
        return trap.check();
    Resources resources = resourcesOf(display);
    const bool idle = resources && !idleOutputs(display, resources.get()).empty();
    return firstError(idle ? 0 : kNothingToChange, trap);
}

int X11DisplayConfiguration::extend()
{
    Display *display = mvDisplay.get();
    X11ErrorTrap trap(display);
    const std::vector<Monitor> monitors = x11Monitors(display);
    Resources resources = resourcesOf(display);
    if (!resources)
        return firstError(BadImplementation, trap);
    const std::vector<IdleOutput> idle = idleOutputs(display, resources.get());
    if (idle.empty())
        return firstError(monitors.size() >= 2 ? 0 : kNothingToChange, trap);
    // New outputs line up at the top, right of everything in use. With 1920 pixels in use and two
    // idle outputs 1280 wide, they start at 1920 and 3200, and the screen grows to 4480.
    int right = 0;
    for (const Monitor &monitor : monitors)
        right = std::max(right, monitor.geometry.right() + 1);
    // Other clients' requests wait until the ungrab, so none comes between the resize and the CRTC
    // change. No return may stand between the two calls.
    XGrabServer(display);
    int result = 0;
    for (IdleOutput candidate : idle) {
        // The screen must grow first: the server refuses a CRTC that reaches beyond it.
        growScreen(display, QRect(QPoint(right, 0), candidate.size));
        result = setCrtc(display, resources.get(), candidate.crtc, right, 0, candidate.mode, RR_Rotate_0,
                         &candidate.output, 1);
        if (result != 0)
            break;
        // Noted one by one, so that outputs lit before a failure can still be withdrawn.
        mvExtendedOutputs.push_back(candidate.output);
        right += candidate.size.width();
    }
    XUngrabServer(display);
    return firstError(result, trap);
}

int X11DisplayConfiguration::setResolution(int pathId, const QSize &size)
{
    Display *display = mvDisplay.get();
    X11ErrorTrap trap(display);
    const std::vector<Monitor> monitors = x11Monitors(display);
    auto monitor = std::find_if(monitors.begin(), monitors.end(),
                                [pathId](const Monitor &candidate) { return candidate.number == pathId; });
    Resources resources = resourcesOf(display);
    if (monitor == monitors.end() || monitor->outputs.empty() || !resources)
        return firstError(kNothingToChange, trap);
    RROutput output = monitor->outputs.front();
    OutputInfo info(XRRGetOutputInfo(display, resources.get(), output));
    if (!info || info->crtc == None)
        return firstError(kNothingToChange, trap);
    CrtcInfo crtc(XRRGetCrtcInfo(display, resources.get(), info->crtc));
    RRMode chosen = None;
    // The first mode of the right size wins, whatever its refresh rate. Without CRTC information
    // the loop does not run, chosen stays None, and the return below keeps crtc from being
    // dereferenced.
    for (int m = 0; crtc && m < info->nmode && chosen == None; ++m) {
        const XRRModeInfo *mode = findMode(resources.get(), info->modes[m]);
        if (mode && int(mode->width) == size.width() && int(mode->height) == size.height())
            chosen = info->modes[m];
    }
    if (chosen == None)
        return firstError(kNothingToChange, trap);
    // Compared by id, not by size: a current mode of the same size but another rate is still
    // replaced by the first one listed.
    if (chosen == crtc->mode)
        return trap.check();
    // The requested size is unrotated; on a sideways CRTC, 1920x1080 covers 1080x1920 of the
    // screen.
    const QSize covered = sideways(crtc->rotation) ? size.transposed() : size;
    XGrabServer(display);
    growScreen(display, QRect(QPoint(crtc->x, crtc->y), covered));
    // Position, rotation and the full set of outputs are kept, so outputs sharing this CRTC change
    // together. Neighbouring monitors are not moved.
    const int result = setCrtc(display, resources.get(), info->crtc, crtc->x, crtc->y, chosen, crtc->rotation,
                               crtc->outputs, crtc->noutput);
    XUngrabServer(display);
    return firstError(result, trap);
}

int X11DisplayConfiguration::saveState(DisplayState *state)
{
    Display *display = mvDisplay.get();
    X11ErrorTrap trap(display);
    Resources resources = resourcesOf(display);
    if (!resources)
        return firstError(BadImplementation, trap);
    DisplayState saved;
    saved.screenSize = screenSize(display);
    saved.screenSizeMm = millimetres(display, saved.screenSize);
    for (int c = 0; c < resources->ncrtc; ++c) {
        CrtcInfo info(XRRGetCrtcInfo(display, resources.get(), resources->crtcs[c]));
        if (!info)
            continue;
        CrtcState crtc;
        crtc.crtc = resources->crtcs[c];
        crtc.mode = info->mode;
        crtc.x = info->x;
        crtc.y = info->y;
        crtc.rotation = info->rotation;
        crtc.outputs.assign(info->outputs, info->outputs + info->noutput);
        saved.crtcs.push_back(crtc);
    }
    const int error = trap.check();
    // The caller's state is replaced only by a complete reading; on an error it keeps its old
    // content.
    if (error == 0)
        *state = saved;
    return error;
}

int X11DisplayConfiguration::applyState(const DisplayState &state)
{
    Display *display = mvDisplay.get();
    X11ErrorTrap trap(display);
    DisplayState current;
    int result = saveState(&current);
    Resources resources = resourcesOf(display);
    if (result != 0 || !resources)
        return firstError(result ? result : BadImplementation, trap);
    // A CRTC the saved state does not mention gets a default entry that carries just its id.
    auto wanted = [&state](unsigned long id) {
        auto it = std::find_if(state.crtcs.begin(), state.crtcs.end(),
                               [id](const CrtcState &crtc) { return crtc.crtc == id; });
        CrtcState off;
        off.crtc = id;
        return it == state.crtcs.end() ? off : *it;
    };
    XGrabServer(display);
    // Everything that changes goes dark first, so that the screen can take the saved size.
    std::vector<CrtcState> changed;
    for (const CrtcState &crtc : current.crtcs) {
        const CrtcState target = wanted(crtc.crtc);
        // Matching CRTCs are left alone and keep their picture. The order of the outputs counts
        // too.
        const bool same = crtc.mode == target.mode && crtc.x == target.x && crtc.y == target.y &&
                          crtc.rotation == target.rotation && crtc.outputs == target.outputs;
        if (same)
            continue;
        // Recorded even when the CRTC is dark now, since the last loop may have to light it.
        changed.push_back(target);
        if (crtc.mode != None && result == 0)
            result = setCrtc(display, resources.get(), crtc.crtc, 0, 0, None, RR_Rotate_0, nullptr, 0);
    }
    // This must come between the two loops: the server refuses a size that cuts off a lit CRTC,
    // and a CRTC can be lit only inside the screen. An X error here does not alter result but
    // reaches the trap.
    if (result == 0 && state.screenSize.isValid() && state.screenSize != screenSize(display))
        XRRSetScreenSize(display, DefaultRootWindow(display), state.screenSize.width(),
                         state.screenSize.height(), state.screenSizeMm.width(), state.screenSizeMm.height());
    for (const CrtcState &target : changed) {
        if (target.mode == None || result != 0)
            continue;
        // Xlib wants a mutable array, while the saved state is const.
        std::vector<RROutput> outputs(target.outputs.begin(), target.outputs.end());
        result = setCrtc(display, resources.get(), target.crtc, target.x, target.y, target.mode,
                         Rotation(target.rotation), outputs.data(), int(outputs.size()));
    }
    XUngrabServer(display);
    return firstError(result, trap);
}

int X11DisplayConfiguration::withdrawExtension()
{
    Display *display = mvDisplay.get();
    X11ErrorTrap trap(display);
    Resources resources = resourcesOf(display);
    if (!resources)
        return firstError(BadImplementation, trap);
    int result = 0;
    XGrabServer(display);
    // Outputs that have lost their CRTC since extend are skipped. After a failure the remaining
    // ones are too, yet the list is emptied, so another call would not try them again.
    for (unsigned long output : mvExtendedOutputs) {
        OutputInfo info(XRRGetOutputInfo(display, resources.get(), output));
        if (info && info->crtc != None && result == 0)
            result = setCrtc(display, resources.get(), info->crtc, 0, 0, None, RR_Rotate_0, nullptr, 0);
    }
    mvExtendedOutputs.clear();
    // Gathered after switching off, so it spans just the CRTCs still lit.
    QRect used;
    for (int c = 0; c < resources->ncrtc; ++c)
        used |= crtcArea(display, resources.get(), resources->crtcs[c]);
    // With nothing lit the rectangle is invalid and the screen keeps its size. Otherwise it is
    // fitted to what is used: one CRTC of 1920x1080 at the origin ends at (1919, 1079), giving
    // (1920, 1080), so a 3200x1080 screen shrinks to 1920x1080.
    if (result == 0 && used.isValid() &&
        used.bottomRight() + QPoint(1, 1) !=
            QPoint(screenSize(display).width(), screenSize(display).height())) {
        const QSize size(used.right() + 1, used.bottom() + 1);
        const QSize mm = millimetres(display, size);
        XRRSetScreenSize(display, DefaultRootWindow(display), size.width(), size.height(), mm.width(),
                         mm.height());
    }
    XUngrabServer(display);
    return firstError(result, trap);
}

QSize X11DisplayConfiguration::primaryScreenSize()
{
    for (const Monitor &monitor : x11Monitors(mvDisplay.get())) {
        if (monitor.primary)
            return monitor.geometry.size();
    }
    // An invalid size tells the caller that no monitor is marked primary.
    return QSize();
}

QString X11DisplayConfiguration::errorText(int code)
{
    char text[255] = {};
    XGetErrorText(mvDisplay.get(), code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

std::unique_ptr<DisplayConfiguration> createDisplayConfiguration()
{
    DisplayPtr display = openDisplay();
    if (!display)
        return nullptr;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // RandR monitors need version 1.5: 1.4 is turned down, 1.5 and 2.0 pass.
    if (!XRRQueryExtension(display.get(), &eventBase, &errorBase) ||
        !XRRQueryVersion(display.get(), &major, &minor) || (major == 1 && minor < 5) || major < 1)
        return nullptr;
    return std::make_unique<X11DisplayConfiguration>(std::move(display));
}

QString connectorTechnology(const QByteArray &connectorType)
{
    static const struct
    {
        const char *type;
        const char *text;
    } table[] = {{"VGA", "VGA"},
                 {"TV-Composite", "Composite"},
                 {"TV-Component", "Component"},
                 {"DVI", "DVI"},
                 {"DVI-I", "DVI"},
                 {"DVI-D", "DVI"},
                 {"DVI-A", "DVI"},
                 {"HDMI", "HDMI"},
                 {"DisplayPort", "DP (External)"},
                 {"Panel", "Internal"}};
    // The match is exact and case-sensitive; an empty type, as from an output without the
    // property, ends at the fallback.
    for (const auto &entry : table) {
        if (connectorType == entry.type)
            return QString::fromLatin1(entry.text);
    }
    return QStringLiteral("Other / Unknown");
}

namespace {

bool hasEdidHeader(const QByteArray &edid)
{
    static const char header[] = "\x00\xff\xff\xff\xff\xff\xff\x00";
    // The size check comes first and also covers the fixed offsets the callers read. The length of
    // 8 is explicit because the header contains zero bytes, which would end a string comparison.
    return edid.size() >= 128 && std::memcmp(edid.constData(), header, 8) == 0;
}

} // namespace

QString edidMonitorName(const QByteArray &edid)
{
    if (!hasEdidHeader(edid))
        return QString();
    // Four 18-byte descriptors start at 54, 72, 90 and 108; the last ends at byte 125, inside the
    // 128 checked. Leading zeros set a text descriptor apart from a timing, and tag 0xFC marks the
    // monitor's name.
    for (int offset = 54; offset <= 108; offset += 18) {
        const auto *d = reinterpret_cast<const unsigned char *>(edid.constData()) + offset;
        if (d[0] != 0 || d[1] != 0 || d[3] != 0xFC)
            continue;
        QByteArray text(reinterpret_cast<const char *>(d + 5), 13);
        // A name shorter than 13 bytes ends in a newline followed by padding; one that fills the
        // field has none.
        const int end = text.indexOf('\n');
        if (end >= 0)
            text.truncate(end);
        return QString::fromLatin1(text).trimmed();
    }
    return QString();
}

QString edidMonitorId(const QByteArray &edid)
{
    if (!hasEdidHeader(edid))
        return QString();
    const auto *bytes = reinterpret_cast<const unsigned char *>(edid.constData());
    // Three letters of five bits each, high byte first, with 1 for A: bytes 04 43 make 0x0443,
    // which splits into 1, 2, 3 and reads "ABC".
    const int maker = (bytes[8] << 8) | bytes[9];
    const char letters[] = {char('@' + ((maker >> 10) & 0x1f)), char('@' + ((maker >> 5) & 0x1f)),
                            char('@' + (maker & 0x1f))};
    // The product code has its low byte first, unlike the maker: bytes 0A 00 give 0x000A, padded
    // to "000A", and the whole id is then "ABC000A".
    const int product = bytes[10] | (bytes[11] << 8);
    return QString::fromLatin1(letters, 3) +
           QStringLiteral("%1").arg(product, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace platform
