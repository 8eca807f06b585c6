#pragma once

#include "VXErrorHandler.h"

// The byte transport a QLP connection runs on. The library calls it from its network, dispatcher,
// alive and encoding threads; implementations keep every single Send whole (sends of different
// threads do not interleave). The library calls Recv and Peek only after WaitForData reported
// readable bytes, so a Recv or Peek may block until at least one byte is there.
class IOChannel : public VXErrorHandler
{
public:
    ~IOChannel() override = default;

    // Opens the transport and runs the handshake (when one is set); >= 0 on success.
    virtual int Open() = 0;
    virtual void Close() = 0;
    // The 12-byte texts the handshake of Open sends and expects.
    virtual void SetHandshake(const char *send, const char *expect) = 0;
    virtual bool IsConnected() = 0;
    // Waits about 30 ms for readable bytes: 1 data, 0 none, negative closed.
    virtual int WaitForData() = 0;
    // Bytes written, or -1 (errno tells why).
    virtual int Send(const void *data, int length) = 0;
    // Reads and consumes up to n bytes: the count, or 0 (closed) or -1 (error, errno tells why).
    virtual int Recv(void *buffer, int n) = 0;
    // As Recv, without consuming.
    virtual int Peek(void *buffer, int n) = 0;
    // Waits until a send in progress has finished.
    virtual void Flush() = 0;
};
