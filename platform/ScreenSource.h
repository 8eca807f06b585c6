#pragma once

#include <QRect>
#include <QString>
#include <QtGlobal>

#include <cstring>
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
    // screen become black. False when the screen could not be read at all (the buffer is then
    // undefined).
    virtual bool grab(const QRect &rect, uchar *destination, int bytesPerLine) = 0;
    // How the last grab read the screen (for the log when it changes), e.g. "MIT-SHM".
    virtual QString method() const = 0;
};

// Blackens what the buffer of rect holds outside area (both desktop coordinates, area inside rect),
// so that a grab writes every pixel once instead of clearing the whole frame first.
inline void blackenOutside(const QRect &rect, const QRect &area, uchar *destination, int bytesPerLine)
{
    const int left = area.left() - rect.left();
    const int right = rect.right() - area.right();
    for (int row = 0; row < rect.height(); ++row) {
        uchar *line = destination + static_cast<qptrdiff>(row) * bytesPerLine;
        const int y = rect.top() + row;
        if (area.isEmpty() || y < area.top() || y > area.bottom()) {
            std::memset(line, 0, static_cast<size_t>(rect.width()) * 4);
            continue;
        }
        if (left > 0)
            std::memset(line, 0, static_cast<size_t>(left) * 4);
        if (right > 0)
            std::memset(line + static_cast<qptrdiff>(rect.width() - right) * 4, 0,
                        static_cast<size_t>(right) * 4);
    }
}

// The source of this session's screen with a connection of its own; null when there is no display.
std::unique_ptr<ScreenSource> createScreenSource();

} // namespace platform
