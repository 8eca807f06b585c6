#pragma once

#include "AuthenticationBoxEventListener.h"
#include "CryptoProvider.h"

#include <cstdint>
#include <string>

namespace unifiedprotocol {

// The record of one event; a state action sets result to 1 when its state accepts the event.
struct EventData
{
    virtual ~EventData() = default;
    uint8_t result = 0;
};

// A table-driven state machine shared by the authentication boxes. Each event looks its next state
// up in the event's table by the current state; the engine then runs that state's action, which
// accepts (result 1) or refuses. A refused event is reported once to the listener. Single-threaded:
// events and provider answers come on the thread that owns the box.
class AbstractAuthenticationBox : public CryptoProviderListener
{
public:
    static constexpr uint8_t EventIgnored = 0xFE;

    explicit AbstractAuthenticationBox(uint32_t maxStates) : mMaxStates(maxStates) {}
    virtual ~AbstractAuthenticationBox() = default;

    void setEventListener(AuthenticationBoxEventListener *listener) { mListener = listener; }
    uint8_t getCurrentState() const { return mCurrentState; }

    // Server events.
    virtual void receiveNegotiationRequest() = 0;
    virtual void sendVerifyResponse() = 0;
    virtual void sendPerformResponse() = 0;
    virtual void receiveVerifyRequest(std::string clientAuthVerify) = 0;
    virtual void receivePerformRequest(std::string clientCertificate, std::string clientChallenge,
                                       std::string clientSignature, std::string messageAuth) = 0;
    // Client events.
    virtual void sendVerifyRequest() = 0;
    virtual void sendPerformRequest() = 0;
    virtual void receiveVerifyResponse(std::string serverAuthVerify) = 0;
    virtual void receiveNegotiationResponse(std::string serverChallenge, std::string messageAuth) = 0;
    virtual void receivePerformResponse(std::string messageAuth, std::string serverCertificate,
                                        std::string serverSignature) = 0;

protected:
    using StateAction = void (AbstractAuthenticationBox::*)(EventData *);

    // One action per state, indexed by state number.
    virtual const StateAction *getStateMap() const = 0;

    void externalEvent(uint8_t nextState, EventData *data);
    // Sets the state without running its action.
    void internalEvent(uint8_t nextState, EventData *data = nullptr);
    // Runs the event pattern: the table entry, the engine, then refused or accepted.
    template <typename Refused, typename Accepted>
    void runEvent(const uint8_t *table, Refused refused, Accepted accepted)
    {
        EventData data;
        externalEvent(table[mCurrentState], &data);
        if (data.result == 0) {
            if (mListener)
                refused();
            return;
        }
        accepted();
    }

    AuthenticationBoxEventListener *mListener = nullptr;

private:
    void stateEngine();

    uint8_t mCurrentState = 0;
    uint32_t mMaxStates;
    bool mEventGenerated = false;
    EventData *mPendingEventData = nullptr;
};

} // namespace unifiedprotocol
