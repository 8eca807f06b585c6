#include "X11Connection.h"

#include <X11/Xutil.h>

#include <cstring>
#include <map>
#include <mutex>

namespace platform {

namespace {

std::mutex sgErrorLock;
std::map<Display *, int> sgErrors;
XErrorHandler sgPrevious = nullptr;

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
        sgErrors.erase(display);
    }
    XCloseDisplay(display);
}

X11Connection openX11Connection()
{
    static std::once_flag once;
    std::call_once(once, [] {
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
    for (int y = 0; ok && y < part.height(); ++y)
        std::memcpy(destination + std::size_t(part.y() - area.y() + y) * bytesPerLine +
                        std::size_t(part.x() - area.x()) * 4,
                    image->data + std::size_t(y) * image->bytes_per_line, std::size_t(part.width()) * 4);
    XDestroyImage(image);
    return ok;
}

} // namespace platform
