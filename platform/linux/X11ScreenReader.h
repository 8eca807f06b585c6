#pragma once

#include "platform/ScreenReader.h"
#include "platform/linux/X11Display.h"
#include "platform/linux/X11ScreenSource.h"

namespace platform {

// Whole areas through shared memory, probes and small areas through plain requests (each on a
// connection of its own, so a segment is not remade for every size); windows and the pointer on a
// third.
class X11ScreenReader : public ScreenReader
{
public:
    X11ScreenReader(DisplayPtr display, DisplayPtr areas, DisplayPtr probes);

    bool readArea(const QRect &area, uchar *destination, int bytesPerLine) override;
    bool readWindow(quint64 window, uchar *destination, int bytesPerLine) override;
    bool windowRect(quint64 window, QRect *rect) override;
    quint64 windowAt(const QPoint &point) override;
    quint64 desktopWindow() override;
    bool pointerPosition(QPoint *position) override;
    bool pointerImage(PointerImage *pointer) override;

private:
    DisplayPtr mvDisplay;
    Window mvRoot;
    X11ScreenSource mvAreas;
    X11ScreenSource mvProbes;
};

} // namespace platform
