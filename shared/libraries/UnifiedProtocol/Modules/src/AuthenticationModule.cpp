/*
 * Runs the JSON-RPC authentication exchange of negotiation, perform and verify for either role. On
 * the client, each request method checks role and listener, builds its parameters and sends them;
 * handleResponse later parses the answer and raises a listener event. On the server, handleMessage
 * turns a request into an object for the listener, and the sendReply overloads write the answer.
 * Both sides keep the negotiated type in mBoxType, which selects the fields of the later steps, so
 * negotiation has to come first. Malformed input mostly ends in failureStep, which informs the
 * listener and the peer.
 */
#include "AuthenticationModule.h"

#include "ModuleDestruction.h"

#include "Exception.h"
#include "JsonRpcMessage.h"
#include "Platform.h"
#include "Protocol.h"

#include <json/value.h>

#include <algorithm>
#include <exception>

namespace unifiedprotocol {

namespace {

// The same strings are written into outgoing messages and compared with incoming ones, so both
// ends of the connection have to agree on them.
const char *const Negotiation = "authentication.authenticationNegotiation";
const char *const Perform = "authentication.authenticationPerform";
const char *const Verify = "authentication.authenticationVerify";
const char *const FailedNotification = "authentication.authenticationFailedNotification";

// A member taken only when present, not null and a string.
std::string textOf(const Json::Value &object, const char *key)
{
    // JsonCpp raises an error when a string key is looked up in an array or a plain value, so
    // anything but an object is answered here with an empty string.
    if (!object.isObject())
        return std::string();
    // The lookup in a const value gives null for a missing member and adds nothing. Callers
    // therefore can't tell a missing member, one of another type and an empty string apart.
    const Json::Value &member = object[key];
    return member.isString() ? member.asString() : std::string();
}

// The types whose perform step carries a certificate and a signature, in the request and in the
// reply alike.
bool isDeviceCertificate(int type)
{
    return type == AUTHENTICATION_DCAP || type == AUTHENTICATION_DCA;
}

// A range test that depends on the order of the enumerators: a type placed between these two would
// also carry verify texts.
bool hasVerifyText(int type)
{
    return type >= AUTHENTICATION_DCAP && type <= AUTHENTICATION_PA;
}

} // namespace

AuthenticationModule::AuthenticationModule(Platform *platform, Protocol *protocol)
    : Module(platform, protocol)
{
}

AuthenticationModule::~AuthenticationModule()
{
    notifyModuleDestroyed(mPlatform, mListener,
                          {"~AuthenticationModule:: EventListener not configured",
                           "Error received in AuthenticationModule deletion: %s",
                           "Error received in AuthenticationModule deletion"});
}

// Needed before any client request, as checkClientRequest throws without a listener. The handlers
// for requests and replies send the peer a failure notification instead of raising an event while
// none is set.
void AuthenticationModule::setEventListener(AuthenticationModuleEventListener *listener)
{
    mListener = listener;
    mPlatform->log(Platform::Debug,
                   "[AuthenticationModule::setEventListener]: AuthenticationModule EventListener has set");
}

// Client requests

// Written out whole, so that each line can be found in the source.
struct AuthenticationModule::ClientRequest
{
    // The JSON-RPC method name, also reported in the exception when a server tries to issue the
    // request.
    const char *method;
    const char *wrongRole;
    const char *inFunction;
    const char *sendFailure; // a format with one %s: the exception's full text
};

const AuthenticationModule::ClientRequest AuthenticationModule::NegotiateRequest = {
    Negotiation,
    "[AuthenticationModule::authenticationNegotiate]: Protocol Server trying to issue authentication "
    "Negotiation Request.",
    "[AuthenticationModule::authenticationNegotiate] In function",
    "[AuthenticationModule::authenticationNegotiate] %s"};
const AuthenticationModule::ClientRequest AuthenticationModule::PerformRequest = {
    Perform,
    "[AuthenticationModule::authenticationPerform]: Protocol Server trying to issue authentication Perform "
    "Request.",
    "[AuthenticationModule::authenticationPerform] In function",
    "[AuthenticationModule::authenticationPerform] %s"};
const AuthenticationModule::ClientRequest AuthenticationModule::VerifyRequest = {
    Verify,
    "[AuthenticationModule::authenticationVerify]: Protocol Server trying to issue authentication Verify "
    "Request.",
    "[AuthenticationModule::authenticationVerify] In function",
    "[AuthenticationModule::authenticationVerify] %s"};

// Called first by each client request, so a wrong role or a missing listener throws before
// anything is built or sent. The role is tested first: a server without a listener gets the role
// error.
void AuthenticationModule::checkClientRequest(const ClientRequest &request)
{
    if (!mProtocol->isClient()) {
        mPlatform->log(Platform::Error, "%s", request.wrongRole);
        throw InvalidOperationError(ModuleType::Authentication, request.method,
                                    "Protocol is not configured as client.", __FILE__,
                                    "unifiedprotocol::AuthenticationModule::validateRole", __LINE__);
    }
    // Without a listener the reply could not be delivered, so the request is not sent at all.
    if (!mListener)
        throw ListenerNotConfiguredError(ModuleType::Authentication, __FILE__,
                                         "unifiedprotocol::AuthenticationModule::validateEventListener",
                                         __LINE__);
    mPlatform->log(Platform::Debug, "%s", request.inFunction);
}

// Hands the request to the protocol with this module as the receiver of the reply. A
// JsonRpcException is turned into a JsonError, so callers of the request methods see this module's
// error type; other exceptions pass through.
JsonRpcID AuthenticationModule::send(JsonRpcMessage &message, const ClientRequest &request, int context)
{
    try {
        return mProtocol->sendRequest(message, this, context);
    } catch (const JsonRpcException &e) {
        // sendFailure is itself the format string, unlike wrongRole and inFunction, which are
        // printed through "%s".
        mPlatform->log(Platform::Warn, request.sendFailure, e.getFullText().c_str());
        throw JsonError(ModuleType::Authentication, e.getMessage(), __FILE__,
                        "unifiedprotocol::AuthenticationModule::send", __LINE__);
    }
}

void AuthenticationModule::authenticationNegotiate(const AuthenticationTypeList &boxTypes, int context)
{
    checkClientRequest(NegotiateRequest);
    // One to four types are accepted; an empty list or a fifth entry is refused before a message
    // is built.
    if (boxTypes.empty() || boxTypes.size() > 4) {
        mPlatform->log(Platform::Warn,
                       "[AuthenticationModule::authenticationNegotiate] boxTypes is empty/oversized");
        throw InvalidParameterError(ModuleType::Authentication, "boxTypes", "null", __FILE__,
                                    "unifiedprotocol::AuthenticationModule::authenticationNegotiate",
                                    __LINE__);
    }
    JsonRpcMessage request;
    request.setType(JSONRPC_REQUEST);
    request.setMethod(Negotiation);
    Json::Value names(Json::arrayValue);
    // The names keep the order of boxTypes.
    for (AuthenticationType type : boxTypes)
        names.append(authenticationTypeToString(type));
    Json::Value params(Json::objectValue);
    params["boxTypes"] = names;
    request.setParams(params);
    send(request, NegotiateRequest, context);
    // Reached only when send did not throw, so a failed send leaves the previous offer in place.
    // handleAuthNegotiateReply accepts only types found in this list.
    mOffered = boxTypes;
}

// Builds the perform request from the fields that mBoxType calls for. All of them are checked
// before sending, so a missing one throws and the peer sees nothing.
void AuthenticationModule::authenticationPerform(const AuthPerformRequestParam &params, int context)
{
    static const char *const function = "unifiedprotocol::AuthenticationModule::authenticationPerform";
    checkClientRequest(PerformRequest);
    JsonRpcMessage request;
    request.setType(JSONRPC_REQUEST);
    request.setMethod(Perform);
    Json::Value object(Json::objectValue);
    // Throws at the first empty value and names its key, so the order of the calls below decides
    // which of several missing fields is reported.
    const auto require = [&](const char *key, const std::string &value) {
        if (value.empty())
            throw ParameterNotConfiguredError(ModuleType::Authentication, key, __FILE__, function, __LINE__);
    };
    if (isDeviceCertificate(mBoxType)) {
        require("clientChallenge", params.clientChallenge);
        require("clientCertificate", params.clientCertificate);
        require("clientSignature", params.clientSignature);
        require("messageAuth", params.messageAuth);
        object["clientChallenge"] = params.clientChallenge;
        object["clientCertificate"] = params.clientCertificate;
        object["clientSignature"] = params.clientSignature;
        object["messageAuth"] = params.messageAuth;
    } else if (mBoxType == AUTHENTICATION_PA) {
        // This type needs just two fields; a certificate or signature given in params is not
        // looked at.
        require("clientChallenge", params.clientChallenge);
        require("messageAuth", params.messageAuth);
        object["clientChallenge"] = params.clientChallenge;
        object["messageAuth"] = params.messageAuth;
    } else {
        // Types outside the two branches have no perform step, and that includes
        // AUTHENTICATION_NULL.
        throw InvalidOperationError(ModuleType::Authentication, Perform, __FILE__, function, __LINE__);
    }
    request.setParams(object);
    send(request, PerformRequest, context);
}

void AuthenticationModule::authenticationVerify(const AuthVerifyRequestParam &params, int context)
{
    static const char *const function = "unifiedprotocol::AuthenticationModule::authenticationVerify";
    checkClientRequest(VerifyRequest);
    JsonRpcMessage request;
    request.setType(JSONRPC_REQUEST);
    request.setMethod(Verify);
    Json::Value object(Json::objectValue);
    // Three cases: types with a verify text must supply it, AUTHENTICATION_NULL sends only the
    // "DONE" marker, and any other type throws.
    if (hasVerifyText(mBoxType)) {
        if (params.clientAuthVerify.empty())
            throw ParameterNotConfiguredError(ModuleType::Authentication, "clientAuthVerify", __FILE__,
                                              function, __LINE__);
        object["clientAuthVerify"] = params.clientAuthVerify;
    } else if (mBoxType != AUTHENTICATION_NULL) {
        throw InvalidOperationError(ModuleType::Authentication, Verify, __FILE__, function, __LINE__);
    }
    object["type"] = "DONE";
    request.setParams(object);
    send(request, VerifyRequest, context);
}

// Tells the peer that authentication failed. As a JSON-RPC notification it has no id and gets no
// answer. A failed send is rethrown as JsonError, which also passes through failureStep to its
// caller.
void AuthenticationModule::authenticationFailed(const ErrorCodes &code)
{
    mPlatform->log(Platform::Debug, "[AuthenticationModule::authenticationFailed] In function");
    JsonRpcMessage notification;
    notification.setType(JSONRPC_NOTIFICATION);
    notification.setMethod(FailedNotification);
    Json::Value params(Json::objectValue);
    // Sent as an unsigned number, because the receiving handler takes the code only when isUInt
    // holds.
    params["code"] = unsigned(code);
    params["message"] = errorCodeToString(code);
    notification.setParams(params);
    try {
        mProtocol->sendResponseMessage(notification);
    } catch (const JsonRpcException &e) {
        mPlatform->log(Platform::Warn, "[AuthenticationModule::authenticationFailed] %s",
                       e.getFullText().c_str());
        throw JsonError(ModuleType::Authentication, e.getMessage(), __FILE__,
                        "unifiedprotocol::AuthenticationModule::authenticationFailed", __LINE__);
    }
}

// Server answers

void AuthenticationModule::sendResult(const JsonRpcID &id, const char *method, const Json::Value &result)
{
    JsonRpcMessage reply;
    reply.setType(JSONRPC_RESPONSE_RESULT);
    reply.setMethod(method);
    // The id of the request is returned unchanged, since JSON-RPC matches replies to requests by
    // it. Unlike in send, exceptions from the protocol go to the caller as they are.
    reply.setId(id);
    reply.setResult(result);
    mProtocol->sendResponseMessage(reply);
}

void AuthenticationModule::sendReply(const JsonRpcID &id, const AuthNegotiateReplyParam &reply)
{
    Json::Value result(Json::objectValue);
    result["boxType"] = authenticationTypeToString(reply.boxType);
    // The same range as in handleAuthNegotiateReply; the two have to change together, or the
    // client would not read what is sent here.
    if (reply.boxType >= AUTHENTICATION_DCAP && reply.boxType <= AUTHENTICATION_PA) {
        result["serverChallenge"] = reply.serverChallenge;
        result["messageAuth"] = reply.messageAuth;
    }
    if (reply.boxType == AUTHENTICATION_PA) {
        result["pinType"] = pinTypeToString(reply.pinType);
        result["pinLength"] = unsigned(reply.pinLength);
    }
    sendResult(id, Negotiation, result);
    // The server's counterpart to the assignment in handleAuthNegotiateReply: later perform and
    // verify requests are parsed by this type. It is set after sending, so if sending throws, the
    // old type stays.
    mBoxType = reply.boxType;
}

void AuthenticationModule::sendReply(const JsonRpcID &id, const AuthPerformReplyParam &reply)
{
    Json::Value result(Json::objectValue);
    if (isDeviceCertificate(mBoxType)) {
        result["serverSignature"] = reply.serverSignature;
        result["serverCertificate"] = reply.serverCertificate;
    }
    // Written for every box type, while the signature and certificate above go out only with the
    // certificate types.
    result["messageAuth"] = reply.messageAuth;
    sendResult(id, Perform, result);
}

void AuthenticationModule::sendReply(const JsonRpcID &id, const AuthVerifyReplyParam &reply)
{
    Json::Value result(Json::objectValue);
    // handleAuthVerifyReply on the client treats any other value as a failed authentication.
    result["type"] = "DONE";
    if (hasVerifyText(mBoxType))
        result["serverAuthVerify"] = reply.serverAuthVerify;
    sendResult(id, Verify, result);
}

// Receiving

void AuthenticationModule::failureStep(ErrorCodes code)
{
    // Builds the same parameters a peer would send and passes them to the notification handler, so
    // the listener gets one kind of event whether the failure arose here or there.
    Json::Value params(Json::objectValue);
    params["code"] = unsigned(code);
    params["message"] = errorCodeToString(code);
    handleAuthenticationFailedNotification(params);
    // Comes second because it can throw: by then the listener has already been told.
    authenticationFailed(code);
}

void AuthenticationModule::handleResponse(const std::string &method, const JsonRpcMessage &reply, int context)
{
    if (reply.getType() == JSONRPC_RESPONSE_ERROR) {
        mPlatform->log(Platform::Debug, "[AuthenticationModule::handleResponse]: no such case valid");
        return;
    }
    // JsonCpp throws LogicError when a value can't be converted as asked, and that is treated as a
    // malformed reply. The method name comes from the caller because a JSON-RPC reply does not
    // carry one by standard; a name matching none of the three is ignored.
    try {
        if (method == Negotiation)
            handleAuthNegotiateReply(reply.getResult(), context);
        else if (method == Perform)
            handleAuthPerformReply(reply.getResult(), context);
        else if (method == Verify)
            handleAuthVerifyReply(reply.getResult(), context);
    } catch (const Json::LogicError &e) {
        mPlatform->log(Platform::Error,
                       "[AuthenticationModule: handleResponse]: error in response parsing = %s", e.what());
        failureStep();
    }
}

void AuthenticationModule::handleAuthNegotiateReply(const Json::Value &result, int context)
{
    mPlatform->log(Platform::Debug, "[AuthenticationModule::handleAuthNegotiateReply]: In function");
    // The object test must come first, since looking up a key in a non-object would throw.
    if (!result.isObject() || !result["boxType"].isString()) {
        mPlatform->log(Platform::Error,
                       "[AuthenticationModule::handleAuthNegotiateReply]: Invalid boxTypes ");
        failureStep();
        return;
    }
    const std::string name = result["boxType"].asString();
    AuthNegotiateReplyParam reply;
    reply.boxType = stringToAuthenticationType(name);
    mPlatform->log(Platform::Debug, "[AuthenticationModule::handleAuthNegotiateReply]: %s", name.c_str());
    if (reply.boxType >= AUTHENTICATION_DCAP && reply.boxType <= AUTHENTICATION_PA) {
        reply.serverChallenge = textOf(result, "serverChallenge");
        reply.messageAuth = textOf(result, "messageAuth");
    }
    if (reply.boxType == AUTHENTICATION_PA) {
        reply.pinType = stringToPinType(textOf(result, "pinType"));
        // Only an unsigned number is taken, otherwise the field keeps its initial value. Just the
        // low 8 bits are kept: 12 stays 12, and 260 becomes 4.
        if (result["pinLength"].isUInt())
            reply.pinLength = uint8_t(result["pinLength"].asUInt() & 0xFF);
    }
    if (reply.boxType == AUTHENTICATION_INVALID)
        mPlatform->log(Platform::Warn, "[AuthenticationModule::parseNegotiateReply]: Invalid box type");
    // The server may only pick from what the client offered: if just AUTHENTICATION_DCA was sent,
    // an answer of AUTHENTICATION_PA fails here. AUTHENTICATION_INVALID skips this test and is
    // left to the next one, which fails it when no challenge was read.
    if (reply.boxType != AUTHENTICATION_INVALID &&
        std::find(mOffered.begin(), mOffered.end(), reply.boxType) == mOffered.end()) {
        mPlatform->log(Platform::Error,
                       "[AuthenticationModule::handleAuthNegotiateReply]: box type was not offered");
        failureStep(NO_COMMON_AUTHENTICATION_BOX_TYPE);
        return;
    }
    // Every type but AUTHENTICATION_NULL needs a challenge from the server. A missing or
    // non-string member arrives here as an empty string and fails too.
    if (reply.boxType != AUTHENTICATION_NULL && reply.serverChallenge.empty()) {
        mPlatform->log(Platform::Error,
                       "[AuthenticationModule::handleAuthNegotiateReply]: Invalid reply received");
        failureStep();
        return;
    }
    // Set before the event is raised, so the listener can call authenticationPerform or
    // authenticationVerify from inside it.
    mBoxType = reply.boxType;
    if (!mListener) {
        mPlatform->log(Platform::Error,
                       "[AuthenticationModule::handleAuthNegotiateReply]: _eventListener not set");
        // Nobody here can continue the exchange, so the peer is told. failureStep would add
        // nothing, as its first half also needs the listener.
        authenticationFailed(UNDEFINED_AUTHENTICATION_ERROR);
        return;
    }
    mListener->authenticationNegotiateReplyEvent(reply, context);
}

void AuthenticationModule::handleAuthPerformReply(const Json::Value &result, int context)
{
    mPlatform->log(Platform::Debug, "[AuthenticationModule::handleAuthPerformReply]: In function");
    AuthPerformReplyParam reply;
    // Reads the fields by the negotiated type. Absent ones reach the listener as empty strings, so
    // it is the listener that has to judge them.
    if (isDeviceCertificate(mBoxType)) {
        reply.serverSignature = textOf(result, "serverSignature");
        reply.serverCertificate = textOf(result, "serverCertificate");
        reply.messageAuth = textOf(result, "messageAuth");
    } else if (mBoxType == AUTHENTICATION_PA) {
        reply.messageAuth = textOf(result, "messageAuth");
    } else {
        mPlatform->log(Platform::Warn, "[AuthenticationModule::handleAuthPerformReply]: Invalis box type");
    }
    if (!mListener) {
        mPlatform->log(Platform::Error,
                       "[AuthenticationModule::handleAuthPerformReply]: _eventListener not set");
        authenticationFailed(UNDEFINED_AUTHENTICATION_ERROR);
        return;
    }
    mListener->authenticationPerformReplyEvent(reply, context);
}

void AuthenticationModule::handleAuthVerifyReply(const Json::Value &result, int context)
{
    mPlatform->log(Platform::Debug, "[AuthenticationModule::handleAuthVerifyReply]: In function");
    AuthVerifyReplyParam reply;
    if (hasVerifyText(mBoxType))
        reply.serverAuthVerify = textOf(result, "serverAuthVerify");
    // Required for every box type, AUTHENTICATION_NULL included; a missing marker counts as a
    // wrong one.
    if (textOf(result, "type") != "DONE") {
        failureStep();
        return;
    }
    if (!mListener) {
        mPlatform->log(Platform::Error,
                       "[AuthenticationModule::handleAuthVerifyReply]: _eventListener not set");
        authenticationFailed(UNDEFINED_AUTHENTICATION_ERROR);
        return;
    }
    mListener->authenticationVerifyReplyEvent(reply, context);
}

void AuthenticationModule::handleAuthenticationFailedNotification(const Json::Value &params)
{
    mPlatform->log(Platform::Debug,
                   "[AuthenticationModule::handleAuthenticationFailedNotification]: In function");
    // The defaults are filled in first and each member replaces its own part only. With a text as
    // "code" and "busy" as "message", the listener gets UNDEFINED_AUTHENTICATION_ERROR together
    // with "busy".
    ReplyStatus status;
    status.status = 1;
    status.errorCode = UNDEFINED_AUTHENTICATION_ERROR;
    status.errorMessage = errorCodeToString(UNDEFINED_AUTHENTICATION_ERROR);
    if (params.isObject()) {
        if (params.isMember("code")) {
            if (params["code"].isUInt())
                status.errorCode = static_cast<ErrorCodes>(params["code"].asUInt());
            else
                mPlatform->log(Platform::Info,
                               "[AuthenticationModule: handleAuthenticationFailedNotification]: "
                               "invalid error code received");
        }
        if (params.isMember("message")) {
            if (params["message"].isString())
                status.errorMessage = params["message"].asString();
            else
                mPlatform->log(Platform::Info,
                               "[AuthenticationModule: handleAuthenticationFailedNotification]: "
                               "invalid message received");
        }
    }
    // Only logged, with nothing sent to the peer: failureStep also calls this method and sends its
    // own notification afterwards.
    if (!mListener) {
        mPlatform->log(
            Platform::Error,
            "[AuthenticationModule::handleAuthenticationFailedNotification]: _eventListener not set");
        return;
    }
    mListener->authenticationFailedEvent(status);
}

void AuthenticationModule::handleMessage(const JsonRpcMessage &message)
{
    // The other overload ignores its last two arguments, so both forms behave the same.
    handleMessage(message, nullptr, 0);
}

void AuthenticationModule::handleMessage(const JsonRpcMessage &message, const char *, uint32_t)
{
    try {
        const std::string method = message.getMethod();
        switch (message.getType()) {
        case JSONRPC_REQUEST:
            // Requests are served by the server role only. A client that receives one reports a
            // failure to its own listener and to the peer.
            if (mProtocol->isClient()) {
                mPlatform->log(Platform::Debug,
                               "[AuthenticationModule: handleMessage]: Protocol is not configured as "
                               "server hence can not serve request.");
                failureStep();
                return;
            }
            // A method name other than these three is dropped without an answer.
            if (method == Negotiation)
                handleAuthNegotiateRequest(message);
            else if (method == Perform)
                handleAuthPerformRequest(message);
            else if (method == Verify)
                handleAuthVerifyRequest(message);
            return;
        case JSONRPC_NOTIFICATION:
            // Accepted in either role, as both ends may report a failure.
            if (method == FailedNotification)
                handleAuthenticationFailedNotification(message.getParams());
            return;
        default:
            // Replies are expected in handleResponse, not here, so they and other types are logged
            // and dropped.
            mPlatform->log(Platform::Info,
                           "[AuthenticationModule: handleMessage]: Invalid Message type Received");
        }
    } catch (const Json::LogicError &e) {
        mPlatform->log(Platform::Error,
                       "[AuthenticationModule: handleMessage]: error in request parsing = %s", e.what());
        // A value that JsonCpp can't convert ends the exchange like any other malformed request.
        failureStep();
    }
}

void AuthenticationModule::handleAuthNegotiateRequest(const JsonRpcMessage &message)
{
    mPlatform->log(Platform::Debug, "[AuthenticationModule::handleAuthNegotiateRequest]: In function");
    const Json::Value params = message.getParams();
    if (!params.isObject() || !params["boxTypes"].isArray()) {
        mPlatform->log(Platform::Error,
                       "[AuthenticationModule::handleAuthNegotiateRequest]: Invalid boxTypes ");
        failureStep();
        return;
    }
    AuthenticationTypeList types;
    // Order and duplicates are kept, and an empty array gives the listener an empty list. A single
    // entry that is not a string fails the whole request.
    for (const Json::Value &name : params["boxTypes"]) {
        if (!name.isString()) {
            mPlatform->log(Platform::Error,
                           "[AuthenticationModule::handleAuthNegotiateRequest]: Invalid boxTypes : "
                           "should be string type ");
            failureStep();
            return;
        }
        // The result is stored whatever the name was, so choosing among the types is left to the
        // listener.
        types.push_back(stringToAuthenticationType(name.asString()));
    }
    if (!mListener) {
        mPlatform->log(Platform::Error,
                       "[AuthenticationModule::handleAuthNegotiateRequest]: _eventListener not set");
        authenticationFailed(UNDEFINED_AUTHENTICATION_ERROR);
        return;
    }
    // The object takes this module and the request id along, which is what sendReply needs to
    // answer. The listener shares ownership and may reply after this call returns, as long as the
    // module still exists.
    mListener->authenticationNegotiateRequestEvent(
        std::make_shared<IncomingAuthNegotiateRequest>(types, this, message.getId()));
}

void AuthenticationModule::handleAuthPerformRequest(const JsonRpcMessage &message)
{
    mPlatform->log(Platform::Debug, "[AuthenticationModule::handleAuthPerformRequest]: In function");
    const Json::Value params = message.getParams();
    AuthPerformRequestParam request;
    // On the server this type was stored when the negotiation reply was sent, so a perform request
    // that comes earlier is read by whatever type was set before.
    if (isDeviceCertificate(mBoxType)) {
        request.clientCertificate = textOf(params, "clientCertificate");
        request.clientChallenge = textOf(params, "clientChallenge");
        request.clientSignature = textOf(params, "clientSignature");
        request.messageAuth = textOf(params, "messageAuth");
    } else if (mBoxType == AUTHENTICATION_PA) {
        request.clientChallenge = textOf(params, "clientChallenge");
        request.messageAuth = textOf(params, "messageAuth");
    } else {
        // The listener is still called after this warning, with no field read from the message.
        mPlatform->log(Platform::Warn, "[AuthenticationModule::handleAuthPerformRequest]: Invalid box type");
    }
    if (!mListener) {
        mPlatform->log(Platform::Error,
                       "[AuthenticationModule::handleAuthPerformRequest]: _eventListener not set");
        authenticationFailed(UNDEFINED_AUTHENTICATION_ERROR);
        return;
    }
    mListener->authenticationPerformRequestEvent(
        std::make_shared<IncomingAuthPerformRequest>(request, this, message.getId()));
}

void AuthenticationModule::handleAuthVerifyRequest(const JsonRpcMessage &message)
{
    mPlatform->log(Platform::Debug, "[AuthenticationModule::handleAuthVerifyRequest]: In function");
    AuthVerifyRequestParam request;
    // For other types the message text is not read, and the listener gets the field as it was
    // initialised.
    if (hasVerifyText(mBoxType))
        request.clientAuthVerify = textOf(message.getParams(), "clientAuthVerify");
    if (!mListener) {
        mPlatform->log(Platform::Error,
                       "[AuthenticationModule::handleAuthVerifyRequest]: _eventListener not set");
        authenticationFailed(UNDEFINED_AUTHENTICATION_ERROR);
        return;
    }
    mListener->authenticationVerifyRequestEvent(
        std::make_shared<IncomingAuthVerifyRequest>(request, this, message.getId()));
}

} // namespace unifiedprotocol
