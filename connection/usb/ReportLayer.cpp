#include "ReportLayer.h"

#include "MultiplexingLayer.h"
#include "TransportBase.h"

#include <cstring>

void ReportLayer::init(uint16_t inputReportLength, uint16_t outputReportLength,
                       MultiplexingLayer *multiplexing, ResetExtension *extension)
{
    mvInputLength = inputReportLength;
    mvOutputLength = outputReportLength;
    mpMultiplexing = multiplexing;
    mpExtension = extension;
    mvReportTimeout = 0;
    mvWaitingForReset = false;
}

uint32_t ReportLayer::computeChecksum(const char *bytes, uint32_t count)
{
    // Reducing once at the end equals reducing after every byte; the sum cannot overflow 64 bits.
    uint64_t sum = 0;
    for (uint32_t i = 0; i < count; ++i)
        sum += static_cast<unsigned char>(bytes[i]);
    return static_cast<uint32_t>(sum % 0xFFFFFFFFull);
}

bool ReportLayer::composeDataReport(char *buffer, uint32_t &newBytes, uint32_t &resentBytes, int timeout)
{
    if (mvOutputLength < 6 || !mpMultiplexing)
        return false;
    buffer[0] = 0;
    buffer[1] = static_cast<char>(kDataReport);
    const uint16_t payload = static_cast<uint16_t>(mvOutputLength - 6);
    const uint16_t wait = timeout < 0 ? mvReportTimeout : static_cast<uint16_t>(timeout);
    bool placed = mpMultiplexing->composeReportPayload(buffer + 6, payload, wait, newBytes, resentBytes);
    if (!placed)
        memset(buffer + 6, 0, payload);
    gfPutBigEndian32(buffer + 2, computeChecksum(buffer + 6, payload));
    return placed;
}

bool ReportLayer::composeResetReport(char *buffer, uint8_t parameter, uint64_t timeValue)
{
    memset(buffer, 0, mvOutputLength);
    if (mvOutputLength < 11)
        return true;
    buffer[1] = static_cast<char>(kResetReport);
    buffer[2] = static_cast<char>(parameter);
    gfPutBigEndian64(buffer + 3, timeValue);
    if (mpExtension && mvOutputLength >= 13) {
        const uint8_t length = mpExtension->dataLength();
        if (13u + length <= mvOutputLength) {
            buffer[11] = static_cast<char>(length);
            buffer[12] = static_cast<char>(mpExtension->kind());
            mpExtension->writeData(buffer + 13);
        }
    }
    return true;
}

uint8_t ReportLayer::processPacket(const char *buffer, uint16_t size, bool &isReset, uint64_t &timeValue)
{
    const uint16_t m = mvInputLength;
    if (m == 0)
        return Handled;
    const uint8_t reports = static_cast<uint8_t>(size / m);
    for (uint8_t r = 0; r < reports; ++r) {
        const char *report = buffer + size_t(r) * m;
        const uint8_t type = static_cast<uint8_t>(report[0]);
        if (type == kResetReport) {
            gfTransportLogWarning(
                "%s - received reset request \n",
                "unsigned char __thiscall ReportLayer::processPacket(char *,unsigned short,bool "
                "&,unsigned __int64 &)");
            isReset = true;
            mvWaitingForReset = false;
            if (m >= 10)
                timeValue = gfGetBigEndian64(report + 2);
            if (mpExtension && m >= 12) {
                const uint8_t length = static_cast<uint8_t>(report[10]);
                if (12u + length <= m)
                    mpExtension->processData(length, static_cast<uint8_t>(report[11]), report + 12);
            }
            continue;
        }
        if (type != kDataReport)
            return UnknownType;
        if (mvWaitingForReset)
            return WaitingForReset;
        if (m <= 5)
            return ChecksumMismatch;
        const uint32_t checksum = gfGetBigEndian32(report + 1);
        if (checksum != 0 && checksum != computeChecksum(report + 5, m - 5u))
            return ChecksumMismatch;
        if (mpMultiplexing)
            mpMultiplexing->processPackets(report + 5, static_cast<uint16_t>(m - 5));
        isReset = false;
    }
    return Handled;
}
