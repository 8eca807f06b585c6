#pragma once

#include <QRect>
#include <QString>
#include <QtGlobal>

#include <cstring>
#include <memory>

namespace platform {

// Memory a screen source reads into without a copy of its own (a segment the display server writes
// into). It may outlive its source and may be freed on any thread.
class ScreenBuffer
{
public:
    virtual ~ScreenBuffer() = default;
    virtual uchar *data() const = 0;
    virtual qint64 size() const = 0;
};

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

    // Memory of at least bytes that later grabs fill directly when a rectangle lands in it whole
    // (rows bytesPerLine = width * 4 apart); null when this source has none to offer and the
    // caller keeps its own memory.
    virtual std::unique_ptr<ScreenBuffer> createBuffer(qint64 bytes)
    {
        Q_UNUSED(bytes)
        return nullptr;
    }
    // Whether buffer is one this source made (null: no).
    virtual bool owns(const ScreenBuffer *buffer) const
    {
        Q_UNUSED(buffer)
        return false;
    }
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
