#include "State.h"

#include "AuthenticationStates.h"
#include "Exception.h"
#include "JsonRpcMessage.h"
#include "Protocol.h"

namespace unifiedprotocol {

namespace {

const char *const Connect = "protocol.connect";
const char *const Disconnect = "protocol.disconnect";
const char *const Negotiation = "authentication.authenticationNegotiation";

bool isResponse(int type)
{
    return type == JSONRPC_RESPONSE_RESULT || type == JSONRPC_RESPONSE_ERROR;
}

} // namespace

void State::refuse(const std::string &message, const char *function, int line) const
{
    throw Exception(message, __FILE__, function, line);
}

void State::complete()
{
    mProtocol->setState(new Completed(mProtocol));
    mProtocol->resetSession();
    if (ProtocolEventListener *listener = mProtocol->getEventListener())
        listener->channelClosedEvent();
}

void State::handleChannelDisconnected()
{
    complete();
}

void State::handleResumeSession()
{
    refuse("Resume Session received in wrong state: " + mName, "unifiedprotocol::State::handleResumeSession",
           __LINE__);
}

void State::handleResumeSessionTimeout()
{
    refuse("Resume Session Timeout received in state: " + mName,
           "unifiedprotocol::State::handleResumeSessionTimeout", __LINE__);
}

// IDLE

void Idle::handleIncomingMessage(const JsonRpcMessage &, const char *, uint32_t)
{
    refuse("Invalid state: " + mName + " to receive message.", "unifiedprotocol::Idle::handleIncomingMessage",
           __LINE__);
}

void Idle::handleOutgoingMessage(const JsonRpcMessage &, const char *, uint32_t)
{
    refuse("Invalid state: " + mName + " to send message.", "unifiedprotocol::Idle::handleOutgoingMessage",
           __LINE__);
}

void Idle::handleChannelEstablished()
{
    mProtocol->setState(new ChannelEstablished(mProtocol));
}

// CHANNEL_ESTABLISHED

void ChannelEstablished::handleIncomingMessage(const JsonRpcMessage &message, const char *binary,
                                               uint32_t binaryLength)
{
    static const char *const function = "unifiedprotocol::ChannelEstablished::handleIncomingMessage";
    if (message.getType() != JSONRPC_REQUEST)
        refuse("Invalid message received in state " + mName, function, __LINE__);
    if (message.getMethod() != Negotiation)
        refuse("Invalid message: " + message.getMethod() + " received in state " + mName, function, __LINE__);
    mProtocol->setState(new AuthenticationNegotiating(mProtocol));
    mProtocol->handleRequest(message, binary, binaryLength);
}

void ChannelEstablished::handleOutgoingMessage(const JsonRpcMessage &message, const char *binary,
                                               uint32_t binaryLength)
{
    static const char *const function = "unifiedprotocol::ChannelEstablished::handleOutgoingMessage";
    if (message.getType() != JSONRPC_REQUEST)
        refuse("Invalid request to send message in state " + mName, function, __LINE__);
    if (message.getMethod() != Negotiation)
        refuse("Invalid request to send message: " + message.getMethod() + " in state " + mName, function,
               __LINE__);
    mProtocol->setState(new AuthenticationNegotiating(mProtocol));
    mProtocol->sendMessage(message, binary, binaryLength);
}

void ChannelEstablished::handleChannelEstablished()
{
    refuse("Received Channel established in state: " + mName,
           "unifiedprotocol::ChannelEstablished::handleChannelEstablished", __LINE__);
}

// CONNECTING

namespace {

State *connectOutcome(Protocol *protocol, int type)
{
    if (type == JSONRPC_RESPONSE_RESULT)
        return new Connected(protocol);
    return new AuthenticationVerified(protocol);
}

} // namespace

void Connecting::handleIncomingMessage(const JsonRpcMessage &message, const char *, uint32_t)
{
    static const char *const function = "unifiedprotocol::Connecting::handleIncomingMessage";
    if (message.getMethod() != Connect)
        refuse("Invalid reply received for message: " + message.getMethod() + " received in state " + mName,
               function, __LINE__);
    if (!isResponse(message.getType()))
        refuse("Invalid message received in state " + mName, function, __LINE__);
    mProtocol->setState(connectOutcome(mProtocol, message.getType()));
    mProtocol->handleReply(message);
}

void Connecting::handleOutgoingMessage(const JsonRpcMessage &message, const char *binary,
                                       uint32_t binaryLength)
{
    static const char *const function = "unifiedprotocol::Connecting::handleOutgoingMessage";
    if (message.getMethod() != Connect)
        refuse("Invalid reply sent for message: " + message.getMethod() + " in state: " + mName, function,
               __LINE__);
    if (!isResponse(message.getType()))
        refuse("Invalid reply sent for message in state: " + mName, function, __LINE__);
    mProtocol->setState(connectOutcome(mProtocol, message.getType()));
    mProtocol->sendMessage(message, binary, binaryLength);
}

void Connecting::handleChannelEstablished()
{
    refuse("Channel Established message received in state: " + mName,
           "unifiedprotocol::Connecting::handleChannelEstablished", __LINE__);
}

// CONNECTED

void Connected::handleIncomingMessage(const JsonRpcMessage &message, const char *binary,
                                      uint32_t binaryLength)
{
    static const char *const function = "unifiedprotocol::Connected::handleIncomingMessage";
    switch (message.getType()) {
    case JSONRPC_REQUEST:
        if (message.getMethod() == Connect)
            refuse("Invalid message connect received in state: " + mName, function, __LINE__);
        mProtocol->handleRequest(message, binary, binaryLength);
        return;
    case JSONRPC_NOTIFICATION:
        if (message.getMethod() == Disconnect)
            mProtocol->setState(new Disconnecting(mProtocol));
        mProtocol->handleRequest(message, binary, binaryLength);
        return;
    case JSONRPC_RESPONSE_RESULT:
    case JSONRPC_RESPONSE_ERROR:
        mProtocol->handleReply(message);
        return;
    default:
        refuse("Invalid RPC message received from peer.", function, __LINE__);
    }
}

void Connected::handleOutgoingMessage(const JsonRpcMessage &message, const char *binary,
                                      uint32_t binaryLength)
{
    static const char *const function = "unifiedprotocol::Connected::handleOutgoingMessage";
    switch (message.getType()) {
    case JSONRPC_REQUEST:
        if (message.getMethod() == Connect)
            refuse("Invalid message connect sent in state: " + mName, function, __LINE__);
        break;
    case JSONRPC_NOTIFICATION:
        if (message.getMethod() == Disconnect)
            mProtocol->setState(new Disconnecting(mProtocol));
        break;
    case JSONRPC_RESPONSE_RESULT:
    case JSONRPC_RESPONSE_ERROR:
        break;
    default:
        refuse("Invalid RPC message sent to peer.", function, __LINE__);
    }
    mProtocol->sendMessage(message, binary, binaryLength);
}

void Connected::handleChannelEstablished()
{
    refuse("Channel Established message received in state: " + mName,
           "unifiedprotocol::Connected::handleChannelEstablished", __LINE__);
}

void Connected::handleChannelDisconnected()
{
    if (mProtocol->canResumeSession()) {
        bool timerStarted = true;
        try {
            mProtocol->registerResumeSessionTimer();
        } catch (const Exception &) {
            timerStarted = false;
        }
        if (timerStarted) {
            PacketChannel *lost = mProtocol->getPacketChannel();
            mProtocol->setState(new ResumeSession(mProtocol));
            if (ProtocolEventListener *listener = mProtocol->getEventListener())
                listener->resumeSessionStartedEvent(lost);
            return;
        }
    }
    complete();
}

// DISCONNECTING

void Disconnecting::handleIncomingMessage(const JsonRpcMessage &message, const char *binary,
                                          uint32_t binaryLength)
{
    if (message.getType() != JSONRPC_NOTIFICATION || message.getMethod() != Disconnect)
        refuse("Invalid message " + message.getMethod() + " received in state: " + mName,
               "unifiedprotocol::Disconnecting::handleIncomingMessage", __LINE__);
    mProtocol->setState(new Disconnected(mProtocol));
    mProtocol->handleRequest(message, binary, binaryLength);
}

void Disconnecting::handleOutgoingMessage(const JsonRpcMessage &message, const char *binary,
                                          uint32_t binaryLength)
{
    if (message.getType() != JSONRPC_NOTIFICATION || message.getMethod() != Disconnect)
        refuse("Invalid message " + message.getMethod() + " sent in state: " + mName,
               "unifiedprotocol::Disconnecting::handleOutgoingMessage", __LINE__);
    mProtocol->setState(new Disconnected(mProtocol));
    mProtocol->sendMessage(message, binary, binaryLength);
}

void Disconnecting::handleChannelEstablished()
{
    refuse("Received Channel Established event in state: " + mName,
           "unifiedprotocol::Disconnecting::handleChannelEstablished", __LINE__);
}

// DISCONNECTED

void Disconnected::handleIncomingMessage(const JsonRpcMessage &, const char *, uint32_t)
{
    refuse("Invalid state: " + mName + " to receive message.",
           "unifiedprotocol::Disconnected::handleIncomingMessage", __LINE__);
}

void Disconnected::handleOutgoingMessage(const JsonRpcMessage &, const char *, uint32_t)
{
    refuse("Invalid state: " + mName + " to send message.",
           "unifiedprotocol::Disconnected::handleOutgoingMessage", __LINE__);
}

void Disconnected::handleChannelEstablished()
{
    refuse("Received Channel Established event in state: " + mName,
           "unifiedprotocol::Disconnected::handleChannelEstablished", __LINE__);
}

// RESUME_SESSION

void ResumeSession::handleIncomingMessage(const JsonRpcMessage &, const char *, uint32_t)
{
    // The old channel is gone; what it still delivers belongs to no session.
}

void ResumeSession::handleOutgoingMessage(const JsonRpcMessage &, const char *, uint32_t)
{
    refuse("Invalid state: " + mName + " to send message.",
           "unifiedprotocol::ResumeSession::handleOutgoingMessage", __LINE__);
}

void ResumeSession::handleChannelEstablished()
{
    refuse("Invalid state: " + mName + " to channel Establish",
           "unifiedprotocol::ResumeSession::handleChannelEstablished", __LINE__);
}

void ResumeSession::handleChannelDisconnected()
{
    refuse("Invalid state: " + mName + " to get channel disconnect",
           "unifiedprotocol::ResumeSession::handleChannelDisconnected", __LINE__);
}

void ResumeSession::handleResumeSession()
{
    if (mProtocol->isClient())
        mProtocol->setState(new Idle(mProtocol));
    else
        mProtocol->setState(new Connecting(mProtocol));
}

void ResumeSession::handleResumeSessionTimeout()
{
    mProtocol->setState(new Completed(mProtocol));
    mProtocol->resetSession();
    if (ProtocolEventListener *listener = mProtocol->getEventListener())
        listener->resumeSessionClosedEvent();
}

// COMPLETED

void Completed::handleIncomingMessage(const JsonRpcMessage &, const char *, uint32_t)
{
    refuse("Invalid state: " + mName + " to receive message.",
           "unifiedprotocol::Completed::handleIncomingMessage", __LINE__);
}

void Completed::handleOutgoingMessage(const JsonRpcMessage &, const char *, uint32_t)
{
    refuse("Invalid state: " + mName + " to send message.",
           "unifiedprotocol::Completed::handleOutgoingMessage", __LINE__);
}

void Completed::handleChannelEstablished()
{
    refuse("Received Channel Established event in state: " + mName,
           "unifiedprotocol::Completed::handleChannelEstablished", __LINE__);
}

void Completed::handleChannelDisconnected()
{
    refuse("Received channel disconnected event in state: " + mName,
           "unifiedprotocol::Completed::handleChannelDisconnected", __LINE__);
}

} // namespace unifiedprotocol
