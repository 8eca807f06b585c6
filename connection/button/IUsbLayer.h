#pragma once

#include <QString>
#include <cstdint>

// Report-level access to the Button: open at construction, non-blocking reads, writes whose
// outcome is asked for separately.
class IUsbLayer
{
public:
    virtual ~IUsbLayer() = default;
    virtual bool mpIsOpen() = 0;
    // 0 none, 1 not found or not openable, 2 in use.
    virtual int mpGetErrorState() = 0;
    virtual bool mpClose() = 0;
    // 0 a report was read (length set), 1 nothing to read, 2 error.
    virtual uint8_t mfReceiveReport(char *buffer, uint16_t &length) = 0;
    virtual void mfSendReport(const char *data, uint16_t length) = 0;
    // Without the report id.
    virtual uint16_t mpGetInputReportLength() = 0;
    // With the report id.
    virtual uint16_t mpGetOutputReportLength() = 0;
    virtual QString mpGetProductId() = 0;
    virtual QString mpGetVendorId() = 0;
    virtual bool mpGetLastSendResult(bool &success) = 0;
};
