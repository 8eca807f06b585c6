#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QtGlobal>

#include <memory>

namespace platform {

// The pointer's picture: Format_ARGB32_Premultiplied and its hot spot.
struct PointerImage
{
    QImage image;
    QPoint hotSpot;
};

// What the capture engine reads of the session apart from changes: areas of the screen, single
// windows, the window under a point and the pointer. One reader belongs to one thread at a time.
// Windows are named by plain ids, 0 being none.
class ScreenReader
{
public:
    virtual ~ScreenReader() = default;

    // Copies the area (desktop coordinates) as 32-bit pixels into the buffer, rows bytesPerLine apart.
    virtual bool readArea(const QRect &area, uchar *destination, int bytesPerLine) = 0;
    // True when the display server says that nothing within the area has changed since the last
    // readArea of exactly this area began; false when something did or when it cannot tell. Asking
    // copies nothing, so a caller that kept that read's pixels may skip the next read. The server's
    // reports can miss changes (a compositor presenting by page flips draws past them): a caller
    // that skips reads still reads the area afresh now and then.
    virtual bool areaUnchanged(const QRect &area)
    {
        Q_UNUSED(area)
        return false;
    }
    // Copies the window's own picture (its size from windowRect) in the same way.
    virtual bool readWindow(quint64 window, uchar *destination, int bytesPerLine) = 0;
    // The window's rectangle in desktop coordinates.
    virtual bool windowRect(quint64 window, QRect *rect) = 0;
    // The top-level window under a desktop point; the desktop itself when none.
    virtual quint64 windowAt(const QPoint &point) = 0;
    virtual quint64 desktopWindow() = 0;
    virtual bool pointerPosition(QPoint *position) = 0;
    // False while the pointer is hidden or its picture cannot be read.
    virtual bool pointerImage(PointerImage *pointer) = 0;
};

// A reader with a display connection of its own; null when there is no display.
std::unique_ptr<ScreenReader> createScreenReader();

} // namespace platform
