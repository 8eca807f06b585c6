#pragma once

#include "platform/ScreenReader.h"
#include "platform/linux/X11Display.h"
#include "platform/linux/X11ScreenSource.h"

namespace platform {

// Whole areas through shared memory, probes and small areas through plain requests (each on a
// connection of its own, so a segment is not remade for every size); windows and the pointer on a
// third. Whole areas are watched for changes, so that a still one need not be read on every pass.
class X11ScreenReader : public ScreenReader
{
public:
    X11ScreenReader(DisplayPtr display, DisplayPtr areas, DisplayPtr probes);

    bool readArea(const QRect &area, uchar *destination, int bytesPerLine) override;
    bool areaUnchanged(const QRect &area) override;
    bool readWindow(quint64 window, uchar *destination, int bytesPerLine) override;
    bool windowRect(quint64 window, QRect *rect) override;
    quint64 windowAt(const QPoint &point) override;
    quint64 desktopWindow() override;
    bool pointerPosition(QPoint *position) override;
    bool pointerImage(PointerImage *pointer) override;

private:
    static bool isWholeArea(const QRect &area);

    DisplayPtr mvDisplay;
    Window mvRoot;
    X11ScreenSource mvAreas;
    X11ScreenSource mvProbes;
};

} // namespace platform
