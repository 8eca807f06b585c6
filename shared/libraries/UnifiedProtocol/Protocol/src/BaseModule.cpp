/*
 * Speaks the "base." JSON-RPC methods: it exchanges capabilities with the peer, agrees on the
 * modules to open, has Protocol create or remove them, and passes text messages to the
 * application. Incoming requests and notifications enter at handleMessage and replies at
 * handleResponse; both sort by method name, parse the JSON and report to the event listener.
 * setCapability stores the local capabilities and handleCapsNotification the peer's, and
 * setupModules checks its list against both, so both exchanges have to come first. The asking side
 * then gets its modules in the client role, the side that agrees with sendOk gets them in the
 * server role.
 */
#include "BaseModule.h"

#include "Exception.h"
#include "JsonRpcMessage.h"
#include "Platform.h"
#include "Protocol.h"

#include <exception>

namespace unifiedprotocol {

namespace {

// These texts are the wire names. The last three are both matched on incoming messages and set on
// outgoing ones, so a changed text must change at the peer too.
const char *const ShowMessage = "base.showMessage";
const char *const CapsNotification = "base.capsNotification";
const char *const SetupModules = "base.setupModules";
const char *const ClosedModulesNotification = "base.closedModulesNotification";

// The position in this table is the numeric ModuleType value, and the conversions below index it
// directly up to Pointer. A new module needs its name at the matching position, or names and types
// shift against each other.
const char *const ModuleNames[] = {"protocol", "base", "authentication", "compositor", "resource", "pointer"};

// The isObject test has to come first: isMember on a JSON array, number or text raises
// Json::LogicError instead of returning false. With this order any value from the peer can be
// passed in.
bool isText(const Json::Value &object, const char *key)
{
    return object.isObject() && object.isMember(key) && object[key].isString();
}

// A capability's role set as texts, ascending.
Json::Value roleTexts(const std::set<RoleType> &roles)
{
    Json::Value texts(Json::arrayValue);
    for (RoleType role : roles)
        texts.append(BaseModule::supportedRoleTypesToString(role));
    return texts;
}

} // namespace

// Tables

ShowLogLevel BaseModule::stringToShowLogLevel(const std::string &text, Platform *platform)
{
    if (text == "info")
        return SHOW_LOG_INFO;
    if (text == "warning")
        return SHOW_LOG_WARNING;
    if (text == "error")
        return SHOW_LOG_ERROR;
    // An unknown level is not an error for the sender. It is logged and shown as info, so "debug"
    // gives the same result as "info".
    platform->log(Platform::Error, "[BaseModule::stringToShowLogLevel]: string =%s", text.c_str());
    return SHOW_LOG_INFO;
}

// Looks the name up by position: "compositor" is found at index 3 and becomes the ModuleType with
// value 3. A name outside the table is not refused but taken as an extension module, so callers
// that accept no extension must test for that result. The comparison is case-sensitive.
ModuleType BaseModule::stringToModule(const std::string &text, Platform *platform)
{
    for (int type = 0; type <= int(ModuleType::Pointer); ++type) {
        if (text == ModuleNames[type])
            return static_cast<ModuleType>(type);
    }
    platform->log(Platform::Info, "[BaseModule::stringToModule]: extended module =%s", text.c_str());
    return ModuleType::Extension;
}

// An unknown role is logged and counts as client, so the caller cannot tell it from a real
// "client".
RoleType BaseModule::stringToSupportedRoleTypes(const std::string &text, Platform *platform)
{
    if (text == "client")
        return RoleType::Client;
    if (text == "server")
        return RoleType::Server;
    platform->log(Platform::Error, "[BaseModule::stringToSupportedRoleTypes]: string =%s", text.c_str());
    return RoleType::Client;
}

// The range test keeps the index inside ModuleNames. A type past Pointer has no fixed name and
// gives an empty text; extension modules carry their own name in their structures instead.
std::string BaseModule::moduleToString(ModuleType type)
{
    const int value = int(type);
    return value >= 0 && value <= int(ModuleType::Pointer) ? ModuleNames[value] : std::string();
}

// Two-way choice: what is not Server comes out as "client", which matches the fallback of
// stringToSupportedRoleTypes.
std::string BaseModule::supportedRoleTypesToString(RoleType role)
{
    return role == RoleType::Server ? "server" : "client";
}

// Life cycle

BaseModule::BaseModule(Platform *platform, Protocol *protocol) : Module(platform, protocol)
{
}

// Tells the listener that the module is going away. The listener is called from here, so it has to
// outlive this module or be replaced with null through setEventListener beforehand.
BaseModule::~BaseModule()
{
    if (!mListener) {
        mPlatform->log(Platform::Error, "~BaseModule:: EventListener not configured");
        return;
    }
    // Destructors are noexcept by default, so an exception that left this one would end the
    // process. Whatever the listener throws is therefore caught and only logged.
    try {
        mListener->moduleDestroyedEvent();
    } catch (const std::exception &e) {
        mPlatform->log(Platform::Error, "Error received in BaseModule deletion: %s", e.what());
    } catch (...) {
        mPlatform->log(Platform::Error, "Error received in BaseModule deletion");
    }
}

// Keeps the plain pointer and takes no ownership. Null is accepted, and the handlers test for it
// before they report; setCapability refuses to run without a listener.
void BaseModule::setEventListener(BaseModuleEventListener *listener)
{
    mListener = listener;
    mPlatform->log(Platform::Debug, "[BaseModule: setEventListener]: BaseModule EventListener has set");
}

// Dispatch

void BaseModule::handleMessage(const JsonRpcMessage &message, const char *, uint32_t)
{
    mPlatform->log(Platform::Debug, "[BaseModule: handleMessage]: New Message in BaseModule");
    // Replies to requests sent by this module come in through handleResponse with their method
    // name, so response types have no branch here and are just logged.
    if (message.getType() == JSONRPC_REQUEST)
        handleRequest(message);
    else if (message.getType() == JSONRPC_NOTIFICATION)
        handleNotification(message);
    else
        mPlatform->log(Platform::Debug, "[BaseModule: handleMessage]: invalid message type");
}

// Sorts requests by method name. The try block also spans the listener callbacks made by the
// handlers, so a Json::LogicError raised in the application's event code is answered as an invalid
// parameter as well.
void BaseModule::handleRequest(const JsonRpcMessage &message)
{
    mPlatform->log(Platform::Debug, "[BaseModule: handleRequest]: New Message in BaseModule");
    try {
        if (message.getMethod() == ShowMessage)
            handleShowMessageRequest(message);
        else if (message.getMethod() == SetupModules)
            handleSetupModulesRequest(message);
    } catch (const Json::LogicError &e) {
        mPlatform->log(Platform::Error, "[BaseModule: handleRequest]: error in request parsing = %s",
                       e.what());
        // The peer waits for an answer under this id, so a parsing failure is reported back and
        // not just logged. sendErrorMessage can itself throw JsonError, which then leaves this
        // method.
        sendErrorMessage(INVALID_PARAMETER_RECEIVED, errorCodeToString(INVALID_PARAMETER_RECEIVED) + e.what(),
                         message.getId());
    }
}

// Sorts notifications by method name. A notification has no id to answer, so unlike in
// handleRequest a parsing error ends in the log. Exceptions other than Json::LogicError, such as
// the JsonError from sendClosedNotification, pass through to the caller.
void BaseModule::handleNotification(const JsonRpcMessage &message)
{
    mPlatform->log(Platform::Debug, "[BaseModule: handleNotification]: New Message in BaseModule");
    try {
        if (message.getMethod() == CapsNotification) {
            mPlatform->log(Platform::Debug, "[BaseModule::handleNotification] is capsNotification");
            handleCapsNotification(message);
        } else if (message.getMethod() == ClosedModulesNotification) {
            handleClosedModulesNotification(message);
        }
    } catch (const Json::LogicError &e) {
        mPlatform->log(Platform::Error,
                       "[BaseModule: handleNotification]: error in notification parsing = %s", e.what());
    }
}

// A reply need not repeat the method, so the caller supplies the one of the original request. The
// context is the number given when that request was sent; it goes back to the listener unchanged,
// so the application can match reply and request.
void BaseModule::handleResponse(const std::string &method, const JsonRpcMessage &reply, int context)
{
    mPlatform->log(Platform::Debug, "[BaseModule: handleResponse]: Reply received in BaseModule");
    try {
        if (method == ShowMessage)
            handleShowMessageReply(reply, context);
        else if (method == SetupModules)
            handleSetupModulesReply(reply, context);
    } catch (const Json::LogicError &e) {
        mPlatform->log(Platform::Error, "[BaseModule: handleResponse]: error in response parsing = %s",
                       e.what());
    }
}

// Show message

void BaseModule::handleShowMessageRequest(const JsonRpcMessage &message)
{
    mPlatform->log(Platform::Debug,
                   "[BaseModule: handleShowMessageRequest]: new Show Message request Received");
    const Json::Value params = message.getParams();
    // The message text is the one required field. Its absence and a wrong type are answered alike
    // with REQUIRED_PARAMETER_NOT_RECEIVED, while bad optional fields below get
    // INVALID_PARAMETER_RECEIVED. Passing this test also proves that params is an object, which
    // the isMember calls below rely on.
    if (!isText(params, "message")) {
        mPlatform->log(
            Platform::Error,
            "[BaseModule: handleShowMessageRequest]: message field in empty in Show Message request");
        sendErrorMessage(REQUIRED_PARAMETER_NOT_RECEIVED,
                         errorCodeToString(REQUIRED_PARAMETER_NOT_RECEIVED) +
                             ": message parameter is invalid/missing in showMessage Request",
                         message.getId());
        return;
    }
    ShowMessageParams show;
    show.message = params["message"].asString();
    // Errors of the optional fields are gathered so that one answer names them all. With a number
    // in both "level" and "title" the text holds two parts, each ended by a comma, and the request
    // is refused as a whole. A field that is absent keeps the default from ShowMessageParams.
    std::string errorText;
    if (params.isMember("level")) {
        if (params["level"].isString())
            show.level = stringToShowLogLevel(params["level"].asString(), mPlatform);
        else
            errorText += std::string("level") + ": reqiured type is string,";
    }
    if (params.isMember("title")) {
        if (params["title"].isString())
            show.title = params["title"].asString();
        else
            errorText += std::string("title") + " :Required type is string,";
    }
    if (!errorText.empty()) {
        mPlatform->log(Platform::Error,
                       "[BaseModule: handleShowMessageRequest]: Invalid parameter(s) type %s received",
                       errorText.c_str());
        sendErrorMessage(INVALID_PARAMETER_RECEIVED,
                         errorCodeToString(INVALID_PARAMETER_RECEIVED) + ":" + errorText, message.getId());
        return;
    }
    if (!mListener) {
        mPlatform->log(Platform::Info, "[BaseModule: handleShowMessageRequest]: _eventListener not set");
        return;
    }
    mPlatform->log(
        Platform::Info,
        "[BaseModule: handleShowMessageRequest]: new Show Message request event sent to application");
    // Nothing is answered here. The application gets an object holding the request id and replies
    // through it when it is ready. That object is given a plain pointer to this module, so the
    // reply has to be sent while the module still exists.
    mListener->showMessageRequestEvent(std::make_shared<IncomingShowMessage>(show, this, message.getId()));
}

// Turns the peer's reply into a ReplyStatus for the listener. Only the exact text "OK" leaves the
// status at its default; a different text, another JSON type or an error reply sets it to 1.
void BaseModule::handleShowMessageReply(const JsonRpcMessage &reply, int context)
{
    ReplyStatus status;
    if (reply.getType() == JSONRPC_RESPONSE_ERROR) {
        mPlatform->log(Platform::Info, "[BaseModule: handleShowMessageReply]: error reply received");
        parseErrorReply(reply, status);
    } else {
        mPlatform->log(Platform::Debug, "[BaseModule: handleShowMessageReply]: In function");
        const Json::Value result = reply.getResult();
        if (result.isString() && result.asString() == "OK") {
            mPlatform->log(Platform::Debug, "[BaseModule: handleShowMessageReply]: result is OK");
        } else {
            status.status = 1;
            mPlatform->log(Platform::Error, "[BaseModule: handleShowMessageReply]: result is not OK");
        }
    }
    if (!mListener) {
        mPlatform->log(Platform::Error, "[BaseModule: handleShowMessageReply]: _eventListener not set");
        return;
    }
    mPlatform->log(Platform::Info,
                   "[BaseModule: handleShowMessageReply]: ShowMessage reply notified to application");
    mListener->showMessageReplyEvent(status, context);
}

// Copies what is usable from an error reply into the status. A missing or wrongly typed field
// leaves the default in place, so a damaged error object still yields a failure, only with less
// detail.
void BaseModule::parseErrorReply(const JsonRpcMessage &reply, ReplyStatus &status)
{
    const Json::Value error = reply.getError();
    // Set before the shape of the error is checked, so that the early return for a non-object
    // still reports a failure.
    status.status = 1;
    mPlatform->log(Platform::Debug, "[BaseModule: parseErrorReply]: In function");
    if (!error.isObject())
        return;
    if (error.isMember("code")) {
        // isUInt also refuses negative numbers: for a code of -5 errorCode keeps its default and
        // only the log mentions it. The number is cast without a check against the known
        // ErrorCodes values, so the listener may get one that has no name.
        if (error["code"].isUInt())
            status.errorCode = static_cast<ErrorCodes>(error["code"].asUInt());
        else
            mPlatform->log(Platform::Info, "[BaseModule: parseErrorReply]: invalid error code received");
    }
    if (error.isMember("message")) {
        if (error["message"].isString())
            status.errorMessage = error["message"].asString();
        else
            mPlatform->log(Platform::Info, "[BaseModule: parseErrorReply]: invalid message received");
    }
}

// Single way out for error answers of this module. It turns the transport's JsonRpcException into
// the JsonError the application knows, so callers in message handlers must expect that a failed
// answer throws.
void BaseModule::sendErrorMessage(ErrorCodes code, const std::string &text, const JsonRpcID &id)
{
    try {
        mProtocol->sendErrorPacket(int(code), text, id);
    } catch (const JsonRpcException &e) {
        mPlatform->log(Platform::Warn, "[BaseModule: sendErrorMessage] %s", e.getFullText().c_str());
        throw JsonError(ModuleType::Base, e.getMessage(), __FILE__,
                        "unifiedprotocol::BaseModule::sendErrorMessage", __LINE__);
    }
    mPlatform->log(Platform::Info, "[BaseModule: sendErrorMessage]: sending Error Message");
}

// Refuses the set-up request with the standard text for the code. A request can be answered once,
// by either this method or sendOk; a null id marks it as answered, and a second try throws
// InvalidOperationError.
void BaseModule::IncomingSetupModules::sendError(ErrorCodes code)
{
    if (mId.isNull())
        throw InvalidOperationError(ModuleType::Base, "Reply/error already sent for this request", __FILE__,
                                    "unifiedprotocol::BaseModule::IncomingSetupModules::sendError", __LINE__);
    const JsonRpcID id = mId;
    // The id is cleared before sending, with a copy kept for the call. If sending throws, the
    // request still counts as answered and cannot be tried again.
    mId = JsonRpcID();
    mModule->sendErrorMessage(code, errorCodeToString(code), id);
}

// Accepts the request under the same one-answer rule as sendError. The modules are created from
// mSetup as it stands at this moment, inside this call, so the listener's modulesCreatedEvent runs
// before sendOk returns.
void BaseModule::IncomingSetupModules::sendOk()
{
    if (mId.isNull())
        throw InvalidOperationError(ModuleType::Base, "Reply/error already sent for this request", __FILE__,
                                    "unifiedprotocol::BaseModule::IncomingSetupModules::sendOk", __LINE__);
    const JsonRpcID id = mId;
    mId = JsonRpcID();
    mModule->sendSetupAnswer(id, mSetup);
}

void BaseModule::sendSetupAnswer(const JsonRpcID &id, const ModulesSetup &setup)
{
    JsonRpcMessage reply;
    reply.setType(JSONRPC_RESPONSE_RESULT);
    reply.setMethod(SetupModules);
    reply.setId(id);
    reply.setResult(Json::Value("OK"));
    // The "OK" goes out before the modules are created. If sending throws, none are created, so
    // this side does not hold server modules for an agreement the peer was never told about.
    mProtocol->sendResponseMessage(reply);
    createModulesAndNotify(setup, RoleType::Server);
}

// Capabilities

void BaseModule::setCapability(const Capabilities &capabilities)
{
    // Checked before anything is built or sent: without a listener the call has no effect besides
    // the exception.
    if (!mListener)
        throw ListenerNotConfiguredError(ModuleType::Protocol, __FILE__,
                                         "unifiedprotocol::BaseModule::setCapability", __LINE__);
    try {
        JsonRpcMessage notification;
        notification.setType(JSONRPC_NOTIFICATION);
        notification.setMethod(CapsNotification);
        notification.setParams(generateCapsNotificationParams(capabilities));
        mProtocol->sendResponseMessage(notification);
    } catch (const JsonRpcException &e) {
        mPlatform->log(Platform::Warn, "[BaseModule: setCapabilty] %s", e.getFullText().c_str());
        throw JsonError(ModuleType::Base, e.getMessage(), __FILE__,
                        "unifiedprotocol::BaseModule::setCapability", __LINE__);
    }
    // Stored only after the notification went out. When the parameters are incomplete or sending
    // fails, the earlier capabilities stay in force, and validateOptionalModule and
    // validateExtensionModule keep checking against what the peer was last told.
    mLocalCapabilities = capabilities;
    mPlatform->log(Platform::Info, "[BaseModule: setCapabilty]: caps Notification sent");
}

// Builds the params object that parseCapsNotificationParams reads at the other end. Optional and
// extension modules share one "modules" array; the "versions" key is what marks an entry as an
// extension. The first incomplete capability throws, so no partial list is returned.
Json::Value BaseModule::generateCapsNotificationParams(const Capabilities &capabilities)
{
    static const char *const function = "unifiedprotocol::BaseModule::generateCapsNotificationParams";
    Json::Value modules(Json::arrayValue);
    for (const ModuleCapability &capability : capabilities.optionalModules) {
        const std::string name = moduleToString(capability.module);
        mPlatform->log(Platform::Debug, "[BaseModule::generateCapsNotificationParams] moduleName <<%s>>",
                       name.c_str());
        // A module without a role could be opened by neither side, so it is refused here and not
        // announced.
        if (capability.supportedRoleTypes.empty())
            throw ParameterNotConfiguredError(ModuleType::Base, "supportedRoleTypes", name, __FILE__,
                                              function, __LINE__);
        Json::Value entry(Json::objectValue);
        entry["name"] = name;
        entry["supportedRoleTypes"] = roleTexts(capability.supportedRoleTypes);
        modules.append(entry);
    }
    for (const ExtensionModuleCapability &capability : capabilities.extensionModules) {
        mPlatform->log(Platform::Debug, "[BaseModule::generateCapsNotificationParams] moduleName <<%s>>",
                       capability.name.c_str());
        if (capability.supportedRoleTypes.empty())
            throw ParameterNotConfiguredError(ModuleType::Base, "supportedRoleTypes", capability.name,
                                              __FILE__, function, __LINE__);
        // An extension must name at least one version, because validateExtensionModule looks the
        // wanted version up in this set and would find no match in an empty one.
        if (capability.versions.empty())
            throw ParameterNotConfiguredError(ModuleType::Base, "versions", "null", __FILE__, function,
                                              __LINE__);
        Json::Value entry(Json::objectValue);
        entry["name"] = capability.name;
        entry["supportedRoleTypes"] = roleTexts(capability.supportedRoleTypes);
        Json::Value versions(Json::arrayValue);
        for (const Version &version : capability.versions)
            versions.append(version.toString());
        entry["versions"] = versions;
        modules.append(entry);
    }
    Json::Value params(Json::objectValue);
    // With no modules the key is left out altogether. The receiving parser then logs a warning
    // about "modules" but still reads the two flags below.
    if (!modules.empty())
        params["modules"] = modules;
    params["canResumeSession"] = capabilities.canResumeSession;
    params["canShowMessages"] = capabilities.canShowMessages;
    mPlatform->log(Platform::Debug,
                   "[BaseModule::generateCapsNotificationParams]: canResumeSession = %d canShowMessage = %d",
                   int(capabilities.canResumeSession), int(capabilities.canShowMessages));
    return params;
}

void BaseModule::handleCapsNotification(const JsonRpcMessage &message)
{
    mPlatform->log(Platform::Debug, "[BaseModule::handleCapsNotification] :capsNotification received");
    // Starts from fresh defaults, so a later notification replaces the earlier one in full.
    // Without this, modules the peer no longer offers would remain and the new ones would be
    // appended to them.
    mPeerCapabilities = Capabilities();
    // Parsed into the member before the listener is tested, so the peer's capabilities are known
    // to setupModules even if no listener is set to hear of them.
    parseCapsNotificationParams(message.getParams(), mPeerCapabilities);
    if (!mListener) {
        mPlatform->log(Platform::Error, "[BaseModule::handleCapsNotification] :_eventListener not set");
        return;
    }
    mPlatform->log(Platform::Info,
                   "[BaseModule::handleCapsNotification] :capsNotificationEvent sent to application.");
    mListener->capsNotificationEvent(mPeerCapabilities);
}

// Reads the peer's capabilities leniently: a bad entry is logged and dropped while the others are
// kept, and a bad flag keeps its default. This differs from handleSetupModulesRequest, where one
// bad entry refuses the whole request. Nothing is sent back, as a notification has no answer.
void BaseModule::parseCapsNotificationParams(const Json::Value &params, Capabilities &capabilities)
{
// A macro and not a constant, because the prefix is joined to the next literal by the compiler,
// which works for adjacent string literals only. It is undefined again at the end of the method.
#define CAPS_LOG "[BaseModule::parseCapsNotificationParams]"
    // Looking up a key in a JSON array, number or text raises Json::LogicError, so each lookup in
    // params below is guarded by this flag. On an object a missing key reads as null and simply
    // fails the type test.
    const bool object = params.isObject();
    if (!object || !params["modules"].isArray()) {
        mPlatform->log(Platform::Warn, CAPS_LOG " invalid modeuls parameter received.");
    } else {
        for (const Json::Value &entry : params["modules"]) {
            std::string errorText;
            if (!entry.isObject()) {
                mPlatform->log(Platform::Warn, CAPS_LOG " Inavlid optional module %s",
                               " :entry is no object");
                continue;
            }
            // The mere presence of "versions" decides the kind. An entry with "versions" set to
            // null is thus an extension, and is dropped further down because null is no array.
            const bool extension = entry.isMember("versions");
            std::set<RoleType> roles;
            // A missing key gives null here, so absent and wrongly typed role lists take the same
            // path. An empty array passes without an error: the module is kept with no roles, and
            // the role check in the validate methods turns it down later.
            const Json::Value roleList = entry["supportedRoleTypes"];
            if (roleList.isArray()) {
                for (const Json::Value &role : roleList) {
                    if (role.isString()) {
                        // Roles form a set, so a role listed twice counts once.
                        roles.insert(stringToSupportedRoleTypes(role.asString(), mPlatform));
                    } else if (extension) {
                        mPlatform->log(Platform::Info,
                                       CAPS_LOG " role is non-string type in extension module");
                        errorText += " :Role is non-string type in extension module";
                    } else {
                        mPlatform->log(Platform::Info, CAPS_LOG " invalid optional module role recieved.");
                        errorText += " :Invalid optional module role recieved.";
                    }
                }
            } else if (extension) {
                mPlatform->log(Platform::Warn, CAPS_LOG " invalid/missing of roles in extension module");
                errorText += " :Invalid/missing of roles in extension module";
            } else {
                mPlatform->log(Platform::Info, CAPS_LOG " invalid/missing of role in optional module");
                errorText += " :Invalid/missing of role in optional module";
            }

            if (!extension) {
                ModuleCapability capability;
                if (isText(entry, "name")) {
                    capability.module = stringToModule(entry["name"].asString(), mPlatform);
                } else {
                    mPlatform->log(Platform::Info,
                                   CAPS_LOG " invalid module name recieved in optional module");
                    errorText += " :Invalid module name recieved in optional module";
                }
                capability.supportedRoleTypes = roles;
                // errorText collects the faults of this one entry. It is declared inside the loop,
                // so a bad entry does not affect the next.
                if (errorText.empty())
                    capabilities.optionalModules.push_back(capability);
                else
                    mPlatform->log(Platform::Warn, CAPS_LOG " Inavlid optional module %s", errorText.c_str());
                continue;
            }

            ExtensionModuleCapability capability;
            if (isText(entry, "name")) {
                capability.name = entry["name"].asString();
            } else {
                mPlatform->log(Platform::Info, CAPS_LOG " invalid module name recieved in extension module.");
                errorText += " :Invalid module name recieved in extension module.";
            }
            capability.supportedRoleTypes = roles;
            const Json::Value versions = entry["versions"];
            if (versions.isArray()) {
                mPlatform->log(Platform::Debug, CAPS_LOG " in extension module version");
                for (const Json::Value &text : versions) {
                    Version version;
                    if (!text.isString()) {
                        mPlatform->log(Platform::Info,
                                       CAPS_LOG " version is non-string type in extension module");
                        errorText += " :Version is non-string type in extension module";
                    } else if (!Version::fromString(text.asString(), version)) {
                        // A text that is no "major.minor" drops the entry like any other bad value.
                        mPlatform->log(Platform::Info,
                                       CAPS_LOG " version is not major.minor in extension module");
                        errorText += " :Version is not major.minor in extension module";
                    } else {
                        // Reached only for texts that fromString could read. One bad version drops
                        // the whole extension entry: with "1.0" and "abc" the module is not kept
                        // with 1.0 alone.
                        capability.versions.insert(version);
                    }
                }
            } else {
                mPlatform->log(Platform::Info, CAPS_LOG " invalid/missing of version in extension module");
                errorText += " :Invalid/missing of version in extension module";
            }
            if (errorText.empty())
                capabilities.extensionModules.push_back(capability);
            else
                mPlatform->log(Platform::Warn, CAPS_LOG " Inavlid optional module %s", errorText.c_str());
        }
    }
    // The flags are read even when the module list was unusable. A value that is not a real JSON
    // boolean, such as 1 or "true", is logged and leaves the default.
    if (object && params["canResumeSession"].isBool()) {
        capabilities.canResumeSession = params["canResumeSession"].asBool();
        mPlatform->log(Platform::Debug, CAPS_LOG " canResumeSession = %d",
                       int(capabilities.canResumeSession));
    } else {
        mPlatform->log(Platform::Warn, CAPS_LOG " invalid canResumeSession received canResumeSession.");
    }
    if (object && params["canShowMessages"].isBool()) {
        capabilities.canShowMessages = params["canShowMessages"].asBool();
        mPlatform->log(Platform::Debug, CAPS_LOG " canShowMessages = %d", int(capabilities.canShowMessages));
    } else {
        mPlatform->log(Platform::Debug, CAPS_LOG " invalid canShowMessages received.");
    }
#undef CAPS_LOG
}

// Set-up

void BaseModule::setupModules(const ModulesSetup &setup, int context)
{
    // Either list may be empty, but not both: a request with nothing to open is refused before it
    // reaches the peer.
    if (setup.modules.empty() && setup.extensionModules.empty()) {
        mPlatform->log(Platform::Warn, "[BaseModule: setupModules]: module list is empty");
        throw ParameterNotConfiguredError(ModuleType::Base, "modules", "null", __FILE__,
                                          "unifiedprotocol::BaseModule::setupModules", __LINE__);
    }
    Json::Value params(Json::arrayValue);
    for (ModuleType type : setup.modules) {
        // Validation runs inside the building loop, and nothing is sent until both loops are
        // through. One module that fails throws out of the method, so the peer does not see a
        // partial request.
        validateOptionalModule(type);
        Json::Value entry(Json::objectValue);
        entry["name"] = moduleToString(type);
        params.append(entry);
    }
    for (const ExtensionModuleSetup &extension : setup.extensionModules) {
        validateExtensionModule(extension);
        Json::Value entry(Json::objectValue);
        entry["name"] = extension.name;
        // The version is what tells the peer that this entry is an extension. An entry with a name
        // alone is looked up there as an optional module.
        entry["version"] = extension.version.toString();
        params.append(entry);
    }
    JsonRpcMessage request;
    request.setType(JSONRPC_REQUEST);
    request.setMethod(SetupModules);
    request.setParams(params);
    try {
        const JsonRpcID id = mProtocol->sendRequest(request, this, context);
        // The list is kept under the request id because the peer's answer is a bare "OK".
        // handleSetupModulesReply takes it out again to know what to create. If sendRequest
        // throws, nothing is stored.
        mPendingSetups[id] = setup;
    } catch (const JsonRpcException &e) {
        mPlatform->log(Platform::Warn, "[BaseModule: setupModules] %s", e.getFullText().c_str());
        throw JsonError(ModuleType::Base, e.getMessage(), __FILE__,
                        "unifiedprotocol::BaseModule::setupModules", __LINE__);
    }
    mPlatform->log(Platform::Info, "[BaseModule: setupModules]: setupModules request sent");
}

namespace {

// Linear search that returns the first match, so of two entries for the same module the earlier
// one decides. The pointer leads into the given list and is valid only until that list changes;
// null means no entry matched.
template <typename Capability, typename Match>
const Capability *findCapability(const std::vector<Capability> &list, Match match)
{
    for (const Capability &capability : list) {
        if (match(capability))
            return &capability;
    }
    return nullptr;
}

} // namespace

// Checks whether this side may open an optional module as client, and throws at the first rule
// broken. The order is: no core module, offered locally with the client role, not open yet,
// offered by the peer with the server role. With no capabilities stored for one side, the check
// for that side fails as "not supported".
void BaseModule::validateOptionalModule(ModuleType type)
{
    static const char *const function = "unifiedprotocol::BaseModule::validateOptionalModule";
    const std::string name = moduleToString(type);
    // These three are the core modules that the connection itself runs on. They are not
    // negotiated, so asking for them is an error even if a capability list names them.
    if (type == ModuleType::Protocol || type == ModuleType::Base || type == ModuleType::Authentication) {
        mPlatform->log(Platform::Info, "[BaseModule: validateOptionalModule]: trying to set core module");
        throw InvalidParameterError(ModuleType::Base, "name", name, __FILE__, function, __LINE__);
    }
    const auto sameType = [type](const ModuleCapability &c) { return c.module == type; };
    const ModuleCapability *local = findCapability(mLocalCapabilities.optionalModules, sameType);
    if (!local)
        throw InvalidParameterError(ModuleType::Base, name, "module not supported at local end", __FILE__,
                                    function, __LINE__);
    if (!local->supportedRoleTypes.count(RoleType::Client)) {
        mPlatform->log(Platform::Info,
                       "[BaseModule: validateOptionalModule]: <<%s>>Invalid Role at local end", name.c_str());
        throw InvalidParameterError(ModuleType::Base, "supportedRoleTypes", "Invalid Role at local end",
                                    __FILE__, function, __LINE__);
    }
    // Only the client instance counts. The same module may already be open in the server role
    // through a request from the peer, and can still be opened here as client.
    if (mProtocol->getOptionalModule(type, RoleType::Client)) {
        mPlatform->log(Platform::Info,
                       "[BaseModule: validateOptionalModule]: <<%s>> module is already configured",
                       name.c_str());
        throw InvalidOperationError(ModuleType::Base, name, "already configured", __FILE__, function,
                                    __LINE__);
    }
    const ModuleCapability *peer = findCapability(mPeerCapabilities.optionalModules, sameType);
    if (!peer)
        throw InvalidParameterError(ModuleType::Base, name, "module not supported at remote end", __FILE__,
                                    function, __LINE__);
    // The roles are crosswise: the asking side creates clients, the answering side servers. A peer
    // that lists the module with the client role alone therefore cannot serve this request.
    if (!peer->supportedRoleTypes.count(RoleType::Server)) {
        mPlatform->log(Platform::Info,
                       "[BaseModule: validateOptionalModule]: <<%s>>Invalid Role at remote end",
                       name.c_str());
        throw InvalidParameterError(ModuleType::Base, "supportedRoleTypes", "Invalid Role at remote end",
                                    __FILE__, function, __LINE__);
    }
}

// Follows the same path as validateOptionalModule, but matches by name, needs an object from the
// application and also compares versions. The wanted version must be in both sets exactly: with
// 1.0 and 1.1 here and 1.0 at the peer, 1.1 passes the local check and fails the peer's.
void BaseModule::validateExtensionModule(const ExtensionModuleSetup &setup)
{
    static const char *const function = "unifiedprotocol::BaseModule::validateExtensionModule";
    const char *name = setup.name.c_str();
    // Extension objects come from the application and are not created by Protocol. Without this
    // check the peer could agree to a module for which this side has nothing to register.
    if (!setup.module) {
        mPlatform->log(Platform::Info,
                       "[BaseModule: validateExtensionModule]: <<%s>> module object is not set", name);
        throw ParameterNotConfiguredError(ModuleType::Base, "moduleObject", "null", __FILE__, function,
                                          __LINE__);
    }
    const auto sameName = [&setup](const ExtensionModuleCapability &c) { return c.name == setup.name; };
    const ExtensionModuleCapability *local = findCapability(mLocalCapabilities.extensionModules, sameName);
    if (!local)
        throw InvalidParameterError(ModuleType::Base, setup.name, "module not supported at local end",
                                    __FILE__, function, __LINE__);
    if (!local->supportedRoleTypes.count(RoleType::Client)) {
        mPlatform->log(Platform::Info,
                       "[BaseModule: validateExtensionModule]: <<%s>>Invalid Role at local end", name);
        throw InvalidParameterError(ModuleType::Base, "supportedRoleTypes", "Invalid Role at local end",
                                    __FILE__, function, __LINE__);
    }
    if (!local->versions.count(setup.version)) {
        mPlatform->log(Platform::Info, "[BaseModule: validateExtensionModule]: <<%s>>Invalid version <<%s>>",
                       name, setup.version.toString().c_str());
        throw InvalidParameterError(ModuleType::Base, "version", "Invalid version", __FILE__, function,
                                    __LINE__);
    }
    if (mProtocol->getExtensionModule(setup.name, RoleType::Client)) {
        mPlatform->log(Platform::Info,
                       "[BaseModule: validateExtensionModule]: <<%s>>module is already configured", name);
        throw InvalidOperationError(ModuleType::Base, setup.name, "already configured", __FILE__, function,
                                    __LINE__);
    }
    const ExtensionModuleCapability *peer = findCapability(mPeerCapabilities.extensionModules, sameName);
    if (!peer)
        throw InvalidParameterError(ModuleType::Base, setup.name, "module not supported at remote end",
                                    __FILE__, function, __LINE__);
    if (!peer->supportedRoleTypes.count(RoleType::Server))
        throw InvalidParameterError(ModuleType::Base, "supportedRoleTypes", "Invalid Role at remote end",
                                    __FILE__, function, __LINE__);
    if (!peer->versions.count(setup.version))
        throw InvalidParameterError(ModuleType::Base, "version", "Invalid version", __FILE__, function,
                                    __LINE__);
}

// Ends what setupModules began. The modules are created before the reply event, so the listener
// sees modulesCreatedEvent first and can count on the modules when setupModulesReplyEvent arrives
// with success.
void BaseModule::handleSetupModulesReply(const JsonRpcMessage &reply, int context)
{
    ReplyStatus status;
    const auto pending = mPendingSetups.find(reply.getId());
    // Copied and then erased before any callback runs, so a listener that calls setupModules again
    // finds the map in order. The entry goes for error replies too, or refused requests would pile
    // up. An id that is not in the map gives an empty set-up, which creates nothing.
    const ModulesSetup setup = pending != mPendingSetups.end() ? pending->second : ModulesSetup();
    if (pending != mPendingSetups.end())
        mPendingSetups.erase(pending);
    if (reply.getType() == JSONRPC_RESPONSE_ERROR) {
        mPlatform->log(Platform::Info, "[BaseModule: handleSetupModulesReply]: error reply received");
        parseErrorReply(reply, status);
    } else {
        mPlatform->log(Platform::Debug, "[BaseModule: handleSetupModulesReply]: In function");
        const Json::Value result = reply.getResult();
        if (result.isString() && result.asString() == "OK") {
            createModulesAndNotify(setup, RoleType::Client);
            mPlatform->log(Platform::Debug, "[BaseModule: handleSetupModulesReply]: result is OK");
        } else {
            status.status = 1;
            status.errorMessage = "NotOk";
            mPlatform->log(Platform::Error, "[BaseModule: handleSetupModulesReply]: result is not OK");
        }
    }
    if (!mListener) {
        mPlatform->log(Platform::Error, "[BaseModule: handleSetupModulesReply]: _eventListener not set");
        return;
    }
    mListener->setupModulesReplyEvent(status, context);
    mPlatform->log(Platform::Info,
                   "[BaseModule: handleSetupModulesReply]: setupModules reply notified to application");
}

// Shared by both ends: the asking side calls it with Client after the reply, the answering side
// with Server after its "OK". The listener hears of the result even if the list of created modules
// is empty.
void BaseModule::createModulesAndNotify(const ModulesSetup &setup, RoleType role)
{
    std::list<CreatedModule> created;
    for (ModuleType type : setup.modules) {
        mProtocol->createOptionalModule(type, role);
        // Looked up again after creation, since that is how the pointer is obtained. If Protocol
        // has no such module, it is logged and left out, so the listener gets no null pointers and
        // the other modules still go ahead.
        if (Module *module = mProtocol->getOptionalModule(type, role))
            created.push_back(CreatedModule{type, module});
        else
            mPlatform->log(Platform::Error,
                           "[BaseModule: createModulesAndNotify]: object of optional module <<%s>> is empty",
                           moduleToString(type).c_str());
    }
    for (const ExtensionModuleSetup &extension : setup.extensionModules) {
        // Extensions are registered with Protocol but not put in the created list, which holds
        // optional modules only. One without an object is logged and skipped.
        if (extension.module)
            mProtocol->setExtensionModule(extension.name, extension.module, role);
        else
            mPlatform->log(Platform::Error,
                           "[BaseModule: createModulesAndNotify]: object of extended module <<%s>> is empty",
                           extension.name.c_str());
    }
    if (mListener)
        mListener->modulesCreatedEvent(created, role);
}

// Reads the peer's list into a ModulesSetup and hands it to the application for a decision. No
// module is created here; that happens in sendSetupAnswer once the application agrees. Faults of
// all entries are gathered, and a single one refuses the whole request.
void BaseModule::handleSetupModulesRequest(const JsonRpcMessage &message)
{
    mPlatform->log(Platform::Debug,
                   "[BaseModule: handleSetupModulesRequest]: new setupModule request Received");
    const Json::Value params = message.getParams();
    std::string errorText;
    ModulesSetup setup;
    if (!params.isArray()) {
        errorText += " :Params field should be array type,";
    } else {
        for (const Json::Value &entry : params) {
            std::string name;
            if (!entry.isObject() || !entry.isMember("name"))
                errorText += std::string("name") + " :Parameter is required,";
            else if (!entry["name"].isString())
                errorText += std::string("name") + " :Required type is string,";
            else
                name = entry["name"].asString();
            // The version decides the kind. A null version counts as absent, so
            // {"name":"pointer","version":null} is an optional module, whereas "version":"1.0"
            // makes the entry an extension.
            if (entry.isObject() && entry.isMember("version") && !entry["version"].isNull()) {
                ExtensionModuleSetup extension;
                extension.name = name;
                if (!entry["version"].isString())
                    errorText += std::string("version") + " :Required type is string,";
                else if (!Version::fromString(entry["version"].asString(), extension.version))
                    errorText += std::string("version") + " :Required format is major.minor,";
                // Added even when the name or version was bad. That does no harm, because the text
                // in errorText then stops the request before the list is used.
                setup.extensionModules.push_back(extension);
            } else if (!name.empty()) {
                setup.modules.insert(stringToModule(name, mPlatform));
            }
        }
    }
    if (!errorText.empty()) {
        mPlatform->log(Platform::Error,
                       "[BaseModule: handleSetupModulesRequest]: Invalid request received : %s",
                       errorText.c_str());
        sendErrorMessage(INVALID_PARAMETER_RECEIVED,
                         errorCodeToString(INVALID_PARAMETER_RECEIVED) +
                             ": parameter is invalid/missing in setupModule Request," + errorText,
                         message.getId());
        return;
    }
    if (!mListener) {
        mPlatform->log(Platform::Error, "[BaseModule: handleSetupModulesRequest]: _eventListener not set");
        return;
    }
    mPlatform->log(
        Platform::Info,
        "[BaseModule: handleSetupModulesRequest]: new SetupModule request event sent to application");
    // The decision may come after this method has returned, so the shared object carries the list
    // and the request id along. Its sendOk and sendError call back into this module, which must
    // still exist then.
    mListener->setupModulesRequestEvent(std::make_shared<IncomingSetupModules>(setup, this, message.getId()));
}

// Closing

void BaseModule::handleClosedModulesNotification(const JsonRpcMessage &message)
{
    static const char *const prefix = "[BaseModule: handleClosedModulesNotification]: ";
    mPlatform->log(Platform::Debug, "%snew closed notification notification  Received", prefix);
    const Json::Value params = message.getParams();
    if (!params.isArray()) {
        mPlatform->log(Platform::Error, "%sInvalid notification received", prefix);
        return;
    }
    // Entries are merged by name. One entry for "pointer" with "client" and another with "server"
    // end up as a single key with both roles.
    ClosedModules closed;
    for (const Json::Value &entry : params) {
        std::string name;
        if (isText(entry, "name"))
            name = entry["name"].asString();
        else
            mPlatform->log(Platform::Info, "%sInvalid/missing name of module recieved.", prefix);
        std::set<RoleType> roles;
        if (entry.isObject() && entry["roles"].isArray()) {
            for (const Json::Value &role : entry["roles"]) {
                if (role.isString())
                    roles.insert(stringToSupportedRoleTypes(role.asString(), mPlatform));
                else
                    mPlatform->log(Platform::Info, "%srole parameter is non-string typr", prefix);
            }
        } else {
            mPlatform->log(Platform::Info, "%sInvalid/missing roles recieved ", prefix);
        }
        // An entry needs a name and at least one role to say what should be closed. Otherwise it
        // is skipped, and the rest of the list is still handled.
        if (name.empty() || roles.empty())
            continue;
        const ModuleType type = stringToModule(name, mPlatform);
        // A name outside the fixed table is treated as an extension and kept under its text. The
        // core modules are left out, so the peer cannot close the parts the connection runs on.
        if (type == ModuleType::Extension)
            closed.extensionModules[name].insert(roles.begin(), roles.end());
        else if (type == ModuleType::Protocol || type == ModuleType::Base ||
                 type == ModuleType::Authentication)
            mPlatform->log(Platform::Debug, "%sInvalid module name received", prefix);
        else
            closed.optionalModules[type].insert(roles.begin(), roles.end());
    }
    // The modules are removed before the listener is told, so during closedModulesEvent they can
    // no longer be fetched from Protocol.
    const bool failed = !deleteModules(closed);
    if (!mListener)
        return;
    mListener->closedModulesEvent(closed, failed);
    mPlatform->log(Platform::Debug, "%snotified to application", prefix);
    // Confirms the closing to the peer by sending the same list back, but only if every listed
    // module was still there. When such a confirmation reaches a side that has already removed
    // those modules, deleteModules returns false there and no further notice goes out for them.
    if (!failed)
        sendClosedNotification(closed);
}

// Removes each listed pair of module and role, and returns whether all of them were present. A
// missing one does not stop the loop: with "compositor" listed as client and server but open only
// as client, the client is removed and the result is false. An empty list gives true.
bool BaseModule::deleteModules(const ClosedModules &closed)
{
    bool allClosed = true;
    for (const auto &entry : closed.optionalModules) {
        for (RoleType role : entry.second) {
            mPlatform->log(Platform::Info, "[BaseModule: deleteModules]: <<%s>> module(optional) deletion",
                           moduleToString(entry.first).c_str());
            if (mProtocol->getOptionalModule(entry.first, role)) {
                mProtocol->removeOptionalModule(entry.first, role);
            } else {
                mPlatform->log(Platform::Debug, "[BaseModule: deleteModules]: module already deleted");
                allClosed = false;
            }
        }
    }
    for (const auto &entry : closed.extensionModules) {
        for (RoleType role : entry.second) {
            mPlatform->log(Platform::Info, "[BaseModule: deleteModules]: <<%s>> module(extension) deletion",
                           entry.first.c_str());
            if (mProtocol->getExtensionModule(entry.first, role)) {
                mProtocol->removeExtensionModule(entry.first, role);
            } else {
                mPlatform->log(Platform::Debug, "[BaseModule: deleteModules]: module already deleted");
                allClosed = false;
            }
        }
    }
    return allClosed;
}

// Writes one object per module with "name" and "roles", the form handleClosedModulesNotification
// reads. Optional and extension modules share the array without a mark, since the receiver tells
// them apart by looking the name up in its table.
void BaseModule::sendClosedNotification(const ClosedModules &closed)
{
    Json::Value params(Json::arrayValue);
    for (const auto &entry : closed.optionalModules) {
        Json::Value item(Json::objectValue);
        item["name"] = moduleToString(entry.first);
        item["roles"] = roleTexts(entry.second);
        params.append(item);
    }
    for (const auto &entry : closed.extensionModules) {
        Json::Value item(Json::objectValue);
        item["name"] = entry.first;
        item["roles"] = roleTexts(entry.second);
        params.append(item);
    }
    JsonRpcMessage notification;
    notification.setType(JSONRPC_NOTIFICATION);
    notification.setMethod(ClosedModulesNotification);
    notification.setParams(params);
    // By now the modules are gone and the listener has been told. A failure to send is passed on
    // as JsonError but undoes neither.
    try {
        mProtocol->sendResponseMessage(notification);
    } catch (const JsonRpcException &e) {
        mPlatform->log(Platform::Warn, "[BaseModule: closeModules] %s", e.getFullText().c_str());
        throw JsonError(ModuleType::Base, e.getMessage(), __FILE__,
                        "unifiedprotocol::BaseModule::sendClosedNotification", __LINE__);
    }
    mPlatform->log(Platform::Debug, "[BaseModule: closeModules]: closeModules notification sent");
}

} // namespace unifiedprotocol
