/*
 * Packs packet headers into eight big-endian bytes and back, and supplies time, pauses and log
 * lines to the transport code. The clock and the sleep each look first for a test replacement and
 * otherwise use the standard library. The log functions format into a fixed buffer and pass the
 * text to the default ICLoggerModel.
 */
#include "TransportBase.h"

#include "ICLoggerModel.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <thread>

// Needs room for QUOLTDATAPACKET_HEADERSIZE bytes at out, and its offsets must match those in
// readFrom. A length of 0x0102 puts 01 in out[1] and 02 in out[2].
void PacketHeader::writeTo(char *out) const
{
    out[0] = static_cast<char>(channel);
    gfPutBigEndian16(out + 1, length);
    gfPutBigEndian16(out + 3, packetId);
    gfPutBigEndian16(out + 5, ackId);
    out[7] = static_cast<char>(flags);
}

PacketHeader PacketHeader::readFrom(const char *in)
{
    PacketHeader h;
    h.channel = static_cast<uint8_t>(in[0]);
    h.length = gfGetBigEndian16(in + 1);
    h.packetId = gfGetBigEndian16(in + 3);
    h.ackId = gfGetBigEndian16(in + 5);
    h.flags = static_cast<uint8_t>(in[7]);
    return h;
}

namespace {

std::atomic<TransportClockFunction> sgTestClock{nullptr};
std::atomic<TransportSleepFunction> sgTestSleeper{nullptr};

std::chrono::steady_clock::time_point clockStart()
{
    // The local static is initialised once, even if several threads arrive together, so they all
    // measure from the same origin.
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return start;
}

void logFormatted(int type, const char *format, va_list args)
{
    char text[1024];
    vsnprintf(text, sizeof text, format, args);
    ICLoggerModel::mpGetInstance()->mpLog(type, QString::fromUtf8(text), 0);
}

} // namespace

uint32_t gfGetElapsedMilliseconds(bool dontStart)
{
    // A test clock answers before dontStart is looked at, so the flag has no effect under it.
    if (TransportClockFunction clock = sgTestClock.load())
        return clock();
    static std::atomic<bool> started{false};
    if (dontStart && !started.load())
        return 0;
    started = true;
    auto elapsed = std::chrono::steady_clock::now() - clockStart();
    // Keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void gfTransportSleep(uint32_t milliseconds)
{
    if (TransportSleepFunction sleeper = sgTestSleeper.load()) {
        sleeper(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void gfSetTransportClock(TransportClockFunction clock, TransportSleepFunction sleeper)
{
    sgTestClock = clock;
    sgTestSleeper = sleeper;
}

void gfTransportLogInfo(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    logFormatted(2, format, args);
    va_end(args);
}

void gfTransportLogWarning(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    logFormatted(3, format, args);
    va_end(args);
}

void gfTransportLogError(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    logFormatted(4, format, args);
    va_end(args);
}
