/*
 * Runs the state machine: an external event stores its state and data, then the engine runs state
 * actions until none raises another event.
 */
#include "AbstractAuthenticationBox.h"

namespace unifiedprotocol {

void AbstractAuthenticationBox::externalEvent(uint8_t nextState, EventData *data)
{
    if (nextState == EventIgnored)
        return;
    internalEvent(nextState, data);
    stateEngine();
}

void AbstractAuthenticationBox::internalEvent(uint8_t nextState, EventData *data)
{
    mPendingEventData = data;
    mEventGenerated = true;
    mCurrentState = nextState;
}

void AbstractAuthenticationBox::stateEngine()
{
    const StateAction *map = getStateMap();
    while (mEventGenerated) {
        EventData *data = mPendingEventData;
        // Cleared before the action runs, so an internalEvent raised inside it survives for the
        // next pass.
        mPendingEventData = nullptr;
        mEventGenerated = false;
        // Null data changes the state without running an action.
        if (mCurrentState < mMaxStates && data)
            (this->*map[mCurrentState])(data);
    }
}

} // namespace unifiedprotocol
