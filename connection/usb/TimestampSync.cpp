#include "TimestampSync.h"

#include <chrono>
#include <cmath>
#include <cstring>

namespace {

std::atomic<TimestampSync::SecondsClock> sgClock{nullptr};

void putLittle32(char *out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(v >> (8 * i));
}

uint32_t getLittle32(const char *in)
{
    const auto *b = reinterpret_cast<const unsigned char *>(in);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The low 32 bits of a time's integer part; out-of-range values (and NaN) give 0 rather than
// undefined behaviour.
uint32_t low32(double value)
{
    if (!(std::fabs(value) < 9.0e18))
        return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

} // namespace

TimestampSync *TimestampSync::mpGetInstance()
{
    static TimestampSync instance;
    return &instance;
}

TimestampSync::TimestampSync() = default;

void TimestampSync::setClock(SecondsClock clock)
{
    sgClock = clock;
}

double TimestampSync::now()
{
    if (SecondsClock clock = sgClock.load())
        return clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void TimestampSync::writeTimeStamp(char *out, double seconds)
{
    uint32_t whole = 0, nanos = 0;
    if (seconds > 0) {
        double integral = std::floor(seconds);
        whole = low32(integral);
        nanos = static_cast<uint32_t>(std::min(999999999.0, std::round((seconds - integral) * 1e9)));
    }
    putLittle32(out, whole);
    putLittle32(out + 4, nanos);
}

double TimestampSync::readTimeStamp(const char *in)
{
    return getLittle32(in) + getLittle32(in + 4) / 1e9;
}

bool TimestampSync::mpTryStartSync()
{
    MutexLocker lock(_mutex);
    if (mvState != Idle)
        return false;
    mvState = Started;
    return true;
}

const char *TimestampSync::mpGetNextSyncMessage()
{
    // The sending and the parsing thread both move the exchange state, so the steps hold the
    // mutex as well.
    MutexLocker lock(_mutex);
    step(false);
    memcpy(mvOutput, mvMessage, kMessageSize);
    return mvOutput;
}

void TimestampSync::mpProcessSyncMessage(const char *data, uint32_t length)
{
    if (length != kMessageSize)
        return;
    MutexLocker lock(_mutex);
    memcpy(mvMessage, data, kMessageSize);
    step(true);
}

// One step of this side's role: sending (received false) or taking the peer's message.
void TimestampSync::step(bool received)
{
    if (mvInitiator) {
        if (!received && (mvState == Idle || mvState == Started)) {
            memset(mvMessage, 0, kMessageSize);
            writeTimeStamp(mvMessage, now());
            mvState = InitiatorSent;
        } else if (received && mvState == InitiatorSent) {
            writeTimeStamp(mvMessage + 24, now());
            compute();
            mvState = Idle;
        }
        return;
    }
    if (received && (mvState == Idle || mvState == Started)) {
        writeTimeStamp(mvMessage + 8, now());
        mvState = ResponderReceived;
    } else if (!received && mvState == ResponderReceived) {
        writeTimeStamp(mvMessage + 16, now());
        writeTimeStamp(mvMessage + 32, mvReferenceTime);
        putLittle32(mvMessage + 40, mvBase);
        putLittle32(mvMessage + 44, mvValueB);
        putLittle32(mvMessage + 48, mvRate);
        putLittle32(mvMessage + 52, mvValueD);
        putLittle32(mvMessage + 56, mvValueE);
        mvState = Idle;
    }
}

void TimestampSync::compute()
{
    MutexLocker lock(_mutex);
    mvBase = getLittle32(mvMessage + 40);
    mvValueB = getLittle32(mvMessage + 44);
    mvRate = getLittle32(mvMessage + 48);
    mvValueD = getLittle32(mvMessage + 52);
    mvValueE = getLittle32(mvMessage + 56);
    const double t1 = readTimeStamp(mvMessage), t2 = readTimeStamp(mvMessage + 8);
    const double t3 = readTimeStamp(mvMessage + 16), t4 = readTimeStamp(mvMessage + 24);
    mvOffset = ((t2 - t1) + (t3 - t4)) / 2;
    mvDelay = (t4 - t1) - (t3 - t2);
    mvReferenceTime = readTimeStamp(mvMessage + 32);
}

void TimestampSync::mpResetSync(bool initiator)
{
    MutexLocker lock(_mutex);
    mvInitiator = initiator;
    mvState = Idle;
    if (initiator) {
        mvClockValid = false;
    } else {
        mvReferenceTime = now();
        mvBase = 0;
    }
}

uint32_t TimestampSync::mpGetTimestamp(bool current)
{
    MutexLocker lock(_mutex);
    if (!current)
        return mvBase;
    const double local = now() + mvOffset;
    if (!mvClockValid || local <= 1 || mvReferenceTime <= 1)
        return 0;
    return low32((local - mvReferenceTime) * mvRate + mvBase);
}

double TimestampSync::offset()
{
    MutexLocker lock(_mutex);
    return mvOffset;
}

double TimestampSync::delay()
{
    MutexLocker lock(_mutex);
    return mvDelay;
}

uint8_t TimestampSync::state()
{
    MutexLocker lock(_mutex);
    return mvState;
}
