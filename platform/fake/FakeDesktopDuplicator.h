#pragma once

#include "platform/DesktopDuplication.h"
#include "platform/fake/FakeScreenReader.h"

#include <deque>

namespace platform {

// Duplicates a fake desktop; each captureFrame takes the next scripted result (a frame when the
// script is empty).
struct FakeDuplication
{
    std::deque<DesktopDuplicator::Result> script;
    int initializations = 0;
    bool initializeFails = false;
};

class FakeDesktopDuplicator : public DesktopDuplicator
{
public:
    FakeDesktopDuplicator(std::shared_ptr<FakeDesktop> desktop, std::shared_ptr<FakeDuplication> duplication)
        : mvReader(desktop), mvDuplication(std::move(duplication))
    {
    }
    bool initialize(const QRect &area) override
    {
        ++mvDuplication->initializations;
        mvArea = area;
        return !mvDuplication->initializeFails;
    }
    Result captureFrame(uchar *destination, int) override
    {
        Result result = Result::Frame;
        if (!mvDuplication->script.empty()) {
            result = mvDuplication->script.front();
            mvDuplication->script.pop_front();
        }
        if (result == Result::Frame)
            mvReader.readArea(mvArea, destination, mvArea.width() * 4);
        return result;
    }
    void release() override {}

private:
    FakeScreenReader mvReader;
    std::shared_ptr<FakeDuplication> mvDuplication;
    QRect mvArea;
};

} // namespace platform
