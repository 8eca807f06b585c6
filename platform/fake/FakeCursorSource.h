#pragma once

#include "platform/CursorSource.h"

#include <memory>
#include <mutex>

namespace platform {

// Hands out scripted pointers, such as the monochrome shapes X never produces. The pointer's
// position, its current shape (handle 0: hidden) and whether they can be read live in a state that
// the test keeps a share of, so it can move the pointer or change the shape while another thread
// samples it.
class FakeCursorSource : public CursorSource
{
public:
    struct State
    {
        void setPosition(int x, int y)
        {
            std::lock_guard<std::mutex> lock(mutex);
            positionX = x;
            positionY = y;
        }
        // The shape shown from now on; its handle is what position() answers.
        void setShape(const CursorBitmaps &next)
        {
            std::lock_guard<std::mutex> lock(mutex);
            shape = next;
        }
        void setReadable(bool value)
        {
            std::lock_guard<std::mutex> lock(mutex);
            readable = value;
        }
        // Whether a position read learns which shape is shown (the position itself stays readable).
        void setShapeKnown(bool value)
        {
            std::lock_guard<std::mutex> lock(mutex);
            shapeKnown = value;
        }
        // How often the shape's pictures were read.
        int bitmapReads()
        {
            std::lock_guard<std::mutex> lock(mutex);
            return reads;
        }

        std::mutex mutex;
        int positionX = 0;
        int positionY = 0;
        CursorBitmaps shape;
        bool readable = true;
        bool shapeKnown = true;
        int reads = 0;
    };

    explicit FakeCursorSource(CursorBitmaps shape = CursorBitmaps(), bool readable = true)
        : mvState(std::make_shared<State>())
    {
        mvState->shape = std::move(shape);
        mvState->readable = readable;
    }
    explicit FakeCursorSource(std::shared_ptr<State> state) : mvState(std::move(state)) {}

    CursorReading position(int *x, int *y, quint32 *handle) override
    {
        std::lock_guard<std::mutex> lock(mvState->mutex);
        *x = mvState->positionX;
        *y = mvState->positionY;
        if (!mvState->readable)
            return CursorReading::NoPosition;
        if (!handle)
            return CursorReading::Read;
        *handle = mvState->shapeKnown ? mvState->shape.handle : 0;
        return mvState->shapeKnown ? CursorReading::Read : CursorReading::NoShapeInformation;
    }
    bool bitmaps(CursorBitmaps *bitmaps) override
    {
        std::lock_guard<std::mutex> lock(mvState->mutex);
        ++mvState->reads;
        if (mvState->readable)
            *bitmaps = mvState->shape;
        return mvState->readable;
    }

private:
    std::shared_ptr<State> mvState;
};

} // namespace platform
