#pragma once

#include "platform/CursorSource.h"

namespace platform {

// Hands out fixed shapes, such as the monochrome ones X never produces.
class FakeCursorSource : public CursorSource
{
public:
    explicit FakeCursorSource(CursorBitmaps shape = CursorBitmaps(), bool readable = true)
        : mvShape(std::move(shape)), mvReadable(readable)
    {
    }

    bool position(int *x, int *y, quint32 *handle) override
    {
        *x = 0;
        *y = 0;
        if (handle)
            *handle = mvShape.handle;
        return mvReadable;
    }
    bool bitmaps(CursorBitmaps *bitmaps) override
    {
        if (mvReadable)
            *bitmaps = mvShape;
        return mvReadable;
    }

private:
    CursorBitmaps mvShape;
    bool mvReadable;
};

} // namespace platform
