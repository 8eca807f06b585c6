#include "X11DesktopDuplicator.h"

#include <X11/extensions/Xrandr.h>

#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace platform {

X11DesktopDuplicator::~X11DesktopDuplicator()
{
    release();
}

bool X11DesktopDuplicator::initialize(const QRect &area)
{
    release();
    mvDisplay = openX11Connection();
    if (!mvDisplay)
        return false;
    Display *d = mvDisplay.get();
    const int screen = DefaultScreen(d);
    const QRect root(0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen));
    int damageError = 0, randrError = 0;
    if (!root.contains(area) || area.isEmpty() || !XShmQueryExtension(d) ||
        !XDamageQueryExtension(d, &mvDamageEvent, &damageError)) {
        release();
        return false;
    }
    mvArea = area;
    mvImage = XShmCreateImage(d, DefaultVisual(d, screen), unsigned(DefaultDepth(d, screen)), ZPixmap,
                              nullptr, &mvShm, unsigned(area.width()), unsigned(area.height()));
    if (!mvImage || mvImage->bits_per_pixel != 32) {
        release();
        return false;
    }
    mvShm.shmid =
        shmget(IPC_PRIVATE, std::size_t(mvImage->bytes_per_line) * mvImage->height, IPC_CREAT | 0600);
    if (mvShm.shmid < 0) {
        release();
        return false;
    }
    mvShm.shmaddr = mvImage->data = static_cast<char *>(shmat(mvShm.shmid, nullptr, 0));
    mvShm.readOnly = False;
    // Marked for removal at once, so the segment goes with the last detach even after a crash.
    const bool mapped = mvShm.shmaddr != reinterpret_cast<char *>(-1);
    shmctl(mvShm.shmid, IPC_RMID, nullptr);
    if (!mapped) {
        mvShm.shmaddr = mvImage->data = nullptr;
        release();
        return false;
    }
    mvAttached = XShmAttach(d, &mvShm) && x11SyncError(d) == 0;
    if (!mvAttached) {
        release();
        return false;
    }
    const Window rootWindow = RootWindow(d, screen);
    mvDamage = XDamageCreate(d, rootWindow, XDamageReportNonEmpty);
    mvRandr = XRRQueryExtension(d, &mvRandrEvent, &randrError);
    if (mvRandr)
        XRRSelectInput(d, rootWindow, RRScreenChangeNotifyMask);
    if (x11SyncError(d) != 0) {
        release();
        return false;
    }
    mvFirst = true;
    mvDamaged = false;
    mvLost = false;
    return true;
}

void X11DesktopDuplicator::drainEvents()
{
    Display *d = mvDisplay.get();
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == mvDamageEvent + XDamageNotify) {
            const auto *notify = reinterpret_cast<const XDamageNotifyEvent *>(&event);
            const QRect changed(notify->area.x, notify->area.y, notify->area.width, notify->area.height);
            if (changed.intersects(mvArea) || changed.isEmpty())
                mvDamaged = true;
        } else if (mvRandr && event.type == mvRandrEvent + RRScreenChangeNotify) {
            XRRUpdateConfiguration(&event);
            mvLost = true;
        }
    }
}

bool X11DesktopDuplicator::waitForDamage(int timeoutMs)
{
    Display *d = mvDisplay.get();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        // Taking the damage away first means a change during the read reports again.
        XDamageSubtract(d, mvDamage, None, None);
        XFlush(d);
        drainEvents();
        if (mvLost || mvDamaged)
            return mvDamaged && !mvLost;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0)
            return false;
        pollfd descriptor{ConnectionNumber(d), POLLIN, 0};
        ::poll(&descriptor, 1, int(left));
    }
}

DesktopDuplicator::Result X11DesktopDuplicator::captureFrame(uchar *destination, int timeoutMs)
{
    if (!mvDisplay || mvLost)
        return Result::AccessLost;
    if (!mvFirst && !waitForDamage(timeoutMs))
        return mvLost ? Result::AccessLost : Result::Timeout;
    if (mvFirst) {
        XDamageSubtract(mvDisplay.get(), mvDamage, None, None);
        drainEvents();
    }
    mvFirst = false;
    mvDamaged = false;
    Display *d = mvDisplay.get();
    if (!XShmGetImage(d, DefaultRootWindow(d), mvImage, mvArea.x(), mvArea.y(), AllPlanes) ||
        x11SyncError(d) != 0) {
        mvLost = true;
        return Result::AccessLost;
    }
    const std::size_t rowBytes = std::size_t(mvArea.width()) * 4;
    for (int y = 0; y < mvArea.height(); ++y)
        std::memcpy(destination + std::size_t(y) * rowBytes,
                    mvImage->data + std::size_t(y) * mvImage->bytes_per_line, rowBytes);
    return Result::Frame;
}

void X11DesktopDuplicator::release()
{
    if (mvDisplay) {
        Display *d = mvDisplay.get();
        if (mvDamage)
            XDamageDestroy(d, mvDamage);
        if (mvAttached)
            XShmDetach(d, &mvShm);
        XSync(d, False);
    }
    if (mvImage) {
        mvImage->data = nullptr;
        XDestroyImage(mvImage);
    }
    if (mvShm.shmaddr && mvShm.shmaddr != reinterpret_cast<char *>(-1))
        shmdt(mvShm.shmaddr);
    mvShm = XShmSegmentInfo{};
    mvImage = nullptr;
    mvDamage = 0;
    mvAttached = false;
    mvDisplay.reset();
}

std::unique_ptr<DesktopDuplicator> createDesktopDuplicator()
{
    return std::unique_ptr<DesktopDuplicator>(new X11DesktopDuplicator);
}

} // namespace platform
