#pragma once

#include "platform/CursorSource.h"
#include "platform/linux/X11Display.h"

namespace platform {

// Pointer position from XQueryPointer, shape from XFixes; the shape's serial is its handle.
// X has no monochrome pointers: every shape comes as a colour image with a mask made from alpha.
class X11CursorSource : public CursorSource
{
public:
    explicit X11CursorSource(Display *display);

    CursorReading position(int *x, int *y, quint32 *handle) override;
    bool bitmaps(CursorBitmaps *bitmaps) override;

    static CursorReading position(Display *display, int *x, int *y, quint32 *handle);

private:
    Display *mvDisplay;
};

} // namespace platform
