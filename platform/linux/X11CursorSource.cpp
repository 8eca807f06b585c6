#include "X11CursorSource.h"

#include <X11/extensions/Xfixes.h>

namespace platform {
namespace {

bool hasXFixes(Display *display)
{
    int eventBase = 0;
    int errorBase = 0;
    int major = 4;
    int minor = 0;
    // The server answers shape requests only to clients that announced their version.
    return XFixesQueryExtension(display, &eventBase, &errorBase) &&
           XFixesQueryVersion(display, &major, &minor);
}

// The server's pixels are premultiplied ARGB in unsigned longs; only the low 32 bits carry them.
QImage colourImage(const XFixesCursorImage *cursor)
{
    QImage image(cursor->width, cursor->height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    for (int y = 0; y < cursor->height; ++y) {
        auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < cursor->width; ++x)
            row[x] = static_cast<quint32>(cursor->pixels[y * cursor->width + x] & 0xffffffffUL);
    }
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Black where the pointer covers the screen, white where the screen shows through.
QImage maskFromAlpha(const QImage &colour)
{
    QImage mask(colour.size(), QImage::Format_RGB888);
    if (mask.isNull())
        return mask;
    for (int y = 0; y < colour.height(); ++y) {
        const auto *source = reinterpret_cast<const quint32 *>(colour.constScanLine(y));
        uchar *row = mask.scanLine(y);
        for (int x = 0; x < colour.width(); ++x) {
            const uchar value = qAlpha(source[x]) == 0 ? 0xff : 0x00;
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = value;
        }
    }
    return mask;
}

bool isBlank(const XFixesCursorImage *cursor)
{
    const long count = static_cast<long>(cursor->width) * cursor->height;
    for (long index = 0; index < count; ++index) {
        if ((cursor->pixels[index] >> 24) & 0xff)
            return false;
    }
    return true;
}

} // namespace

X11CursorSource::X11CursorSource(Display *display) : mvDisplay(display)
{
}

CursorReading X11CursorSource::position(int *x, int *y, quint32 *handle)
{
    return position(mvDisplay, x, y, handle);
}

CursorReading X11CursorSource::position(Display *display, int *x, int *y, quint32 *handle)
{
    if (!display)
        return CursorReading::NoPosition;
    Window root = 0;
    Window child = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int buttons = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, x, y, &windowX, &windowY,
                       &buttons))
        return CursorReading::NoPosition;
    if (!handle)
        return CursorReading::Read;
    *handle = 0;
    // A server without XFixes shows no shapes to any client: the pointer is read as hidden.
    if (!hasXFixes(display))
        return CursorReading::Read;
    X11ErrorTrap trap(display);
    XFixesCursorImage *cursor = XFixesGetCursorImage(display);
    if (!cursor)
        return CursorReading::NoShapeInformation;
    // XFixes has no notion of a hidden pointer: hiding it shows a shape without a visible pixel,
    // which counts as no shape.
    *handle = isBlank(cursor) ? 0 : static_cast<quint32>(cursor->cursor_serial);
    XFree(cursor);
    return CursorReading::Read;
}

bool X11CursorSource::bitmaps(CursorBitmaps *bitmaps)
{
    if (!mvDisplay || !hasXFixes(mvDisplay))
        return false;
    X11ErrorTrap trap(mvDisplay);
    XFixesCursorImage *cursor = XFixesGetCursorImage(mvDisplay);
    if (!cursor)
        return false;
    bitmaps->handle = static_cast<quint32>(cursor->cursor_serial);
    bitmaps->hotSpotX = cursor->xhot;
    bitmaps->hotSpotY = cursor->yhot;
    bitmaps->colour = colourImage(cursor);
    bitmaps->mask = maskFromAlpha(bitmaps->colour);
    XFree(cursor);
    return !bitmaps->colour.isNull();
}

namespace {

class OwningX11CursorSource : public X11CursorSource
{
public:
    explicit OwningX11CursorSource(DisplayPtr display)
        : X11CursorSource(display.get()), mvOwned(std::move(display))
    {
    }

private:
    DisplayPtr mvOwned;
};

} // namespace

std::unique_ptr<CursorSource> createCursorSource()
{
    DisplayPtr display = openDisplay();
    if (!display)
        return nullptr;
    return std::make_unique<OwningX11CursorSource>(std::move(display));
}

CursorReading currentCursorPosition(int *x, int *y, quint32 *handle)
{
    return X11CursorSource::position(threadDisplay(), x, y, handle);
}

} // namespace platform
