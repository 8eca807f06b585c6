#include "CompositorModuleServer.h"

#include "ModuleDestruction.h"

#include "Exception.h"
#include "JsonRpcMessage.h"
#include "JsonRpcParameters.h"
#include "Platform.h"
#include "Protocol.h"

#include <exception>

namespace unifiedprotocol {

namespace {

bool isText(const Json::Value &object, const char *key)
{
    return object.isMember(key) && object[key].isString();
}

Json::Value texts(const std::set<int32_t> &values, std::string (*toText)(int))
{
    Json::Value array(Json::arrayValue);
    for (int32_t value : values)
        array.append(toText(value));
    return array;
}

} // namespace

CompositorModuleServer::CompositorModuleServer(Platform *platform, Protocol *protocol)
    : Module(platform, protocol)
{
}

CompositorModuleServer::~CompositorModuleServer()
{
    notifyModuleDestroyed(mPlatform, mListener,
                          {"~CompositorModuleServer:: EventListener not configured",
                           "Error received in CompositorModuleServer deletion: %s",
                           "Error received in CompoditorModuleServer deletion"});
}

// Sending

void CompositorModuleServer::sendErrorMessage(ErrorCodes code, const std::string &text, const JsonRpcID &id)
{
    try {
        mProtocol->sendErrorPacket(int(code), text, id);
    } catch (const JsonRpcException &e) {
        mPlatform->log(Platform::Warn, "[sendErrorMessage] %s", e.getFullText().c_str());
        throw JsonError(ModuleType::Compositor, e.getMessage(), "compositormoduleserver",
                        "unifiedprotocol::CompositorModuleServer::sendErrorMessage", __LINE__);
    }
    mPlatform->log(Platform::Debug, "[CompositorModuleServer::sendErrorMessage]: sending Error Message");
}

void CompositorModuleServer::sendResult(const JsonRpcID &id, const Json::Value &result)
{
    JsonRpcMessage reply;
    reply.setType(JSONRPC_RESPONSE_RESULT);
    reply.setId(id);
    reply.setResult(result);
    mProtocol->sendResponseMessage(reply);
}

void CompositorModuleServer::sendReply(const JsonRpcID &id, const ShareSourceReply &reply)
{
    Json::Value result(Json::objectValue);
    result["sharedSourceID"] = reply.sharedSourceID;
    sendResult(id, result);
}

void CompositorModuleServer::sendReply(const JsonRpcID &id, const SetupSourceReply &reply)
{
    Json::Value result(Json::objectValue);
    result["width"] = unsigned(reply.width);
    result["height"] = unsigned(reply.height);
    if (reply.horPadding != 0)
        result["horPadding"] = unsigned(reply.horPadding);
    if (reply.verPadding != 0)
        result["verPadding"] = unsigned(reply.verPadding);
    sendResult(id, result);
}

void CompositorModuleServer::sendNotification(const char *method, const Json::Value &params)
{
    JsonRpcMessage notification;
    notification.setType(JSONRPC_NOTIFICATION);
    notification.setMethod(method);
    notification.setParams(params);
    mProtocol->sendResponseMessage(notification);
}

void CompositorModuleServer::sendReceiverNotification(const ReceiverNotificationParams &params)
{
    Json::Value object(Json::objectValue);
    object["canPlayAudio"] = params.canPlayAudio;
    object["canReplaceSource"] = params.canReplaceSource;
    object["canRotateSource"] = params.canRotateSource;
    object["maximumFPS"] = unsigned(params.maximumFPS);
    object["mediaPort"] = unsigned(params.mediaPort);
    object["sourceTypes"] = texts(params.sourceTypes, sourceTypeToString);
    object["layoutOptions"] = texts(params.layoutOptions, layoutOptionToString);
    object["transitions"] = texts(params.transitions, transitionToString);
    Json::Value encryptions(Json::arrayValue);
    for (const EncryptionInfo &info : params.encryptionTypes) {
        Json::Value entry(Json::objectValue);
        entry["type"] = encryptionTypeToString(info.type);
        entry["encryptionKey"] = info.encryptionKey;
        entry["authenticationKey"] = info.authenticationKey;
        encryptions.append(entry);
    }
    object["encryptionTypes"] = encryptions;
    Json::Value displays(Json::arrayValue);
    for (const DisplayInfo &display : params.displays) {
        Json::Value entry(Json::objectValue);
        entry["displayID"] = display.displayID;
        entry["name"] = display.name;
        entry["positionX"] = display.positionX;
        entry["positionY"] = display.positionY;
        entry["width"] = unsigned(display.width);
        entry["height"] = unsigned(display.height);
        Json::Value sources(Json::arrayValue);
        for (const DisplaySourceInfo &source : display.sources) {
            Json::Value item(Json::objectValue);
            item["sharedSourceID"] = source.sharedSourceID;
            item["sourceID"] = source.sourceID;
            item["producer"] = source.producer;
            item["positionX"] = source.positionX;
            item["positionY"] = source.positionY;
            item["width"] = unsigned(source.width);
            item["height"] = unsigned(source.height);
            sources.append(item);
        }
        entry["sources"] = sources;
        displays.append(entry);
    }
    object["displays"] = displays;
    sendNotification("compositor.receiverNotification", object);
}

void CompositorModuleServer::sendSourcesUnsharedNotification(const SourcesUnsharedNotificationParams &params)
{
    Json::Value object(Json::objectValue);
    Json::Value ids(Json::arrayValue);
    for (const std::string &id : params.sharedSourcesID)
        ids.append(id);
    object["sharedSourcesID"] = ids;
    object["reason"] = params.reason;
    sendNotification("compositor.sourcesUnsharedNotification", object);
}

void CompositorModuleServer::requestSetupSource(const RequestSetupSourceParams &params, int context)
{
    JsonRpcMessage request;
    request.setType(JSONRPC_REQUEST);
    request.setMethod("compositor.requestSetupSource");
    Json::Value object(Json::objectValue);
    object["sharedSourceID"] = params.sharedSourceID;
    request.setParams(object);
    mProtocol->sendRequest(request, this, context);
}

// Receiving

void CompositorModuleServer::handleMessage(const JsonRpcMessage &message, const char *, uint32_t)
{
    mPlatform->log(Platform::Debug, "[CompositorModuleServer::handleMessage]: New Message");
    if (message.getType() == JSONRPC_REQUEST) {
        handleRequest(message);
    } else if (message.getType() == JSONRPC_NOTIFICATION) {
        mPlatform->log(Platform::Debug, "[CompositorModuleServer::handleNotification] : New Notification");
        try {
            if (message.getMethod() == "compositor.senderNotification")
                handleSenderNotification(message);
        } catch (const Json::LogicError &e) {
            mPlatform->log(Platform::Error,
                           "[CompositorModuleServer: handleNotification]: error in notification parsing = %s",
                           e.what());
        }
    } else {
        mPlatform->log(Platform::Debug,
                       "[CompositorModuleServer::handleMessage]: Invalid Message type Received");
    }
}

void CompositorModuleServer::handleRequest(const JsonRpcMessage &message)
{
    mPlatform->log(Platform::Debug, "[CompositorModuleServer::handleRequest]: New  Request Message");
    try {
        const std::string method = message.getMethod();
        if (method == "compositor.shareSource")
            handleShareSourceRequest(message);
        else if (method == "compositor.unshareSource")
            handleUnshareSourceRequest(message);
        else if (method == "compositor.setupSource")
            handleSetupSourceRequest(message);
        else if (method == "compositor.showResource")
            handleShowResourceRequest(message);
        else if (method == "compositor.replaceSource")
            handleReplaceSourceRequest(message);
    } catch (const Json::LogicError &e) {
        mPlatform->log(Platform::Error,
                       "[CompositorModuleServer: handleRequest]: error in request parsing = %s", e.what());
        sendErrorMessage(INVALID_PARAMETER_RECEIVED, errorCodeToString(INVALID_PARAMETER_RECEIVED) + e.what(),
                         message.getId());
    }
}

void CompositorModuleServer::handleShareSourceRequest(const JsonRpcMessage &message)
{
    mPlatform->log(Platform::Debug, "[CompositorModuleServer::handleShareSourceRequest]: In function");
    const Json::Value params = message.getParams();
    ShareSourceParams request;
    std::string errorText;
    if (isText(params, "sourceID")) {
        request.sourceID = params["sourceID"].asString();
    } else {
        mPlatform->log(Platform::Error,
                       "[CompositorModuleServer::handleShareSourceRequest]: Invalid Source ID");
        errorText += " :Invalid(missing) type sourceID received,";
    }
    if (params.isMember("layoutOption")) {
        if (params["layoutOption"].isString())
            request.layoutOption = stringToLayoutOption(params["layoutOption"].asString());
        else
            errorText += " :Layout oprion should be string type";
    }
    if (!errorText.empty()) {
        mPlatform->log(Platform::Error,
                       "[CompositorModuleServer::handleShareSourceRequest]: Invalid parameters received: %s",
                       errorText.c_str());
        sendErrorMessage(INVALID_PARAMETER_RECEIVED,
                         errorCodeToString(INVALID_PARAMETER_RECEIVED) + errorText, message.getId());
        return;
    }
    if (!mListener) {
        mPlatform->log(Platform::Error,
                       "[CompositorModuleServer::handleShareSourceRequest]: _eventListener not set");
        sendErrorMessage(MODULE_LISTENER_NOT_CONFIGURED, errorCodeToString(MODULE_LISTENER_NOT_CONFIGURED),
                         message.getId());
        return;
    }
    mPlatform->log(
        Platform::Info,
        "[CompositorModuleServer::handleShareSourceRequest]:shareSource request received sourceID = %s "
        "LAYOUT = %d",
        request.sourceID.c_str(), int(request.layoutOption));
    mListener->shareSourceRequestEvent(std::make_shared<ShareSourceRequest>(request, this, message.getId()));
}

void CompositorModuleServer::handleUnshareSourceRequest(const JsonRpcMessage &message)
{
    mPlatform->log(Platform::Debug, "[CompositorModuleServer::handleUnshareSourceRequest]: In function");
    const Json::Value params = message.getParams();
    if (!isText(params, "sharedSourceID")) {
        sendErrorMessage(INVALID_PARAMETER_RECEIVED, errorCodeToString(INVALID_PARAMETER_RECEIVED),
                         message.getId());
        return;
    }
    if (!mListener) {
        sendErrorMessage(MODULE_LISTENER_NOT_CONFIGURED, errorCodeToString(MODULE_LISTENER_NOT_CONFIGURED),
                         message.getId());
        return;
    }
    const std::string sharedSourceID = params["sharedSourceID"].asString();
    mPlatform->log(Platform::Info,
                   "[CompositorModuleServer::handleUnshareSourceRequest]:unshareSource request received "
                   "sharedsourceID = %s",
                   sharedSourceID.c_str());
    mListener->unshareSourceRequestEvent(std::make_shared<IncomingCompositorRequest<UnshareSourceParams>>(
        UnshareSourceParams{sharedSourceID}, this, message.getId()));
}

void CompositorModuleServer::handleSetupSourceRequest(const JsonRpcMessage &message)
{
    mPlatform->log(Platform::Debug, "[CompositorModuleServer::handleSetupSourceRequest]: In function");
    const Json::Value params = message.getParams();
    SetupSourceParams request;
    std::string errorText;
    if (isText(params, "sharedSourceID")) {
        request.sharedSourceID = params["sharedSourceID"].asString();
        mPlatform->log(Platform::Debug,
                       "[CompositorModuleServer::handleSetupSourceRequest]: sharedSourceId = %s",
                       request.sharedSourceID.c_str());
    } else if (isText(params, "sourceID")) {
        request.sourceID = params["sourceID"].asString();
        mPlatform->log(Platform::Debug, "[CompositorModuleServer::handleSetupSourceRequest]: SourceId = %s",
                       request.sourceID.c_str());
    } else {
        mPlatform->log(
            Platform::Error,
            "[CompositorModuleServer::handleSetupSourceRequest]: sourceId/shareSourceId not received");
        errorText += " :SourceId/shareSourceId not(invalid) received";
    }
    if (params.isMember("height") && params["height"].isUInt()) {
        request.height = int32_t(params["height"].asUInt());
        mPlatform->log(Platform::Debug, "[CompositorModuleServer::handleSetupSourceRequest]: height = %u",
                       params["height"].asUInt());
    } else {
        mPlatform->log(Platform::Error, "[CompositorModuleServer::handleSetupSourceRequest]: Invalid height");
        errorText += " :Height not(invalid) received";
    }
    if (params.isMember("width") && params["width"].isUInt()) {
        request.width = int32_t(params["width"].asUInt());
        mPlatform->log(Platform::Debug, "[CompositorModuleServer::handleSetupSourceRequest]: width = %u",
                       params["width"].asUInt());
    } else {
        mPlatform->log(Platform::Error, "[CompositorModuleServer::handleSetupSourceRequest]: Invalid width");
        errorText += " :Width not(invalid) received";
    }
    if (!errorText.empty()) {
        mPlatform->log(Platform::Error,
                       "[CompositorModuleServer::handleSetupSourceRequest]: Invalid parameter received %s",
                       errorText.c_str());
        sendErrorMessage(REQUIRED_PARAMETER_NOT_RECEIVED,
                         errorCodeToString(REQUIRED_PARAMETER_NOT_RECEIVED) + errorText, message.getId());
        return;
    }
    unsigned int padding = 0;
    getUintParameter(params, "horPadding", padding, errorText);
    request.horPadding = int32_t(padding);
    mPlatform->log(Platform::Debug, "[CompositorModuleServer::handleSetupSourceRequest]: horPadding = %u",
                   padding);
    padding = 0;
    getUintParameter(params, "verPadding", padding, errorText);
    request.verPadding = int32_t(padding);
    std::string encryption;
    getStringParameter(params, "encryptionType", encryption, errorText);
    request.encryptionType = stringToEncryptionType(encryption);
    mPlatform->log(Platform::Debug, "[handleSetupSourceRequest]: encryptionType = %s", encryption.c_str());
    if (params.isMember("encryptionType") && request.encryptionType == ENCRYPTION_INVALID) {
        mPlatform->log(Platform::Debug, "[handleSetupSourceRequest]: Invalid encryption received");
        errorText += " :Invalid encrytionType received.";
    }
    if (!errorText.empty()) {
        mPlatform->log(Platform::Error,
                       "[CompositorModuleServer::handleSetupSourceRequest]: Invalid parameter received %s",
                       errorText.c_str());
        sendErrorMessage(INVALID_PARAMETER_RECEIVED,
                         errorCodeToString(INVALID_PARAMETER_RECEIVED) + errorText, message.getId());
        return;
    }
    if (!mListener) {
        mPlatform->log(Platform::Error, "[handleSetupSourceRequest]: _eventlistener not set");
        sendErrorMessage(MODULE_LISTENER_NOT_CONFIGURED, errorCodeToString(MODULE_LISTENER_NOT_CONFIGURED),
                         message.getId());
        return;
    }
    mPlatform->log(Platform::Info, "[handleSetupSourceRequest]:setupSource request received");
    mListener->setupSourceRequestEvent(std::make_shared<SetupSourceRequest>(request, this, message.getId()));
}

void CompositorModuleServer::handleShowResourceRequest(const JsonRpcMessage &message)
{
    mPlatform->log(Platform::Debug, "[CompositorModuleServer::handleShowResourceRequest]: In function");
    const Json::Value params = message.getParams();
    ShowResourceParams request;
    std::string errorText;
    if (isText(params, "sourceID")) {
        request.sourceID = params["sourceID"].asString();
    } else {
        mPlatform->log(Platform::Error,
                       "[CompositorModuleServer::handleShowResourceRequest]: Invalid sourceID");
        errorText += ":Invalid sourceID.";
    }
    if (isText(params, "resourceID")) {
        request.resourceID = params["resourceID"].asString();
    } else {
        mPlatform->log(Platform::Error,
                       "[CompositorModuleServer::handleShowResourceRequest]: invalid resourceID");
        errorText += " :Invalid resourceID.";
    }
    if (params.isMember("transition")) {
        if (params["transition"].isString())
            request.transition = stringToTransition(params["transition"].asString());
        else
            errorText += " :Transition shoulde be string type.";
    }
    if (!errorText.empty()) {
        mPlatform->log(Platform::Error,
                       "[CompositorModuleServer::handleShowResourceRequest]: invalid parameters %s",
                       errorText.c_str());
        sendErrorMessage(INVALID_PARAMETER_RECEIVED,
                         errorCodeToString(INVALID_PARAMETER_RECEIVED) + errorText, message.getId());
        return;
    }
    if (!mListener) {
        mPlatform->log(Platform::Error,
                       "[CompositorModuleServer::handleShowResourceRequest]: _eventListener not set");
        sendErrorMessage(MODULE_LISTENER_NOT_CONFIGURED, errorCodeToString(MODULE_LISTENER_NOT_CONFIGURED),
                         message.getId());
        return;
    }
    mPlatform->log(
        Platform::Info,
        "[CompositorModuleServer::handleShowResourceRequest]:showResource request received sourceID = "
        "%s resourceID %s Transition = %s",
        request.sourceID.c_str(), request.resourceID.c_str(), transitionToString(request.transition).c_str());
    mListener->showResourceRequestEvent(
        std::make_shared<IncomingCompositorRequest<ShowResourceParams>>(request, this, message.getId()));
}

void CompositorModuleServer::handleReplaceSourceRequest(const JsonRpcMessage &message)
{
    mPlatform->log(Platform::Debug, "[CompositorModuleServer::handleReplaceSourceRequest]: In function");
    const Json::Value params = message.getParams();
    const bool sourceValid = isText(params, "sourceID");
    if (!sourceValid || !isText(params, "sharedSourceID")) {
        if (!sourceValid)
            mPlatform->log(Platform::Error,
                           "[CompositorModuleServer::handleReplaceSourceRequest]: Invalid Source ID");
        else
            mPlatform->log(Platform::Error,
                           "[CompositorModuleServer::handleReplaceSourceRequest]: Invalid sharedSource ID");
        sendErrorMessage(INVALID_PARAMETER_RECEIVED, errorCodeToString(INVALID_PARAMETER_RECEIVED),
                         message.getId());
        return;
    }
    if (!mListener) {
        mPlatform->log(Platform::Error,
                       "[CompositorModuleServer::handleReplaceSourceRequest]: _eventListener not set");
        sendErrorMessage(MODULE_LISTENER_NOT_CONFIGURED, errorCodeToString(MODULE_LISTENER_NOT_CONFIGURED),
                         message.getId());
        return;
    }
    const ReplaceSourceParams request{params["sourceID"].asString(), params["sharedSourceID"].asString()};
    mPlatform->log(
        Platform::Info,
        "[CompositorModuleServer::handleReplaceSourceRequest]:replaceSource request received  sourceId "
        "= %s sharedsourceID = %s",
        request.sourceID.c_str(), request.sharedSourceID.c_str());
    mListener->replaceSourceRequestEvent(
        std::make_shared<IncomingCompositorRequest<ReplaceSourceParams>>(request, this, message.getId()));
}

void CompositorModuleServer::handleSenderNotification(const JsonRpcMessage &message)
{
    mPlatform->log(Platform::Debug, "[CompositorModuleServer::handleSenderNotification]: In function");
    const Json::Value params = message.getParams();
    std::list<SenderSourceParams> sources;
    const Json::Value list = params.isObject() ? params["sources"] : Json::Value();
    if (list.isNull()) {
        mPlatform->log(Platform::Debug,
                       "[CompositorModuleServer::handleSenderNotification]: setSources list is empty");
    } else if (list.isArray()) {
        mPlatform->log(Platform::Debug, "[CompositorModuleServer::handleSenderNotification]:");
        for (const Json::Value &element : list) {
            if (!element.isObject() && !element.isNull())
                throw Json::LogicError("source entry is no object");
            SenderSourceParams source;
            std::string errorText;
            std::string type;
            unsigned int hor = unsigned(source.horResolution), ver = unsigned(source.verResolution);
            getStringParameter(element, "id", source.id, errorText);
            getStringParameter(element, "name", source.name, errorText);
            getBoolParameter(element, "primary", source.primary, errorText);
            getBoolParameter(element, "interactive", source.interactive, errorText);
            getStringParameter(element, "type", type, errorText);
            source.type = stringToSourceType(type);
            getUintParameter(element, "horResolution", hor, errorText);
            getUintParameter(element, "verResolution", ver, errorText);
            source.horResolution = int32_t(hor);
            source.verResolution = int32_t(ver);
            if (errorText.empty())
                sources.push_back(source);
            else
                mPlatform->log(
                    Platform::Error,
                    "[CompositorModuleServer::handleSenderNotification]: Invalind parameters received %s",
                    errorText.c_str());
        }
    } else {
        mPlatform->log(Platform::Error,
                       "[CompositorModuleServer::handleSenderNotification]: Invalind sender notification");
    }
    mSenderSources.clear();
    for (const SenderSourceParams &source : sources)
        mSenderSources[source.id] = source;
    if (!mListener) {
        mPlatform->log(Platform::Error,
                       "[CompositorModuleServer::handleSenderNotification]: _eventListener not set");
        return;
    }
    mPlatform->log(Platform::Info,
                   "[CompositorModuleServer::handleSenderNotification]: senderNotificationEvent "
                   "sent to application.");
    mListener->senderNotificationEvent(sources);
}

void CompositorModuleServer::handleResponse(const std::string &method, const JsonRpcMessage &reply,
                                            int context)
{
    mPlatform->log(Platform::Info, "[CompositorModuleServer::handleResponse]:  Reply received");
    try {
        if (method == "compositor.requestSetupSource")
            handleOkReply(reply, context, true);
        else if (method == "compositor.requestSource")
            handleOkReply(reply, context, false);
    } catch (const Json::LogicError &e) {
        mPlatform->log(Platform::Error,
                       "[CompositorModuleServer::handleResponse]: error in response parsing = %s", e.what());
    }
}

void CompositorModuleServer::handleOkReply(const JsonRpcMessage &reply, int context, bool setupSource)
{
    // The two replies are read alike and logged under their own names.
    struct Texts
    {
        const char *inFunction, *errorReply, *invalid, *sent, *noListener;
    };
    static const Texts setupTexts = {
        "[CompositorModuleServer::handleRequestSetupSourceReply]: In function",
        "[CompositorModuleServer::handleRequestSetupSourceReply]: error reply received",
        "[CompositorModuleServer::handleRequestSetupSourceReply]: Invalid request SetupSource response",
        "[CompositorModuleServer::handleRequestSetupSourceReply]: requestSetupSourceReplyEvent sent to "
        "application.",
        "[CompositorModuleServer::handleRequestSetupSourceReply]: _eventListener not set"};
    static const Texts sourceTexts = {
        "[CompositorModuleServer::handleRequestSourceReply]: In function",
        "[CompositorModuleServer::handleRequestSourceReply]: error reply received",
        "[CompositorModuleServer::handleRequestSourceReply]: Invalid requestSource response",
        "[CompositorModuleServer::handleRequestSourceReply]: requestSourceReplyEvent sent to application.",
        "[CompositorModuleServer::handleRequestSourceReply]: _eventListener not set"};
    const Texts &texts = setupSource ? setupTexts : sourceTexts;
    mPlatform->log(Platform::Debug, "%s", texts.inFunction);
    ReplyStatus status;
    if (reply.getType() == JSONRPC_RESPONSE_ERROR) {
        mPlatform->log(Platform::Info, "%s", texts.errorReply);
        mPlatform->log(Platform::Debug, "[CompositorModuleServer::parseErrorReply]: In function");
        status.status = 1;
        const Json::Value error = reply.getError();
        if (error.isObject() && error["code"].isUInt())
            status.errorCode = static_cast<ErrorCodes>(error["code"].asUInt());
        if (error.isObject() && error["message"].isString())
            status.errorMessage = error["message"].asString();
    } else {
        const Json::Value result = reply.getResult();
        if (!result.isString())
            mPlatform->log(Platform::Error, "%s", texts.invalid);
        if (!result.isString() || result.asString() != "OK") {
            status.status = 1;
            status.errorMessage = "NotOK";
        }
    }
    if (!mListener) {
        mPlatform->log(Platform::Error, "%s", texts.noListener);
        return;
    }
    mPlatform->log(Platform::Info, "%s", texts.sent);
    if (setupSource)
        mListener->requestSetupSourceReplyEvent(status, context);
    else
        mListener->requestSourceReplyEvent(status, context);
}

} // namespace unifiedprotocol
