#pragma once

#include <QImage>
#include <QtGlobal>

#include <memory>

namespace platform {

// The pictures that make up a pointer shape. A colour pointer has a 32-bit colour image
// (Format_ARGB32, straight alpha) and a mask image whose black pixels are opaque. A monochrome
// pointer has no colour image; its 32-bit mask holds the AND mask above the XOR mask.
struct CursorBitmaps
{
    quint32 handle = 0;
    int hotSpotX = 0;
    int hotSpotY = 0;
    QImage colour;
    QImage mask;
};

// What a position read learnt: the position was not there, or the position but not which shape is
// shown (only asked for with a handle), or both.
enum class CursorReading
{
    NoPosition,
    NoShapeInformation,
    Read
};

// Pointer position and shape of the local session. One source belongs to one thread.
class CursorSource
{
public:
    virtual ~CursorSource() = default;

    // Pointer position in desktop coordinates and, where handle is not null, the handle of the current
    // shape (0 when hidden). Read only when both are known.
    virtual CursorReading position(int *x, int *y, quint32 *handle) = 0;
    // The current shape's pictures. False when the shape cannot be read.
    virtual bool bitmaps(CursorBitmaps *bitmaps) = 0;
};

// The source of this session's pointer with a connection of its own; null when there is no display.
std::unique_ptr<CursorSource> createCursorSource();

// Position and shape handle through the calling thread's own connection.
CursorReading currentCursorPosition(int *x, int *y, quint32 *handle);

} // namespace platform
