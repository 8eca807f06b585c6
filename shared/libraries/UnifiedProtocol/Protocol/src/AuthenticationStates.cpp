#include "AuthenticationStates.h"

#include "Exception.h"
#include "Protocol.h"

namespace unifiedprotocol {

namespace {

const char *const Negotiation = "authentication.authenticationNegotiation";
const char *const Perform = "authentication.authenticationPerform";
const char *const Verify = "authentication.authenticationVerify";
const char *const FailedNotification = "authentication.authenticationFailedNotification";

bool is(const JsonRpcMessage &message, int type, const char *method)
{
    return message.getType() == type && message.getMethod() == method;
}

// A result that is no object names no box type.
std::string boxTypeOf(const JsonRpcMessage &message)
{
    const Json::Value result = message.getResult();
    if (!result.isObject() || !result.isMember("boxType") || !result["boxType"].isString())
        return std::string();
    return result["boxType"].asString();
}

} // namespace

void Authentication::handleIncomingMessage(const JsonRpcMessage &message, const char *binary,
                                           uint32_t binaryLength)
{
    handle(message, binary, binaryLength, true);
}

void Authentication::handleOutgoingMessage(const JsonRpcMessage &message, const char *binary,
                                           uint32_t binaryLength)
{
    handle(message, binary, binaryLength, false);
}

void Authentication::handleChannelEstablished()
{
    refuse("Channel Established message received in state: " + mName,
           "unifiedprotocol::Authentication::handleChannelEstablished", __LINE__);
}

void Authentication::handle(const JsonRpcMessage &message, const char *binary, uint32_t binaryLength,
                            bool incoming)
{
    if (accepts(message)) {
        mProtocol->setState(nextState(message));
        if (!incoming)
            mProtocol->sendMessage(message, binary, binaryLength);
        else if (message.getType() == JSONRPC_RESPONSE_RESULT || message.getType() == JSONRPC_RESPONSE_ERROR)
            mProtocol->handleReply(message);
        else
            mProtocol->handleRequest(message, binary, binaryLength);
        return;
    }
    if (is(message, JSONRPC_NOTIFICATION, FailedNotification)) {
        if (incoming)
            mProtocol->handleRequest(message, binary, binaryLength);
        else
            mProtocol->sendMessage(message, binary, binaryLength);
        mProtocol->closeChannel();
        return;
    }
    sendFailureNotice();
    mProtocol->closeChannel();
}

void Authentication::sendFailureNotice()
{
    JsonRpcMessage notice;
    notice.setType(JSONRPC_NOTIFICATION);
    notice.setMethod(FailedNotification);
    mProtocol->sendMessage(notice);
}

bool AuthenticationNegotiating::accepts(const JsonRpcMessage &message) const
{
    return is(message, JSONRPC_RESPONSE_RESULT, Negotiation);
}

State *AuthenticationNegotiating::nextState(const JsonRpcMessage &message) const
{
    if (boxTypeOf(message) == "null")
        return new AuthenticationPerformed(mProtocol);
    return new AuthenticationNegotiated(mProtocol);
}

bool AuthenticationNegotiated::accepts(const JsonRpcMessage &message) const
{
    return is(message, JSONRPC_REQUEST, Perform);
}

State *AuthenticationNegotiated::nextState(const JsonRpcMessage &) const
{
    return new AuthenticationPerforming(mProtocol);
}

bool AuthenticationPerforming::accepts(const JsonRpcMessage &message) const
{
    return is(message, JSONRPC_RESPONSE_RESULT, Perform);
}

State *AuthenticationPerforming::nextState(const JsonRpcMessage &) const
{
    return new AuthenticationPerformed(mProtocol);
}

bool AuthenticationPerformed::accepts(const JsonRpcMessage &message) const
{
    return is(message, JSONRPC_REQUEST, Verify);
}

State *AuthenticationPerformed::nextState(const JsonRpcMessage &) const
{
    return new AuthenticationVerifying(mProtocol);
}

bool AuthenticationVerifying::accepts(const JsonRpcMessage &message) const
{
    return is(message, JSONRPC_RESPONSE_RESULT, Verify);
}

State *AuthenticationVerifying::nextState(const JsonRpcMessage &) const
{
    return new AuthenticationVerified(mProtocol);
}

AuthenticationVerified::AuthenticationVerified(Protocol *protocol)
    : Authentication(protocol, "AUTHENTICATION_VERIFIED")
{
    mProtocol->unregisterAuthenticationTimer();
    mProtocol->registerKeepAliveTimer();
}

bool AuthenticationVerified::accepts(const JsonRpcMessage &message) const
{
    return is(message, JSONRPC_REQUEST, "protocol.connect");
}

State *AuthenticationVerified::nextState(const JsonRpcMessage &) const
{
    return new Connecting(mProtocol);
}

} // namespace unifiedprotocol
