#pragma once

#include <cstdint>

class MultiplexingLayer;

// Optional extra bytes carried by reset reports.
class ResetExtension
{
public:
    virtual ~ResetExtension() = default;
    virtual uint8_t dataLength() = 0;
    virtual uint8_t kind() = 0;
    virtual void writeData(char *destination) = 0;
    virtual void processData(uint8_t length, uint8_t kind, const char *data) = 0;
};

// Frames the traffic with the Button into fixed-length HID reports.
//
// Sent data report (N = output length, report id included):
//   0 report id 0 | 1 type 0xFF | 2..5 checksum of bytes 6..N-1 | 6.. packets, zero-filled
// Received data report (M = input length, no report id):
//   0 type 0xFF | 1..4 checksum of bytes 5..M-1 (0: not checked) | 5.. packets
// Sent reset report: 0 id 0 | 1 type 0xFE | 2 parameter | 3..10 time value | 11.. extension or zeros
// Received reset report: 0 type 0xFE | 1 parameter | 2..9 time value | 10 ext length | 11 ext kind | 12..
// data
//
// processPacket runs in the link's input thread, the composing calls in its output threads; the
// layer holds no lock of its own.
class ReportLayer
{
public:
    enum Result : uint8_t
    {
        Handled = 0,
        UnknownType = 1,
        WaitingForReset = 2,
        ChecksumMismatch = 3
    };
    static constexpr uint8_t kDataReport = 0xFF;
    static constexpr uint8_t kResetReport = 0xFE;

    void init(uint16_t inputReportLength, uint16_t outputReportLength, MultiplexingLayer *multiplexing,
              ResetExtension *extension);
    void setReportTimeout(uint16_t milliseconds) { mvReportTimeout = milliseconds; }
    uint16_t reportTimeout() const { return mvReportTimeout; }
    void setWaitForReset(bool wait) { mvWaitingForReset = wait; }
    bool isWaitingForReset() const { return mvWaitingForReset; }
    uint16_t inputReportLength() const { return mvInputLength; }
    uint16_t outputReportLength() const { return mvOutputLength; }

    // Writes a whole data report (output length bytes). timeout -1: the report timeout. Answers
    // false when the report carries nothing, neither packet nor acknowledgement; such a report is
    // still complete and carries its checksum (0 for an all-zero payload).
    bool composeDataReport(char *buffer, uint32_t &newBytes, uint32_t &resentBytes, int timeout = -1);
    bool composeResetReport(char *buffer, uint8_t parameter, uint64_t timeValue);
    // Handles the whole reports in the buffer. isReset and timeValue report the last reset report seen.
    uint8_t processPacket(const char *buffer, uint16_t size, bool &isReset, uint64_t &timeValue);

    static uint32_t computeChecksum(const char *bytes, uint32_t count);

private:
    uint16_t mvInputLength = 0;
    uint16_t mvOutputLength = 0;
    MultiplexingLayer *mpMultiplexing = nullptr;
    ResetExtension *mpExtension = nullptr;
    uint16_t mvReportTimeout = 0;
    bool mvWaitingForReset = false;
};
