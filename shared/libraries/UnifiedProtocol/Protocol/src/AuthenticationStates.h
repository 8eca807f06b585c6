#pragma once

#include "JsonRpcMessage.h"
#include "State.h"

namespace unifiedprotocol {

// The six states between CHANNEL_ESTABLISHED and CONNECTING. Each accepts, in either direction,
// only the one message that may come next. Anything else is not refused with an exception: the
// state sends "authentication.authenticationFailedNotification" and closes the channel, so a peer
// that breaks the order loses the connection.
class Authentication : public State
{
public:
    using State::State;

    void handleIncomingMessage(const JsonRpcMessage &message, const char *binary,
                               uint32_t binaryLength) override;
    void handleOutgoingMessage(const JsonRpcMessage &message, const char *binary,
                               uint32_t binaryLength) override;
    void handleChannelEstablished() override;

protected:
    // Whether the message is the one this state lets through.
    virtual bool accepts(const JsonRpcMessage &message) const = 0;
    virtual State *nextState(const JsonRpcMessage &message) const = 0;

private:
    void handle(const JsonRpcMessage &message, const char *binary, uint32_t binaryLength, bool incoming);
    void sendFailureNotice();
};

class AuthenticationNegotiating : public Authentication
{
public:
    explicit AuthenticationNegotiating(Protocol *protocol)
        : Authentication(protocol, "AUTHENTICATION_NEGOTIATING")
    {
    }

protected:
    bool accepts(const JsonRpcMessage &message) const override;
    State *nextState(const JsonRpcMessage &message) const override;
};

class AuthenticationNegotiated : public Authentication
{
public:
    explicit AuthenticationNegotiated(Protocol *protocol)
        : Authentication(protocol, "AUTHENTICATION_NEGOTIATED")
    {
    }

protected:
    bool accepts(const JsonRpcMessage &message) const override;
    State *nextState(const JsonRpcMessage &message) const override;
};

class AuthenticationPerforming : public Authentication
{
public:
    explicit AuthenticationPerforming(Protocol *protocol)
        : Authentication(protocol, "AUTHENTICATION_PERFORMING")
    {
    }

protected:
    bool accepts(const JsonRpcMessage &message) const override;
    State *nextState(const JsonRpcMessage &message) const override;
};

class AuthenticationPerformed : public Authentication
{
public:
    explicit AuthenticationPerformed(Protocol *protocol)
        : Authentication(protocol, "AUTHENTICATION_PERFORMED")
    {
    }

protected:
    bool accepts(const JsonRpcMessage &message) const override;
    State *nextState(const JsonRpcMessage &message) const override;
};

class AuthenticationVerifying : public Authentication
{
public:
    explicit AuthenticationVerifying(Protocol *protocol)
        : Authentication(protocol, "AUTHENTICATION_VERIFYING")
    {
    }

protected:
    bool accepts(const JsonRpcMessage &message) const override;
    State *nextState(const JsonRpcMessage &message) const override;
};

// Entering it stops the authentication timer and starts the keep-alive.
class AuthenticationVerified : public Authentication
{
public:
    explicit AuthenticationVerified(Protocol *protocol);

protected:
    bool accepts(const JsonRpcMessage &message) const override;
    State *nextState(const JsonRpcMessage &message) const override;
};

} // namespace unifiedprotocol
