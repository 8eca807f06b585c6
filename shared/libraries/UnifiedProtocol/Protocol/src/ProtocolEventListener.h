#pragma once

#include "ConnectParams.h"

#include <memory>

namespace unifiedprotocol {

class BaseModule;
class PacketChannel;
class IncomingConnectRequest;

// The application's view of one session. Every call comes synchronously from inside the engine, on
// its thread; a listener must not delete the engine from within an event. The engine never deletes
// its listener.
class ProtocolEventListener
{
public:
    // The packet channel reported connected.
    virtual void channelOpenedEvent() = 0;
    // The session ended because its channel went down.
    virtual void channelClosedEvent() = 0;
    // Server: a "protocol.connect" without session id and not for media.
    virtual void connectRequestEvent(std::shared_ptr<IncomingConnectRequest> request) = 0;
    // Server: a "protocol.connect" asking to resume the session it names.
    virtual void resumeSessionRequestEvent(std::shared_ptr<IncomingConnectRequest> request,
                                           PacketChannel *channel) = 0;
    // The channel went down in CONNECTED and both ends allow resuming; the resume timer runs.
    virtual void resumeSessionStartedEvent(PacketChannel *lostChannel) = 0;
    // The resume timer expired: the session is over.
    virtual void resumeSessionClosedEvent() = 0;
    // Client: the reply to "protocol.connect" (not for media) arrived.
    virtual void connectReplyEvent(const ConnectReplyParams &reply, int context) = 0;
    // The base module was made after a successful connect; the engine owns it.
    virtual void baseModuleAddedEvent(BaseModule *baseModule) = 0;
    // The peer sent "protocol.disconnect".
    virtual void disconnectEvent() = 0;
    // Server: a "protocol.connect" for media.
    virtual void mediaConnectRequestEvent(std::shared_ptr<IncomingConnectRequest> request,
                                          PacketChannel *channel) = 0;
    // Client: a connect for media succeeded; the channel now belongs to the application.
    virtual void mediaConnectReplyEvent(const ConnectParams &params, PacketChannel *channel) = 0;

protected:
    ~ProtocolEventListener() = default;
};

} // namespace unifiedprotocol
