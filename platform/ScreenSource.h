#pragma once

#include <QRect>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace platform {

// Reads rectangles of the local screen as 32-bit pixels (bytes blue, green, red and one ignored
// byte, top row first). One source belongs to one thread.
class ScreenSource
{
public:
    virtual ~ScreenSource() = default;

    // Copies the rectangle (desktop coordinates) into a caller's buffer of rect.width() x
    // rect.height() pixels whose rows lie bytesPerLine apart. Parts of the rectangle outside the
    // screen are left as the buffer held them. False when the screen could not be read at all.
    virtual bool grab(const QRect &rect, uchar *destination, int bytesPerLine) = 0;
    // How the last grab read the screen (for the log when it changes), e.g. "MIT-SHM".
    virtual QString method() const = 0;
};

// The source of this session's screen with a connection of its own; null when there is no display.
std::unique_ptr<ScreenSource> createScreenSource();

} // namespace platform
