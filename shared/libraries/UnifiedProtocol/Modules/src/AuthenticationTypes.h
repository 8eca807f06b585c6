#pragma once

#include "JsonRpcID.h"

#include <cstdint>
#include <list>
#include <string>

namespace unifiedprotocol {

// The box types of the authentication phase.
enum AuthenticationType
{
    AUTHENTICATION_INVALID = 0,
    AUTHENTICATION_DCAP = 1,
    AUTHENTICATION_DCA = 2,
    AUTHENTICATION_PA = 3,
    AUTHENTICATION_NULL = 4,
};

enum PinType
{
    PIN_NONE = 0,
    PIN_NUMERIC = 1,
    PIN_ALPHANUMERIC = 2,
};

// "invalid", "dcap", "dca", "pa", "null"; empty for a value outside the table.
std::string authenticationTypeToString(int type);
// Exact wire name; any other text is "invalid", so that a name nobody offered never passes as "null".
AuthenticationType stringToAuthenticationType(const std::string &name);
// "none", "numeric", "alphanumeric"; any other text is numeric.
PinType stringToPinType(const std::string &name);
std::string pinTypeToString(int type);

struct AuthNegotiateReplyParam
{
    AuthenticationType boxType = AUTHENTICATION_INVALID;
    std::string serverChallenge;
    std::string messageAuth;
    int32_t pinType = PIN_NONE;
    uint8_t pinLength = 0;
};

struct AuthPerformRequestParam
{
    std::string clientChallenge;
    std::string clientSignature;
    std::string clientCertificate;
    std::string messageAuth;
};

struct AuthPerformReplyParam
{
    std::string serverSignature;
    std::string serverCertificate;
    std::string messageAuth;
};

struct AuthVerifyRequestParam
{
    std::string clientAuthVerify;
};

struct AuthVerifyReplyParam
{
    std::string serverAuthVerify;
};

using AuthenticationTypeList = std::list<AuthenticationType>;

class AuthenticationModule;

// Server: one received authentication request, answered once with sendReply (the JSON-RPC result
// of the stored id, under the keys the client half reads). Borrows the module, which must outlive
// the answer.
template <typename RequestParam, typename ReplyParam> class IncomingAuthenticationRequest
{
public:
    IncomingAuthenticationRequest(const RequestParam &params, AuthenticationModule *module,
                                  const JsonRpcID &id)
        : mParams(params), mModule(module), mId(id)
    {
    }

    const RequestParam &getParams() const { return mParams; }
    const JsonRpcID &getId() const { return mId; }
    AuthenticationModule *getModule() const { return mModule; }
    void sendReply(const ReplyParam &reply);

private:
    RequestParam mParams;
    AuthenticationModule *mModule;
    JsonRpcID mId;
};

using IncomingAuthNegotiateRequest =
    IncomingAuthenticationRequest<AuthenticationTypeList, AuthNegotiateReplyParam>;
using IncomingAuthPerformRequest =
    IncomingAuthenticationRequest<AuthPerformRequestParam, AuthPerformReplyParam>;
using IncomingAuthVerifyRequest = IncomingAuthenticationRequest<AuthVerifyRequestParam, AuthVerifyReplyParam>;

} // namespace unifiedprotocol
