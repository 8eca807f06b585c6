#pragma once

// Stands in for a compositing manager on the display DISPLAY names: it takes the selection a
// compositing manager owns while it runs, lets go of it, or leaves the display as a crashing one
// would. A connection of its own, closed with the object.

struct _XDisplay;

class CompositorStandIn
{
public:
    CompositorStandIn() = default;
    CompositorStandIn(const CompositorStandIn &) = delete;
    CompositorStandIn &operator=(const CompositorStandIn &) = delete;
    ~CompositorStandIn() { leave(); }

    // True once this client owns the selection.
    bool take();
    void release();
    // The server drops the selection with its client.
    void leave();

private:
    _XDisplay *mvDisplay = nullptr;
    unsigned long mvSelection = 0;
    unsigned long mvWindow = 0;
};
