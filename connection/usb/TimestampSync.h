#pragma once

#include "TransportBase.h"

#include <atomic>
#include <cstdint>

// An estimate of the Button's clock, kept through an NTP-like exchange of four time stamps in the
// control protocol's message 32, so local times can be expressed in the Button's time base.
// One per process (mpGetInstance). The client is the initiator; the responder role is there for
// the peer's side.
//
// Exchange message, 60 bytes, every field little-endian:
//   0 T1 initiator send | 8 T2 responder receive | 16 T3 responder send | 24 T4 initiator receive
//   32 T5 responder reference | 40 base | 44 B | 48 rate | 52 D | 56 E
// A time stamp is {seconds u32, nanoseconds u32}.
class TimestampSync
{
public:
    static constexpr uint32_t kMessageSize = 60;
    static constexpr uint32_t kSyncInterval = 2000;
    enum State : uint8_t
    {
        Idle = 0,
        Started = 1,
        ResponderReceived = 4,
        InitiatorSent = 5
    };

    static TimestampSync *mpGetInstance();

    TimestampSync();
    TimestampSync(const TimestampSync &) = delete;
    TimestampSync &operator=(const TimestampSync &) = delete;

    // Idle: becomes started and answers true. Otherwise false (an exchange is running).
    bool mpTryStartSync();
    // Advances the exchange by one step of this side's role and answers the message to send
    // (kMessageSize bytes, valid until the next call).
    const char *mpGetNextSyncMessage();
    // Takes the peer's message; anything but exactly kMessageSize bytes is ignored.
    void mpProcessSyncMessage(const char *data, uint32_t length);
    // Sets the role and makes the exchange idle. As initiator the Button clock becomes invalid;
    // as responder the reference time becomes now and the base 0.
    void mpResetSync(bool initiator);
    // current: the Button time now (wrapping 32-bit), or 0 while the clock is not known.
    // Otherwise the base.
    uint32_t mpGetTimestamp(bool current);

    void mpSetClockValid(bool valid) { mvClockValid = valid; }
    bool mpIsClockValid() const { return mvClockValid; }
    uint32_t mpGetSyncInterval() const { return kSyncInterval; }
    double offset();
    double delay();
    uint8_t state();

    // The local clock in seconds (steady); tests replace it. Null restores the real clock.
    using SecondsClock = double (*)();
    static void setClock(SecondsClock clock);
    static double now();

    // The conversions of a time in seconds to and from the message's time stamp.
    static void writeTimeStamp(char *out, double seconds);
    static double readTimeStamp(const char *in);

private:
    void step(bool received);
    void compute();

    std::atomic<bool> mvClockValid{true};
    char mvMessage[kMessageSize] = {};
    char mvOutput[kMessageSize] = {};
    bool mvInitiator = true;
    uint8_t mvState = Idle;
    double mvReferenceTime = 0;
    uint32_t mvBase = 0, mvValueB = 0, mvRate = 0, mvValueD = 0, mvValueE = 0;
    double mvOffset = 0, mvDelay = 0;
    Mutex _mutex{"TimestampSync::_mutex"};
};
