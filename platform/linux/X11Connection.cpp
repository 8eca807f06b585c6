/*
 * Opens X displays whose protocol errors are recorded per display, and copies pixels of the root
 * window from them, by XGetImage() or through shared memory. Errors arrive later than the request
 * that caused them, so x11ReadRoot() and X11ShmImage::prepare() empty the record with
 * x11SyncError(), send the request and call it again for the outcome. Only images with 32 bits per
 * pixel are accepted, and destination buffers receive four bytes per pixel. X11ShmImage::prepare()
 * must succeed for a size before read() can be used with it.
 */
#include "X11Connection.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>
#include <map>
#include <mutex>

namespace platform {

namespace {

std::mutex sgErrorLock;
// Guarded by sgErrorLock. Holds the first error code since the last x11SyncError() for a display,
// 0 for none; displays without an entry leave their errors to the previous handler.
std::map<Display *, int> sgErrors;
XErrorHandler sgPrevious = nullptr;

// Called by Xlib while it processes replies, so it must send no X requests itself. The lock is
// released before the previous handler runs.
int recordError(Display *display, XErrorEvent *event)
{
    {
        std::lock_guard<std::mutex> lock(sgErrorLock);
        auto it = sgErrors.find(display);
        if (it != sgErrors.end()) {
            if (it->second == 0)
                it->second = event->error_code;
            return 0;
        }
    }
    return sgPrevious ? sgPrevious(display, event) : 0;
}

} // namespace

void X11ConnectionCloser::operator()(Display *display) const
{
    {
        std::lock_guard<std::mutex> lock(sgErrorLock);
        // Removed before closing: once the display is freed, another thread may get a new one at
        // the same address, and its entry would be erased instead.
        sgErrors.erase(display);
    }
    XCloseDisplay(display);
}

X11Connection openX11Connection()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Must precede the other Xlib calls, or displays would lack the locking that use from
        // several threads needs.
        XInitThreads();
        sgPrevious = XSetErrorHandler(recordError);
    });
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    std::lock_guard<std::mutex> lock(sgErrorLock);
    sgErrors[display] = 0;
    return X11Connection(display);
}

int x11SyncError(Display *display)
{
    // Waits until the server has handled all requests sent so far, which brings in their errors.
    // This must happen outside the lock, because recordError() takes the same mutex during the
    // call and would deadlock.
    XSync(display, False);
    std::lock_guard<std::mutex> lock(sgErrorLock);
    int &code = sgErrors[display];
    const int error = code;
    code = 0;
    return error;
}

bool x11ReadRoot(Display *display, const QRect &area, uchar *destination, int bytesPerLine)
{
    const int screen = DefaultScreen(display);
    const QRect root(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen));
    // The server refuses areas reaching beyond the root window, so only the overlap is requested;
    // destination pixels outside it stay unchanged.
    const QRect part = area & root;
    if (part.isEmpty())
        return true;
    x11SyncError(display);
    XImage *image = XGetImage(display, RootWindow(display, screen), part.x(), part.y(),
                              unsigned(part.width()), unsigned(part.height()), AllPlanes, ZPixmap);
    if (x11SyncError(display) != 0 || !image) {
        if (image)
            XDestroyImage(image);
        return false;
    }
    const bool ok = image->bits_per_pixel == 32;
    // For an area starting at (-10, -5) the overlap starts at (0, 0), so its first row goes to
    // destination row 5, 40 bytes in. The two row lengths may differ, hence the copy row by row.
    for (int y = 0; ok && y < part.height(); ++y)
        std::memcpy(destination + std::size_t(part.y() - area.y() + y) * bytesPerLine +
                        std::size_t(part.x() - area.x()) * 4,
                    image->data + std::size_t(y) * image->bytes_per_line, std::size_t(part.width()) * 4);
    XDestroyImage(image);
    return ok;
}

X11ShmImage::~X11ShmImage()
{
    release();
}

// Keeps the existing segment when display and size are unchanged, so repeated reads cost no new
// setup. Otherwise it builds a new one, and each failure on the way goes through release(), which
// copes with a half-built segment.
bool X11ShmImage::prepare(Display *display, int width, int height)
{
    if (mvSegment && mvDisplay == display && mvSegment->image->width == width &&
        mvSegment->image->height == height)
        return true;
    release();
    if (!XShmQueryExtension(display) || width < 1 || height < 1)
        return false;
    mvDisplay = display;
    mvSegment.reset(new Segment);
    const int screen = DefaultScreen(display);
    Segment &s = *mvSegment;
    s.image =
        XShmCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)),
                        ZPixmap, nullptr, &s.info, unsigned(width), unsigned(height));
    if (!s.image || s.image->bits_per_pixel != 32) {
        release();
        return false;
    }
    s.info.shmid =
        shmget(IPC_PRIVATE, std::size_t(s.image->bytes_per_line) * s.image->height, IPC_CREAT | 0600);
    if (s.info.shmid < 0) {
        release();
        return false;
    }
    void *address = shmat(s.info.shmid, nullptr, 0);
    // Marked for removal at once: the segment goes with the last detach, even after a crash.
    shmctl(s.info.shmid, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void *>(-1)) {
        release();
        return false;
    }
    s.info.shmaddr = s.image->data = static_cast<char *>(address);
    s.info.readOnly = False;
    x11SyncError(display);
    // The server attaches by id although the segment is already marked for removal, which Linux
    // allows while this process holds it. Syncing shows a refusal, as from a remote display,
    // before the segment is used.
    s.attached = XShmAttach(display, &s.info) && x11SyncError(display) == 0;
    if (!s.attached) {
        release();
        return false;
    }
    return true;
}

// Unlike x11ReadRoot() it does not clip: the area must have the prepared size and lie within the
// root window, or the result is false.
bool X11ShmImage::read(const QRect &area, uchar *destination, int bytesPerLine)
{
    if (!mvSegment || area.width() != mvSegment->image->width || area.height() != mvSegment->image->height)
        return false;
    XImage *image = mvSegment->image;
    if (!XShmGetImage(mvDisplay, DefaultRootWindow(mvDisplay), image, area.x(), area.y(), AllPlanes) ||
        x11SyncError(mvDisplay) != 0)
        return false;
    const std::size_t rowBytes = std::size_t(area.width()) * 4;
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(destination + std::size_t(y) * bytesPerLine,
                    image->data + std::size_t(y) * image->bytes_per_line, rowBytes);
    return true;
}

void X11ShmImage::release()
{
    if (!mvSegment)
        return;
    Segment &s = *mvSegment;
    if (s.attached) {
        XShmDetach(mvDisplay, &s.info);
        // Makes sure the server has let go of the segment before this process detaches and the
        // memory disappears.
        XSync(mvDisplay, False);
    }
    if (s.image) {
        // The pixels belong to the shared segment, so the image must not take them along; shmdt()
        // gives them back.
        s.image->data = nullptr;
        XDestroyImage(s.image);
    }
    if (s.info.shmaddr)
        shmdt(s.info.shmaddr);
    mvSegment.reset();
    mvDisplay = nullptr;
}

} // namespace platform
