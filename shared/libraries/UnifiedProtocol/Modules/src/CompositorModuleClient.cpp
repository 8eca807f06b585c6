#include "CompositorModuleClient.h"

#include "ModuleDestruction.h"

#include "Exception.h"
#include "JsonRpcMessage.h"
#include "JsonRpcParameters.h"
#include "Platform.h"
#include "Protocol.h"

#include <exception>

namespace unifiedprotocol {

namespace {

const char *const File = "compositormoduleclient";
const char *const ShareSource = "compositor.shareSource";
const char *const UnshareSource = "compositor.unshareSource";
const char *const SetupSource = "compositor.setupSource";
const char *const ShowResource = "compositor.showResource";
const char *const ReplaceSource = "compositor.replaceSource";

bool isText(const Json::Value &object, const char *key)
{
    return object.isObject() && object.isMember(key) && object[key].isString();
}

// Adds each text of a string or an array of strings to the set through the converter.
template <typename Convert>
bool readSet(const Json::Value &params, const char *key, std::set<int32_t> &out, Convert convert,
             Platform *platform, const char *badElement, int badLevel)
{
    if (!params.isMember(key) || params[key].isNull())
        return false;
    const Json::Value &value = params[key];
    if (value.isString()) {
        out.insert(convert(value.asString()));
    } else if (value.isArray()) {
        for (const Json::Value &element : value) {
            if (element.isString())
                out.insert(convert(element.asString()));
            else
                platform->log(badLevel, "%s", badElement);
        }
    }
    return true;
}

} // namespace

CompositorModuleClient::CompositorModuleClient(Platform *platform, Protocol *protocol)
    : Module(platform, protocol)
{
}

CompositorModuleClient::~CompositorModuleClient()
{
    notifyModuleDestroyed(mPlatform, mListener,
                          {"~CompositorModuleClient:: EventListener not configured",
                           "Error received in CompositorModuleClient deletion: %s",
                           "Error received in CompositorModuleClient deletion"});
}

void CompositorModuleClient::setEventListener(CompositorModuleClientEventListener *listener)
{
    mListener = listener;
    mPlatform->log(Platform::Debug, "[setEventListener]: CompositorModule EventListener has set");
}

void CompositorModuleClient::validateEventListener()
{
    if (!mListener)
        throw ListenerNotConfiguredError(ModuleType::Compositor, File,
                                         "unifiedprotocol::CompositorModuleClient::validateEventListener",
                                         __LINE__);
}

JsonRpcID CompositorModuleClient::send(JsonRpcMessage &request, const char *operation, int context)
{
    try {
        return mProtocol->sendRequest(request, this, context);
    } catch (const JsonRpcException &e) {
        mPlatform->log(Platform::Warn, "[%s] %s", operation, e.getFullText().c_str());
        throw JsonError(ModuleType::Compositor, e.getMessage(), File, operation, __LINE__);
    }
}

// Requests

void CompositorModuleClient::shareSource(const ShareSourceParams &params, int context)
{
    static const char *const function = "unifiedprotocol::CompositorModuleClient::shareSource";
    validateEventListener();
    mPlatform->log(Platform::Debug, "[shareSource]: In function");
    if (!mSenderSources.count(params.sourceID)) {
        mPlatform->log(Platform::Error, "[shareSource]: shareSource ID not registered");
        throw InvalidParameterError(ModuleType::Compositor, "sourceID", params.sourceID, File, function,
                                    __LINE__);
    }
    const std::string option = layoutOptionToString(params.layoutOption);
    if (!mReceiverParams.layoutOptions.count(params.layoutOption)) {
        mPlatform->log(Platform::Error, "[shareSource]: Invalid layout option  = %s", option.c_str());
        throw InvalidParameterError(ModuleType::Compositor, "layoutOption", option, File, function, __LINE__);
    }
    JsonRpcMessage request;
    request.setType(JSONRPC_REQUEST);
    request.setMethod(ShareSource);
    Json::Value object(Json::objectValue);
    object["sourceID"] = params.sourceID;
    object["layoutOption"] = option;
    request.setParams(object);
    mPendingSourceIDs[send(request, "shareSource", context)] = params.sourceID;
    mPlatform->log(Platform::Debug, "[shareSource]: new Share Source request with sourceID = <<%s>> sent",
                   params.sourceID.c_str());
}

void CompositorModuleClient::unshareSource(const UnshareSourceParams &params, int context)
{
    static const char *const function = "unifiedprotocol::CompositorModuleClient::unshareSource";
    validateEventListener();
    mPlatform->log(Platform::Debug, "[unshareSource]: In function");
    if (!mSharedSources.count(params.sharedSourceID)) {
        mPlatform->log(Platform::Error, "[unshareSource]: Invalid sharedSourceID = <<%s>>",
                       params.sharedSourceID.c_str());
        throw InvalidParameterError(ModuleType::Compositor, "sharedSourceID", params.sharedSourceID, File,
                                    function, __LINE__);
    }
    const auto pointers = mSharedSourcePointers.find(params.sharedSourceID);
    if (pointers != mSharedSourcePointers.end() && !pointers->second.empty())
        throw PointerAttachedtoSourceError(ModuleType::Compositor, params.sharedSourceID,
                                           *pointers->second.begin(), File, function, __LINE__);
    JsonRpcMessage request;
    request.setType(JSONRPC_REQUEST);
    request.setMethod(UnshareSource);
    Json::Value object(Json::objectValue);
    object["sharedSourceID"] = params.sharedSourceID;
    request.setParams(object);
    mPendingSharedSourceIDs[send(request, "unshareSource", context)] = params.sharedSourceID;
    mPlatform->log(Platform::Debug,
                   "[unshareSource]: new unShare Source request with sharedSourceID = <<%s>> sent",
                   params.sharedSourceID.c_str());
}

void CompositorModuleClient::setupSource(const SetupSourceParams &params, int context)
{
    static const char *const function = "unifiedprotocol::CompositorModuleClient::setupSource";
    validateEventListener();
    mPlatform->log(Platform::Debug, "[setupSource]: In function");
    Json::Value object(Json::objectValue);
    std::string sourceID;
    if (!params.sharedSourceID.empty()) {
        mPlatform->log(Platform::Debug, "[setupSource]: SharedSourced ID = %s",
                       params.sharedSourceID.c_str());
        const auto shared = mSharedSources.find(params.sharedSourceID);
        if (shared == mSharedSources.end()) {
            mPlatform->log(Platform::Error, "[setupSource]: Invalid sharedSourceID");
            throw InvalidParameterError(ModuleType::Compositor, "sharedSourceID", params.sharedSourceID, File,
                                        function, __LINE__);
        }
        sourceID = shared->second;
        // A source dropped from the registered list since it was shared has no type to set up.
        if (!mSenderSources.count(sourceID))
            throw InvalidParameterError(ModuleType::Compositor, "sourceID", sourceID, File, function,
                                        __LINE__);
        object["sharedSourceID"] = params.sharedSourceID;
    } else if (params.sourceID.empty()) {
        mPlatform->log(Platform::Error, "[setupSource]: sourceID or shareShaed Source must be set");
        throw ParameterNotConfiguredError(ModuleType::Compositor, "sourceID",
                                          "SourceID or shareShaed Source must be set", File, function,
                                          __LINE__);
    } else {
        mPlatform->log(Platform::Debug, "[setupSource]: Sourced ID = %s", params.sourceID.c_str());
        if (!mSenderSources.count(params.sourceID)) {
            mPlatform->log(Platform::Error, "[setupSource]: Invalid SourceID  = %s", params.sourceID.c_str());
            throw InvalidParameterError(ModuleType::Compositor, "sourceID", params.sourceID, File, function,
                                        __LINE__);
        }
        sourceID = params.sourceID;
        object["sourceID"] = params.sourceID;
    }
    const int32_t type = mSenderSources[sourceID].type;
    if (!mReceiverParams.sourceTypes.count(type)) {
        mPlatform->log(Platform::Error, "[setupSource]: Invalid sourceType  = %s",
                       sourceTypeToString(type).c_str());
        throw InvalidParameterError(ModuleType::Compositor, "sourceType", sourceTypeToString(type), File,
                                    function, __LINE__);
    }
    if (type == SOURCE_AUDIO_VIDEO) {
        static const char *const validate = "unifiedprotocol::CompositorModuleClient::validateEncryptionType";
        if (params.encryptionType == ENCRYPTION_INVALID) {
            mPlatform->log(Platform::Error, "[setupSource]: encryption type: encryption is not set");
            throw ParameterNotConfiguredError(ModuleType::Compositor, "encryptionType", File, validate,
                                              __LINE__);
        }
        bool offered = false;
        for (const EncryptionInfo &info : mReceiverParams.encryptionTypes)
            offered = offered || info.type == params.encryptionType;
        if (!offered) {
            mPlatform->log(Platform::Error,
                           "[setupSource]: encryption type: encryptionType not supported by receiver");
            throw InvalidOperationError(ModuleType::Compositor, "encryptionType",
                                        "encryptionType not supported by receiver", File, validate, __LINE__);
        }
        mPlatform->log(Platform::Debug, "[setupSource]: encryption type: Valid encryptionType.");
        object["encryptionType"] = encryptionTypeToString(params.encryptionType);
        if (params.horPadding != 0) {
            object["horPadding"] = unsigned(params.horPadding);
            mPlatform->log(Platform::Debug, "[setupSource]: setUpRequest with horPadding = %d",
                           params.horPadding);
        }
        if (params.verPadding != 0)
            object["verPadding"] = unsigned(params.verPadding);
    }
    if (params.height == 0) {
        mPlatform->log(Platform::Error, "[setupSource]: height required");
        throw InvalidParameterError(ModuleType::Compositor, "height", "0", File, function, __LINE__);
    }
    object["height"] = unsigned(params.height);
    mPlatform->log(Platform::Debug, "[setupSource]: setUpRequest with height = %d", params.height);
    if (params.width == 0) {
        mPlatform->log(Platform::Error, "[setupSource]: width required");
        throw InvalidParameterError(ModuleType::Compositor, "width", "0", File, function, __LINE__);
    }
    object["width"] = unsigned(params.width);
    mPlatform->log(Platform::Debug, "[setupSource]: setUpRequest with width = %d", params.width);
    JsonRpcMessage request;
    request.setType(JSONRPC_REQUEST);
    request.setMethod(SetupSource);
    request.setParams(object);
    send(request, "setupSource", context);
    mPlatform->log(Platform::Debug, "[setupSource]: new setUpSource request with sent");
}

void CompositorModuleClient::setSources(const std::list<SenderSourceParams> &sources)
{
    static const char *const function = "unifiedprotocol::CompositorModuleClient::setSources";
    mPlatform->log(Platform::Debug, "[setSources]: In function");
    for (const auto &shared : mSharedSources) {
        bool kept = false;
        for (const SenderSourceParams &source : sources)
            kept = kept || source.id == shared.second;
        if (!kept)
            throw InvalidOperationError(ModuleType::Compositor, "shared source ID can't be remove from list",
                                        File, function, __LINE__);
    }
    mSenderSources.clear();
    for (const SenderSourceParams &source : sources) {
        if (source.id.empty()) {
            mPlatform->log(Platform::Error, "[setSources]: Invalid Source params");
            mSenderSources.clear();
            throw ParameterNotConfiguredError(ModuleType::Compositor, "id", File, function, __LINE__);
        }
        mSenderSources[source.id] = source;
        mPlatform->log(Platform::Info, "[setSources]: SourceID <<%s>> added", source.id.c_str());
        mPlatform->log(Platform::Debug,
                       "[setSources]: SourceID with params                            id = %s,"
                       "                            name = %s                            type = %d"
                       "                            primary = %d                            interactive = %d"
                       "                            horResolution = %d                            "
                       "verResolution = %d",
                       source.id.c_str(), source.name.c_str(), int(source.type), int(source.primary),
                       int(source.interactive), int(source.horResolution), int(source.verResolution));
    }
    sendSenderNotification();
}

void CompositorModuleClient::sendSenderNotification()
{
    if (!mListener) {
        mSenderSources.clear();
        mPlatform->log(Platform::Warn, "[sendSenderNotification]: event listener not configured");
        throw ListenerNotConfiguredError(ModuleType::Compositor, File,
                                         "unifiedprotocol::CompositorModuleClient::sendSenderNotification",
                                         __LINE__);
    }
    mPlatform->log(Platform::Debug, "[sendSenderNotification]: In function");
    JsonRpcMessage notification;
    notification.setType(JSONRPC_NOTIFICATION);
    notification.setMethod("compositor.senderNotification");
    Json::Value sources(Json::arrayValue);
    for (const auto &entry : mSenderSources) {
        const SenderSourceParams &source = entry.second;
        Json::Value object(Json::objectValue);
        object["id"] = source.id;
        object["name"] = source.name;
        object["primary"] = source.primary;
        object["interactive"] = source.interactive;
        object["type"] = sourceTypeToString(source.type);
        object["horResolution"] = unsigned(source.horResolution);
        object["verResolution"] = unsigned(source.verResolution);
        sources.append(object);
    }
    if (!sources.empty()) {
        Json::Value params(Json::objectValue);
        params["sources"] = sources;
        notification.setParams(params);
    } else {
        mPlatform->log(Platform::Debug, "[sendSenderNotification]: source list is empty");
    }
    try {
        mProtocol->sendResponseMessage(notification);
    } catch (const JsonRpcException &e) {
        mPlatform->log(Platform::Warn, "[sendSenderNotification] %s", e.getFullText().c_str());
        throw JsonError(ModuleType::Compositor, e.getMessage(), File, "sendSenderNotification", __LINE__);
    }
    mPlatform->log(Platform::Debug, "[sendSenderNotification]: senderNotification sent");
}

void CompositorModuleClient::sendErrorMessage(ErrorCodes code, const std::string &text, const JsonRpcID &id)
{
    try {
        mProtocol->sendErrorPacket(int(code), text, id);
    } catch (const JsonRpcException &e) {
        mPlatform->log(Platform::Warn, "[sendErrorMessage] %s", e.getFullText().c_str());
        throw JsonError(ModuleType::Compositor, e.getMessage(), File, "sendErrorMessage", __LINE__);
    }
    mPlatform->log(Platform::Debug, "[sendErrorMessage]: sending Error Message");
}

// Pointers

bool CompositorModuleClient::doesSharedSourceIDExist(const std::string &sharedSourceID)
{
    mPlatform->log(Platform::Debug, "[doesSharedSourceIDExist]: In Function:");
    if (mSharedSources.count(sharedSourceID))
        return true;
    mPlatform->log(Platform::Debug, "[doesSharedSourceIDExist]: shredSourceID not exist");
    return false;
}

void CompositorModuleClient::addPointerToSharedSource(const std::string &sharedSourceID,
                                                      const std::string &pointerID)
{
    if (sharedSourceID.empty() || pointerID.empty())
        return;
    mSharedSourcePointers[sharedSourceID].insert(pointerID);
    mPointerSharedSources[pointerID] = sharedSourceID;
    mPlatform->log(Platform::Debug, "[addPointerToSharedSource]: pointerID = %s added to sharedSourceID = %s",
                   pointerID.c_str(), sharedSourceID.c_str());
}

void CompositorModuleClient::deletePointerOfSharedSource(const std::string &pointerID)
{
    if (pointerID.empty())
        return;
    const auto found = mPointerSharedSources.find(pointerID);
    const std::string sharedSourceID = found != mPointerSharedSources.end() ? found->second : std::string();
    mPlatform->log(Platform::Debug,
                   "[deletePointerOfSharedSource]: pointerID = %s deletion from sharedSourceID = %s",
                   pointerID.c_str(), sharedSourceID.c_str());
    auto pointers = mSharedSourcePointers.find(sharedSourceID);
    if (pointers != mSharedSourcePointers.end() && pointers->second.count(pointerID)) {
        mPlatform->log(Platform::Debug, "[deletePointerOfSharedSource]: pointerID = %s found for deletion",
                       pointerID.c_str());
        pointers->second.erase(pointerID);
    }
    if (pointers == mSharedSourcePointers.end() || pointers->second.empty()) {
        if (pointers != mSharedSourcePointers.end())
            mSharedSourcePointers.erase(pointers);
        mPlatform->log(Platform::Debug,
                       "[deletePointerOfSharedSource]: sharedSourceID = %s have no more pointerID",
                       sharedSourceID.c_str());
    }
    mPointerSharedSources.erase(pointerID);
}

// Receiving

void CompositorModuleClient::handleMessage(const JsonRpcMessage &message, const char *, uint32_t)
{
    mPlatform->log(Platform::Debug, "[handleMessage]: New Message");
    if (message.getType() == JSONRPC_REQUEST)
        handleRequest(message);
    else if (message.getType() == JSONRPC_NOTIFICATION)
        handleNotification(message);
    else
        mPlatform->log(Platform::Debug, "[handleMessage]: Invalid Message type Received");
}

void CompositorModuleClient::handleRequest(const JsonRpcMessage &message)
{
    mPlatform->log(Platform::Debug, "[CompositorModuleClient::handleRequest]: New  Request Message");
    try {
        if (message.getMethod() == "compositor.requestSetupSource")
            handleRequestSetupSourceReq(message);
        else if (message.getMethod() == "compositor.requestSource")
            handleRequestSourceRequest(message);
    } catch (const Json::LogicError &e) {
        mPlatform->log(Platform::Error,
                       "CompositorModuleClient:: handleRequest]: error in request parsing = %s", e.what());
        sendErrorMessage(INVALID_PARAMETER_RECEIVED, errorCodeToString(INVALID_PARAMETER_RECEIVED) + e.what(),
                         message.getId());
    }
}

void CompositorModuleClient::handleRequestSetupSourceReq(const JsonRpcMessage &message)
{
    mPlatform->log(Platform::Debug, "[CompositorModuleClient::handleRequestSetupSourceReq]: In function");
    const Json::Value params = message.getParams();
    if (!isText(params, "sharedSourceID")) {
        mPlatform->log(Platform::Error,
                       "[CompositorModuleClient::handleRequestSetupSourceReq]: Invalid sharedSource ID");
        sendErrorMessage(REQUIRED_PARAMETER_NOT_RECEIVED,
                         errorCodeToString(REQUIRED_PARAMETER_NOT_RECEIVED) +
                             ":sharedSourceId parameter is invalid",
                         message.getId());
        return;
    }
    if (!mListener) {
        mPlatform->log(Platform::Error,
                       "[CompositorModuleClient::handleRequestSetupSourceReq]: _clientEventListener not set");
        sendErrorMessage(MODULE_LISTENER_NOT_CONFIGURED, errorCodeToString(MODULE_LISTENER_NOT_CONFIGURED),
                         message.getId());
        return;
    }
    mPlatform->log(
        Platform::Info,
        "[CompositorModuleClient::handleRequestSetupSourceReq]: RequestSetupSource request received");
    mListener->requestSetupSourceEvent(std::make_shared<IncomingCompositorRequest<RequestSetupSourceParams>>(
        RequestSetupSourceParams{params["sharedSourceID"].asString()}, this, message.getId()));
}

void CompositorModuleClient::handleRequestSourceRequest(const JsonRpcMessage &message)
{
    mPlatform->log(Platform::Debug, "[CompositorModule::handleRequestSourceRequest]: In function");
    const Json::Value params = message.getParams();
    if (!isText(params, "sourceID")) {
        mPlatform->log(Platform::Error, "[CompositorModule::handleRequestSourceRequest]: Invalid Source ID");
        sendErrorMessage(REQUIRED_PARAMETER_NOT_RECEIVED,
                         errorCodeToString(REQUIRED_PARAMETER_NOT_RECEIVED) +
                             ":sourceId parameter is invalid",
                         message.getId());
        return;
    }
    if (!mListener) {
        mPlatform->log(Platform::Error,
                       "[CompositorModule::handleRequestSourceRequest]: _clientEventListener not set");
        sendErrorMessage(MODULE_LISTENER_NOT_CONFIGURED, errorCodeToString(MODULE_LISTENER_NOT_CONFIGURED),
                         message.getId());
        return;
    }
    const std::string sourceID = params["sourceID"].asString();
    mPlatform->log(
        Platform::Info,
        "[CompositorModule::handleRequestSourceRequest]:requestSource request received  sourceId = %s ",
        sourceID.c_str());
    mListener->requestSourceEvent(std::make_shared<IncomingCompositorRequest<RequestSourceParams>>(
        RequestSourceParams{sourceID}, this, message.getId()));
}

void CompositorModuleClient::handleNotification(const JsonRpcMessage &message)
{
    mPlatform->log(Platform::Debug, "[CompositorModuleClient::handleNotification] : New Notification");
    try {
        if (message.getMethod() == "compositor.receiverNotification")
            handleReceiverNotification(message);
        else if (message.getMethod() == "compositor.sourcesUnsharedNotification")
            handleSourcesUnsharedNotification(message);
    } catch (const Json::LogicError &e) {
        mPlatform->log(Platform::Error,
                       "[CompositorModuleClient::handleNotification]: error in notification parsing = %s",
                       e.what());
    }
}

void CompositorModuleClient::handleReceiverNotification(const JsonRpcMessage &message)
{
    mPlatform->log(Platform::Debug, "[handleReceiverNotification]");
    const Json::Value params = message.getParams();
    if (!params.isObject() && !params.isNull())
        throw Json::LogicError("receiverNotification params are no object");
    ReceiverNotificationParams received;
    std::string errorText;
    getBoolParameter(params, "canPlayAudio", received.canPlayAudio, errorText);
    getBoolParameter(params, "canReplaceSource", received.canReplaceSource, errorText);
    getBoolParameter(params, "canRotateSource", received.canRotateSource, errorText);
    unsigned int fps = 0;
    getUintParameter(params, "maximumFPS", fps, errorText);
    received.maximumFPS = int32_t(fps);
    if (params.isMember("mediaPort")) {
        if (params["mediaPort"].isUInt())
            received.mediaPort = uint16_t(params["mediaPort"].asUInt() & 0xFFFF);
        else
            errorText += " :Invalid mediaPort";
    }
    if (!readSet(params, "sourceTypes", received.sourceTypes, stringToSourceType, mPlatform,
                 "[handleReceiverNotification]: sources type should be string type", Platform::Error)) {
        mPlatform->log(Platform::Error, "[handleReceiverNotification]: Invalid sourceTypes");
        errorText += " :Invalid sourceTypes received";
    }
    if (!readSet(params, "layoutOptions", received.layoutOptions, stringToLayoutOption, mPlatform,
                 "[handleReceiverNotification]: layoutoptions should be string type", Platform::Error)) {
        mPlatform->log(Platform::Error, "[handleReceiverNotification]: Invalid layoutoptions");
        errorText += " :Invalid layout received";
    }
    if (!readSet(params, "transitions", received.transitions, stringToTransition, mPlatform,
                 "[handleReceiverNotification]: transitionValue should be string type", Platform::Warn))
        mPlatform->log(Platform::Error, "[handleReceiverNotification]: Invalid transitions");
    if (!params.isMember("encryptionTypes") || params["encryptionTypes"].isNull()) {
        mPlatform->log(Platform::Error, "[handleReceiverNotification]: Invalid encryptions");
    } else if (params["encryptionTypes"].isArray()) {
        for (const Json::Value &element : params["encryptionTypes"]) {
            if (!element.isObject() && !element.isNull())
                throw Json::LogicError("encryption entry is no object");
            EncryptionInfo info;
            std::string entryError;
            std::string type;
            getStringParameter(element, "type", type, entryError);
            if (!type.empty())
                info.type = stringToEncryptionType(type);
            getStringParameter(element, "encryptionKey", info.encryptionKey, entryError);
            getStringParameter(element, "authenticationKey", info.authenticationKey, entryError);
            if (!entryError.empty())
                mPlatform->log(Platform::Warn, "[handleEncryptionInfo]: Error = %s", entryError.c_str());
            received.encryptionTypes.push_back(info);
        }
    }
    if (!errorText.empty()) {
        mPlatform->log(Platform::Error, "[handleReceiverNotification]: invalid parameters receievded %s",
                       errorText.c_str());
        return;
    }
    if (params.isMember("displays") && params["displays"].isArray()) {
        for (const Json::Value &element : params["displays"]) {
            if (!element.isObject() && !element.isNull())
                throw Json::LogicError("display entry is no object");
            DisplayInfo display;
            std::string ignored;
            unsigned int width = 0, height = 0;
            getStringParameter(element, "displayID", display.displayID, ignored);
            getStringParameter(element, "name", display.name, ignored);
            getIntParameter(element, "positionX", display.positionX, ignored);
            getIntParameter(element, "positionY", display.positionY, ignored);
            getUintParameter(element, "width", width, ignored);
            getUintParameter(element, "height", height, ignored);
            display.width = int32_t(width);
            display.height = int32_t(height);
            if (element.isMember("sources") && element["sources"].isArray()) {
                for (const Json::Value &item : element["sources"]) {
                    if (!item.isObject() && !item.isNull())
                        throw Json::LogicError("display source entry is no object");
                    DisplaySourceInfo source;
                    unsigned int sourceWidth = 0, sourceHeight = 0;
                    getStringParameter(item, "sharedSourceID", source.sharedSourceID, ignored);
                    getStringParameter(item, "sourceID", source.sourceID, ignored);
                    getStringParameter(item, "producer", source.producer, ignored);
                    getIntParameter(item, "positionX", source.positionX, ignored);
                    getIntParameter(item, "positionY", source.positionY, ignored);
                    getUintParameter(item, "width", sourceWidth, ignored);
                    getUintParameter(item, "height", sourceHeight, ignored);
                    source.width = int32_t(sourceWidth);
                    source.height = int32_t(sourceHeight);
                    display.sources.push_back(source);
                }
            }
            received.displays.push_back(display);
        }
    }
    if (!mListener)
        return;
    mReceiverParams = received;
    mPlatform->log(Platform::Info,
                   "[handleReceiverNotification]: receiverNotification event sent to application");
    mListener->receiverNotificationEvent(mReceiverParams);
}

void CompositorModuleClient::handleSourcesUnsharedNotification(const JsonRpcMessage &message)
{
    mPlatform->log(Platform::Debug, "[CompositorModule: handleSourcesUnsharedNotification]: In function");
    const Json::Value params = message.getParams();
    if (!params.isObject() || !params["sharedSourcesID"].isArray()) {
        mPlatform->log(Platform::Error,
                       "[CompositorModule: handleSourcesUnsharedNotification]: Invalid params received.");
        return;
    }
    SourcesUnsharedNotificationParams unshared;
    for (const Json::Value &id : params["sharedSourcesID"]) {
        if (id.isString())
            unshared.sharedSourcesID.insert(id.asString());
        else
            mPlatform->log(Platform::Error, "[CompositorModule: handleSourcesUnsharedNotification]: "
                                            "sharedSourceID should be string type");
    }
    if (params["reason"].isString())
        unshared.reason = params["reason"].asString();
    else
        mPlatform->log(
            Platform::Error,
            "[CompositorModule: handleSourcesUnsharedNotification]: reason should be string type.");
    for (const std::string &id : unshared.sharedSourcesID)
        mSharedSources.erase(id);
    if (!mListener) {
        mPlatform->log(Platform::Error,
                       "[CompositorModule: handleSourcesUnsharedNotification]: _eventListener not set");
        return;
    }
    mPlatform->log(Platform::Info, "[CompositorModule: handleSourcesUnsharedNotification]:sources removed "
                                   "notification sent to application");
    mListener->sourcesUnsharedNotificationEvent(unshared);
}

// Replies

void CompositorModuleClient::handleResponse(const std::string &method, const JsonRpcMessage &reply,
                                            int context)
{
    mPlatform->log(Platform::Info, "[CompositorModuleClient::handleResponse]: Reply received for method <%s>",
                   method.c_str());
    try {
        if (method == ShareSource)
            handleShareSourceReply(reply, context);
        else if (method == UnshareSource)
            handleUnshareSourceReply(reply, context);
        else if (method == SetupSource)
            handleSetupSourceReply(reply, context);
        else if (method == ShowResource)
            handleOkReply(reply, context, false);
        else if (method == ReplaceSource)
            handleOkReply(reply, context, true);
    } catch (const Json::LogicError &e) {
        mPlatform->log(Platform::Error,
                       "[CompositorModuleClient::handleResponse]: Error in response parsing = %s", e.what());
    }
}

void CompositorModuleClient::parseErrorReply(const JsonRpcMessage &reply, ReplyStatus &status)
{
    mPlatform->log(Platform::Debug, "[CompositorModule::parseErrorReply]: In function");
    status.status = 1;
    const Json::Value error = reply.getError();
    if (!error.isObject())
        return;
    if (error["code"].isUInt())
        status.errorCode = static_cast<ErrorCodes>(error["code"].asUInt());
    if (error["message"].isString())
        status.errorMessage = error["message"].asString();
}

void CompositorModuleClient::handleShareSourceReply(const JsonRpcMessage &reply, int context)
{
    mPlatform->log(Platform::Debug, "[handleShareSourceReply]: In function");
    ShareSourceReply result;
    if (reply.getType() == JSONRPC_RESPONSE_ERROR) {
        mPlatform->log(Platform::Info, "[handleShareSourceReply]: error reply received");
        parseErrorReply(reply, result);
    } else {
        const Json::Value object = reply.getResult();
        if (!object.isObject() && !object.isNull())
            throw Json::LogicError("shareSource result is no object");
        if (isText(object, "sharedSourceID")) {
            result.sharedSourceID = object["sharedSourceID"].asString();
            const auto pending = mPendingSourceIDs.find(reply.getId());
            mSharedSources[result.sharedSourceID] =
                pending != mPendingSourceIDs.end() ? pending->second : std::string();
        } else {
            mPlatform->log(Platform::Error, "[handleShareSourceReply]: Invalid Shared Source ID");
            result.status = 1;
            result.errorMessage = " :Invalid sharedSourceID received";
        }
    }
    mPlatform->log(Platform::Info, "[handleShareSourceReply]: shareSource reply received id : %s",
                   result.sharedSourceID.c_str());
    mPendingSourceIDs.erase(reply.getId());
    if (!mListener) {
        mPlatform->log(Platform::Error, "[handleShareSourceReply]: _clientEventListener not set");
        return;
    }
    mPlatform->log(Platform::Info, "[handleShareSourceReply]: shareSourceReplyEvent sent to application");
    mListener->shareSourceReplyEvent(result, context);
}

void CompositorModuleClient::handleUnshareSourceReply(const JsonRpcMessage &reply, int context)
{
    mPlatform->log(Platform::Debug, "[handleUnshareSourceReply]: In function");
    ReplyStatus status;
    if (reply.getType() == JSONRPC_RESPONSE_ERROR) {
        mPlatform->log(Platform::Info, "[handleUnshareSourceReply]: error reply received");
        parseErrorReply(reply, status);
    } else {
        const Json::Value result = reply.getResult();
        if (!result.isString())
            mPlatform->log(Platform::Error, "[handleUnshareSourceReply]: Invalid UnshareSource response");
        if (!result.isString() || result.asString() != "OK") {
            status.status = 1;
            status.errorMessage = "NotOK";
        }
    }
    const auto pending = mPendingSharedSourceIDs.find(reply.getId());
    if (status.status == 0 && pending != mPendingSharedSourceIDs.end())
        mSharedSources.erase(pending->second);
    mPendingSharedSourceIDs.erase(reply.getId());
    if (!mListener) {
        mPlatform->log(Platform::Info, "[handleUnshareSourceReply]: _clientEventListener not set");
        return;
    }
    mPlatform->log(Platform::Info, "[handleUnshareSourceReply]: unshareSourceReplyEvent sent to application");
    mListener->unshareSourceReplyEvent(status, context);
}

void CompositorModuleClient::handleSetupSourceReply(const JsonRpcMessage &reply, int context)
{
    mPlatform->log(Platform::Debug, "[handleSetupSourceReply]: In function");
    SetupSourceReply result;
    if (reply.getType() == JSONRPC_RESPONSE_ERROR) {
        mPlatform->log(Platform::Info, "[handleSetupSourceReply]: error reply received");
        parseErrorReply(reply, result);
    } else {
        const Json::Value object = reply.getResult();
        if (!object.isObject() && !object.isNull())
            throw Json::LogicError("setupSource result is no object");
        std::string errorText;
        const auto required = [&](const char *key, int32_t &out, const char *line, const char *text) {
            if (object.isObject() && object[key].isUInt()) {
                out = int32_t(object[key].asUInt());
            } else {
                mPlatform->log(Platform::Error, "%s", line);
                errorText += text;
            }
        };
        required("height", result.height, "[handleSetupSourceReply]: Invalid height ID",
                 " :Invalid height ID");
        required("width", result.width, "[handleSetupSourceReply]: Invalid width ID", " :Invalid width ID");
        if (object.isObject()) {
            unsigned int padding = 0;
            std::string ignored;
            getUintParameter(object, "horPadding", padding, ignored);
            result.horPadding = int32_t(padding);
            padding = 0;
            getUintParameter(object, "verPadding", padding, ignored);
            result.verPadding = int32_t(padding);
        }
        if (!errorText.empty()) {
            mPlatform->log(Platform::Warn, "[handleSetupSourceReply]: Invalid parametrs received = %s",
                           errorText.c_str());
            result.status = 1;
            result.errorMessage = errorText;
        }
        mPlatform->log(Platform::Debug,
                       "[handleSetupSourceReply]: parameters received: horPadding= %d, verPadding = %d",
                       result.horPadding, result.verPadding);
    }
    if (!mListener) {
        mPlatform->log(Platform::Error, "[handleSetupSourceReply]: _clientEventListener not set");
        return;
    }
    mPlatform->log(Platform::Info,
                   "[handleSetupSourceReply]: setupSource reply received height = %d\t width : %d",
                   result.height, result.width);
    mListener->setupSourceReplyEvent(result, context);
}

void CompositorModuleClient::handleOkReply(const JsonRpcMessage &reply, int context, bool replace)
{
    // The two replies are read alike and logged under their own names.
    struct Texts
    {
        const char *inFunction, *errorReply, *invalid, *noListener, *sent;
    };
    static const Texts showTexts = {"[handleShowResourceReply]: In function",
                                    "[handleShowResourceReply]: error reply received",
                                    "[handleShowResourceReply]: Invalid showResource response",
                                    "[handleShowResourceReply]: _clientEventListener not set",
                                    "[handleShowResourceReply]: showResourceReply event sent to application"};
    static const Texts replaceTexts = {
        "[CompositorModule::handleReplaceSourceReply]: In function",
        "[CompositorModule::handleReplaceSourceReply]: error reply received",
        "[CompositorModule::handleReplaceSourceReply]: Invalid replaceSource response",
        "[CompositorModule::handleReplaceSourceReply]: _clientEventListener not set",
        "[CompositorModule::handleReplaceSourceReply]: replaceSourceReplyEvent sent to application."};
    const Texts &texts = replace ? replaceTexts : showTexts;
    mPlatform->log(Platform::Debug, "%s", texts.inFunction);
    ReplyStatus status;
    if (reply.getType() == JSONRPC_RESPONSE_ERROR) {
        mPlatform->log(Platform::Info, "%s", texts.errorReply);
        parseErrorReply(reply, status);
    } else {
        const Json::Value result = reply.getResult();
        if (!result.isString())
            mPlatform->log(Platform::Error, "%s", texts.invalid);
        if (!result.isString() || result.asString() != "OK") {
            status.status = 1;
            status.errorMessage = "NotOK";
        }
    }
    if (replace) {
        const auto shared = mPendingSharedSourceIDs.find(reply.getId());
        const auto source = mPendingSourceIDs.find(reply.getId());
        if (status.status == 1 && shared != mPendingSharedSourceIDs.end())
            mSharedSources[shared->second] =
                source != mPendingSourceIDs.end() ? source->second : std::string();
        mPendingSharedSourceIDs.erase(reply.getId());
        mPendingSourceIDs.erase(reply.getId());
    }
    if (!mListener) {
        mPlatform->log(Platform::Error, "%s", texts.noListener);
        return;
    }
    mPlatform->log(Platform::Info, "%s", texts.sent);
    if (replace)
        mListener->replaceSourceReplyEvent(status, context);
    else
        mListener->showResourceReplyEvent(status, context);
}

} // namespace unifiedprotocol
