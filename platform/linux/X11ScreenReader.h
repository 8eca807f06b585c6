#pragma once

#include "platform/ScreenReader.h"

#include "X11Connection.h"

namespace platform {

class X11ScreenReader : public ScreenReader
{
public:
    explicit X11ScreenReader(X11Connection connection);
    ~X11ScreenReader() override { mvShm.release(); }

    bool readArea(const QRect &area, uchar *destination, int bytesPerLine) override;
    bool readWindow(quint64 window, uchar *destination, int bytesPerLine) override;
    bool windowRect(quint64 window, QRect *rect) override;
    quint64 windowAt(const QPoint &point) override;
    quint64 desktopWindow() override;
    bool pointerPosition(QPoint *position) override;
    bool pointerImage(PointerImage *pointer) override;

private:
    X11Connection mvDisplay;
    Window mvRoot;
    X11ShmImage mvShm;
};

} // namespace platform
