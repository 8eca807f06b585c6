#pragma once

#include <string>

namespace unifiedprotocol {

// Receives the events of a byte channel. The protocol engine's packet layer and the data plane
// implement it.
class ChannelEventListener
{
public:
    virtual ~ChannelEventListener() = default;
    // Bytes arrived; read at most bytesAvailable() of them.
    virtual void readyReadEvent() = 0;
    // The connection is up.
    virtual void connectedEvent() = 0;
    // The connection is gone.
    virtual void disconnectedEvent(const std::string &reason) = 0;
};

// The byte channel under the unified protocol. The application implements it over its own
// connections (plain or TLS); the listener is not owned and may be null.
class Channel
{
public:
    virtual ~Channel() = default;
    // Starts the connection: connectedEvent once it is up, disconnectedEvent when it fails or is gone.
    virtual void open() = 0;
    // Closes the connection; disconnectedEvent follows later.
    virtual void disconnect() = 0;
    // Whether this end opened the connection.
    virtual bool isClient() = 0;
    // Queues bytes for sending: the number accepted, negative on failure.
    virtual int writeData(const char *data, int length) = 0;
    // Received bytes that can be read now.
    virtual int bytesAvailable() = 0;
    // Copies up to length received bytes into buffer: the number copied.
    virtual int readData(char *buffer, int length) = 0;

    void setListener(ChannelEventListener *listener) { mListener = listener; }

protected:
    ChannelEventListener *mListener = nullptr;
};

} // namespace unifiedprotocol
