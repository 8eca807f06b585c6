#pragma once

#include "platform/DesktopComposition.h"

#include <memory>

namespace platform {

// Shared so that a test keeps its hands on the state every created instance reports.
struct FakeCompositionState
{
    int state = 0;
    bool switchable = false;
    int switches = 0;
};

class FakeDesktopComposition : public DesktopComposition
{
public:
    explicit FakeDesktopComposition(std::shared_ptr<FakeCompositionState> state) : mvState(std::move(state))
    {
    }
    int state() override { return mvState->state; }
    bool switchable() const override { return mvState->switchable; }
    bool setEnabled(bool enabled) override
    {
        if (mvState->state == (enabled ? 1 : 0))
            return true;
        if (!mvState->switchable)
            return false;
        ++mvState->switches;
        mvState->state = enabled ? 1 : 0;
        return true;
    }

private:
    std::shared_ptr<FakeCompositionState> mvState;
};

} // namespace platform
