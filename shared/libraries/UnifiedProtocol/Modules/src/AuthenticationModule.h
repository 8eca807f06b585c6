#pragma once

#include "AuthenticationTypes.h"
#include "ErrorCodes.h"
#include "Module.h"

#include <json/value.h>

#include <memory>
#include <string>

namespace unifiedprotocol {

// Carries the authentication phase's four methods between the peers: negotiation of the box type,
// the perform and verify steps, and the failure notification. It checks what the local side sends,
// reads what the peer sent into plain records and hands them to its listener; the boxes compute the
// material. Client half: the three requests and their replies. Server half: the three requests,
// handed on as request objects the application answers. The engine makes and owns it.
class AuthenticationModule : public Module
{
public:
    class AuthenticationModuleEventListener
    {
    public:
        virtual void authenticationNegotiateReplyEvent(const AuthNegotiateReplyParam &reply, int context) = 0;
        virtual void authenticationPerformReplyEvent(const AuthPerformReplyParam &reply, int context) = 0;
        virtual void authenticationVerifyReplyEvent(const AuthVerifyReplyParam &reply, int context) = 0;
        virtual void
        authenticationNegotiateRequestEvent(std::shared_ptr<IncomingAuthNegotiateRequest> request) = 0;
        virtual void
        authenticationPerformRequestEvent(std::shared_ptr<IncomingAuthPerformRequest> request) = 0;
        virtual void authenticationVerifyRequestEvent(std::shared_ptr<IncomingAuthVerifyRequest> request) = 0;
        virtual void authenticationFailedEvent(const ReplyStatus &status) = 0;
        virtual void moduleDestroyedEvent() = 0;
        virtual ~AuthenticationModuleEventListener() = default;
    };

    AuthenticationModule(Platform *platform, Protocol *protocol);
    ~AuthenticationModule() override;

    void setEventListener(AuthenticationModuleEventListener *listener);

    // Client requests. Throw InvalidOperationError (role, or a step the box type lacks),
    // ListenerNotConfiguredError, InvalidParameterError, ParameterNotConfiguredError or JsonError;
    // nothing is sent then.
    void authenticationNegotiate(const AuthenticationTypeList &boxTypes, int context);
    void authenticationPerform(const AuthPerformRequestParam &params, int context);
    void authenticationVerify(const AuthVerifyRequestParam &params, int context);
    // Either role: tells the peer the authentication failed.
    void authenticationFailed(const ErrorCodes &code);

    // Server answers (through the request objects). The negotiation answer records its box type.
    void sendReply(const JsonRpcID &id, const AuthNegotiateReplyParam &reply);
    void sendReply(const JsonRpcID &id, const AuthPerformReplyParam &reply);
    void sendReply(const JsonRpcID &id, const AuthVerifyReplyParam &reply);

    AuthenticationType getBoxType() const { return mBoxType; }

    void handleResponse(const std::string &method, const JsonRpcMessage &reply, int context) override;
    void handleMessage(const JsonRpcMessage &message, const char *binary, uint32_t binaryLength) override;
    void handleMessage(const JsonRpcMessage &message) override;

private:
    // One client request's method and log texts.
    struct ClientRequest;
    static const ClientRequest NegotiateRequest, PerformRequest, VerifyRequest;
    void checkClientRequest(const ClientRequest &request);
    JsonRpcID send(JsonRpcMessage &message, const ClientRequest &request, int context);
    void sendResult(const JsonRpcID &id, const char *method, const Json::Value &result);
    void failureStep(ErrorCodes code = UNDEFINED_AUTHENTICATION_ERROR);
    void handleAuthNegotiateReply(const Json::Value &result, int context);
    void handleAuthPerformReply(const Json::Value &result, int context);
    void handleAuthVerifyReply(const Json::Value &result, int context);
    void handleAuthenticationFailedNotification(const Json::Value &params);
    void handleAuthNegotiateRequest(const JsonRpcMessage &message);
    void handleAuthPerformRequest(const JsonRpcMessage &message);
    void handleAuthVerifyRequest(const JsonRpcMessage &message);

    AuthenticationModuleEventListener *mListener = nullptr;
    AuthenticationType mBoxType = AUTHENTICATION_INVALID;
    // The types this client offered; a reply naming another one fails.
    AuthenticationTypeList mOffered;
};

template <typename RequestParam, typename ReplyParam>
void IncomingAuthenticationRequest<RequestParam, ReplyParam>::sendReply(const ReplyParam &reply)
{
    mModule->sendReply(mId, reply);
}

} // namespace unifiedprotocol
