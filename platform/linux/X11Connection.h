#pragma once

#include <QRect>
#include <QtGlobal>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <memory>

namespace platform {

struct X11ConnectionCloser
{
    void operator()(Display *display) const;
};
using X11Connection = std::unique_ptr<Display, X11ConnectionCloser>;

// A connection of its own to $DISPLAY, null without one. X errors on it become results (see
// x11SyncError) instead of ending the process.
X11Connection openX11Connection();

// Waits for the server to handle every request so far and answers the first X error code on this
// connection since the last call, 0 when there was none.
int x11SyncError(Display *display);

// Copies the part of the area that lies on the root window (32-bit pixels) into the buffer, whose
// row 0 is the area's top row. False on an X error.
bool x11ReadRoot(Display *display, const QRect &area, uchar *destination, int bytesPerLine);

// A shared-memory image for whole-area reads of the root window; falls back to nothing: callers
// use x11ReadRoot when it cannot be made.
class X11ShmImage
{
public:
    X11ShmImage() = default;
    ~X11ShmImage();
    X11ShmImage(const X11ShmImage &) = delete;
    X11ShmImage &operator=(const X11ShmImage &) = delete;

    // Makes (or keeps) an image of the size on the connection; false without MIT-SHM.
    bool prepare(Display *display, int width, int height);
    // Reads the area (of the prepared size, inside the root) into the buffer.
    bool read(const QRect &area, uchar *destination, int bytesPerLine);
    void release();

private:
    struct Segment
    {
        XShmSegmentInfo info{};
        XImage *image = nullptr;
        bool attached = false;
    };
    Display *mvDisplay = nullptr;
    std::unique_ptr<Segment> mvSegment;
};

} // namespace platform
