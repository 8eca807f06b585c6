#include "X11ScreenReader.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <cstring>

namespace platform {

X11ScreenReader::X11ScreenReader(DisplayPtr display, DisplayPtr areas, DisplayPtr probes)
    : mvDisplay(std::move(display)), mvRoot(DefaultRootWindow(mvDisplay.get())), mvAreas(std::move(areas)),
      mvProbes(std::move(probes), false)
{
    if (!mvAreas.watchChanges())
        qWarning(
            "[X11ScreenReader] The display reports no changes (no DAMAGE): every still frame is read whole.");
}

bool X11ScreenReader::readArea(const QRect &area, uchar *destination, int bytesPerLine)
{
    if (isWholeArea(area))
        return mvAreas.grab(area, destination, bytesPerLine);
    return mvProbes.grab(area, destination, bytesPerLine);
}

bool X11ScreenReader::areaUnchanged(const QRect &area)
{
    return isWholeArea(area) && mvAreas.unchangedSinceGrab(area);
}

bool X11ScreenReader::isWholeArea(const QRect &area)
{
    return area.width() * area.height() >= 256 * 256;
}

bool X11ScreenReader::readWindow(quint64 window, uchar *destination, int bytesPerLine)
{
    QRect rect;
    if (!windowRect(window, &rect))
        return false;
    Display *d = mvDisplay.get();
    X11ErrorTrap trap(d);
    XImage *image = XGetImage(d, Window(window), 0, 0, unsigned(rect.width()), unsigned(rect.height()),
                              AllPlanes, ZPixmap);
    if (trap.check() != 0 || !image) {
        if (image)
            XDestroyImage(image);
        return false;
    }
    const bool ok = image->bits_per_pixel == 32;
    for (int y = 0; ok && y < rect.height(); ++y)
        std::memcpy(destination + std::size_t(y) * bytesPerLine,
                    image->data + std::size_t(y) * image->bytes_per_line, std::size_t(rect.width()) * 4);
    XDestroyImage(image);
    return ok;
}

bool X11ScreenReader::windowRect(quint64 window, QRect *rect)
{
    Display *d = mvDisplay.get();
    X11ErrorTrap trap(d);
    XWindowAttributes attributes{};
    int x = 0, y = 0;
    Window child = 0;
    if (!XGetWindowAttributes(d, Window(window), &attributes) ||
        !XTranslateCoordinates(d, Window(window), mvRoot, 0, 0, &x, &y, &child) || trap.check() != 0)
        return false;
    *rect = QRect(x, y, attributes.width, attributes.height);
    return true;
}

quint64 X11ScreenReader::windowAt(const QPoint &point)
{
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(mvDisplay.get(), mvRoot, mvRoot, point.x(), point.y(), &x, &y, &child) ||
        !child)
        return mvRoot;
    return child;
}

quint64 X11ScreenReader::desktopWindow()
{
    return mvRoot;
}

bool X11ScreenReader::pointerPosition(QPoint *position)
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(mvDisplay.get(), mvRoot, &root, &child, &rootX, &rootY, &x, &y, &mask))
        return false;
    *position = QPoint(rootX, rootY);
    return true;
}

bool X11ScreenReader::pointerImage(PointerImage *pointer)
{
    int event = 0, error = 0;
    if (!XFixesQueryExtension(mvDisplay.get(), &event, &error))
        return false;
    XFixesCursorImage *cursor = XFixesGetCursorImage(mvDisplay.get());
    if (!cursor)
        return false;
    QImage image(cursor->width, cursor->height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < cursor->height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < cursor->width; ++x)
            line[x] = QRgb(cursor->pixels[y * cursor->width + x] & 0xFFFFFFFFu);
    }
    pointer->image = image;
    pointer->hotSpot = QPoint(cursor->xhot, cursor->yhot);
    XFree(cursor);
    return true;
}

std::unique_ptr<ScreenReader> createScreenReader()
{
    DisplayPtr display = openDisplay(), areas = openDisplay(), probes = openDisplay();
    if (!display || !areas || !probes)
        return nullptr;
    return std::unique_ptr<ScreenReader>(
        new X11ScreenReader(std::move(display), std::move(areas), std::move(probes)));
}

} // namespace platform
