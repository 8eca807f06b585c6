#include "ResourceModuleServer.h"

#include "ModuleDestruction.h"

#include "Exception.h"
#include "JsonRpcMessage.h"
#include "JsonRpcParameters.h"
#include "Platform.h"
#include "Protocol.h"

#include <cstring>
#include <exception>
#include <new>

namespace unifiedprotocol {

namespace {

const char *const File = "resourcemoduleserver";

} // namespace

void ResourceModuleServer::RemoveResourceRequest::sendReply()
{
    if (mId.isNull())
        throw InvalidOperationError(ModuleType::Resource, "Reply/error already sent for this request", File,
                                    "unifiedprotocol::ResourceModuleServer::RemoveResourceRequest::sendReply",
                                    __LINE__);
    const JsonRpcID id = mId;
    mId = JsonRpcID();
    mModule->removeResourceReply(mResourceID, id);
}

void ResourceModuleServer::RemoveAllResourcesRequest::sendReply()
{
    if (mId.isNull())
        throw InvalidOperationError(
            ModuleType::Resource, "Reply/error already sent for this request", File,
            "unifiedprotocol::ResourceModuleServer::RemoveAllResourcesRequest::sendReply", __LINE__);
    const JsonRpcID id = mId;
    mId = JsonRpcID();
    mModule->forgetAddedResources();
    mModule->sendOk(id);
}

ResourceModuleServer::ResourceModuleServer(Platform *platform, Protocol *protocol)
    : Module(platform, protocol)
{
}

ResourceModuleServer::~ResourceModuleServer()
{
    notifyModuleDestroyed(mPlatform, mListener,
                          {"~ResourceModuleServer:: EventListener not configured",
                           "Error received in ResourceModuleServer deletion: %s",
                           "Error received in ResourceModuleServer deletion"});
}

void ResourceModuleServer::sendOkPacket(const JsonRpcID &id)
{
    JsonRpcMessage reply;
    reply.setType(JSONRPC_RESPONSE_RESULT);
    reply.setId(id);
    reply.setResult(Json::Value("OK"));
    mProtocol->sendResponseMessage(reply);
}

void ResourceModuleServer::sendOk(const JsonRpcID &id)
{
    try {
        sendOkPacket(id);
    } catch (const JsonRpcException &e) {
        mPlatform->log(Platform::Warn, "[ResourceModuleServer: sendReplyFailure ] %s",
                       e.getFullText().c_str());
        throw JsonError(ModuleType::Resource, e.getMessage(), File,
                        "unifiedprotocol::ResourceModuleServer::sendOk", __LINE__);
    }
}

void ResourceModuleServer::removeResourceReply(const std::string &resourceID, const JsonRpcID &id)
{
    mPlatform->log(Platform::Debug, "[ResourceModuleServer: removeResourceReply]: In Function");
    try {
        sendOkPacket(id);
    } catch (const JsonRpcException &e) {
        mPlatform->log(Platform::Warn, "[ResourceModuleServer: removeResourceReply] %s",
                       e.getFullText().c_str());
        throw JsonError(ModuleType::Resource, e.getMessage(), File,
                        "unifiedprotocol::ResourceModuleServer::removeResourceReply", __LINE__);
    }
    mPlatform->log(Platform::Debug,
                   "[ResourceModuleServer: removeResourceReply]: reply sent for resource ID = %s",
                   resourceID.c_str());
}

void ResourceModuleServer::sendAddResourceAck(const JsonRpcID &id)
{
    sendOk(id);
}

void ResourceModuleServer::sendErrorMessage(ErrorCodes code, const std::string &text, const JsonRpcID &id)
{
    try {
        mProtocol->sendErrorPacket(int(code), text, id);
    } catch (const JsonRpcException &e) {
        mPlatform->log(Platform::Warn, "[ResourceModule: sendErrorMessage] %s", e.getFullText().c_str());
        throw JsonError(ModuleType::Resource, e.getMessage(), File,
                        "unifiedprotocol::ResourceModuleServer::sendErrorMessage", __LINE__);
    }
}

void ResourceModuleServer::sendResourcesNotification()
{
    Json::Value params(Json::objectValue);
    params["maxSizeTotal"] = mResourcesParams.maxSizeTotal;
    params["maxSizeSegment"] = mResourcesParams.maxSizeSegment;
    Json::Value types(Json::arrayValue);
    for (int type : mResourcesParams.supportedMimeTypes)
        types.append(mimeTypeToString(type));
    params["supportedMimeTypes"] = types;
    JsonRpcMessage notification;
    notification.setType(JSONRPC_NOTIFICATION);
    notification.setMethod("resource.resourcesNotification");
    notification.setParams(params);
    mProtocol->sendResponseMessage(notification);
}

void ResourceModuleServer::resourceRemovedNotification(const ResourceRemovedParams &params)
{
    static const char *const function = "unifiedprotocol::ResourceModuleServer::resourceRemovedNotification";
    if (!mListener)
        throw ListenerNotConfiguredError(ModuleType::Resource, File, function, __LINE__);
    mPlatform->log(Platform::Debug, "[ResourceModuleServer::resourceRemovedNotification]: In function");
    if (params.resourcesID.empty()) {
        mPlatform->log(Platform::Error,
                       "[ResourceModuleServer: resourceRemovedNotification]: resourceID must be set");
        throw ParameterNotConfiguredError(ModuleType::Resource, "resourceID", File, function, __LINE__);
    }
    for (const std::string &id : params.resourcesID) {
        if (!mAddedResources.count(id) && !mResourcesInProgress.count(id))
            throw InvalidParameterError(ModuleType::Resource, "resourceID", id, File, function, __LINE__);
    }
    Json::Value ids(Json::arrayValue);
    for (const std::string &id : params.resourcesID) {
        mResourcesInProgress.erase(id);
        mAddedResources.erase(id);
        ids.append(id);
        mPlatform->log(Platform::Debug, "[ResourceModuleServer: resourceRemovedNotification]");
    }
    Json::Value object(Json::objectValue);
    object["resourcesID"] = ids;
    if (!params.reason.empty()) {
        object["reason"] = params.reason;
        mPlatform->log(Platform::Debug, "[ResourceModuleServer: resourceRemovedNotification]  reason = %s",
                       params.reason.c_str());
    }
    JsonRpcMessage notification;
    notification.setType(JSONRPC_NOTIFICATION);
    notification.setMethod("resource.resourceRemovedNotification");
    notification.setParams(object);
    try {
        mProtocol->sendResponseMessage(notification);
    } catch (const JsonRpcException &e) {
        mPlatform->log(Platform::Warn, "[ResourceModuleServer::resourceRemovedNotification] %s",
                       e.getFullText().c_str());
        throw JsonError(ModuleType::Resource, e.getMessage(), File, function, __LINE__);
    }
    mPlatform->log(Platform::Info,
                   "[ResourceModuleServer::resourceRemovedNotification]: Resource Removed Notification sent");
}

void ResourceModuleServer::handleResponse(const std::string &, const JsonRpcMessage &, int)
{
    mPlatform->log(
        Platform::Debug,
        "[ResourceModule: handleResponse]:  Response received :Response is not valid for this module");
}

void ResourceModuleServer::handleMessage(const JsonRpcMessage &message, const char *binary,
                                         uint32_t binaryLength)
{
    mPlatform->log(Platform::Debug, "[ResourceModule: handleMessage]: New Message");
    if (message.getType() != JSONRPC_REQUEST) {
        mPlatform->log(Platform::Debug, "[ResourceModule: handleMessage]: Invalid MessageType Received");
        return;
    }
    mPlatform->log(Platform::Debug, "[ResourceModuleServer: handleRequest]: New  Request Message");
    try {
        const std::string method = message.getMethod();
        if (method == "resource.removeResource") {
            handleRemoveResourceRequest(message);
        } else if (method == "resource.removeAllResources") {
            handleRemoveAllResourcesRequest(message);
        } else if (method == "resource.addResource") {
            handleAddResourceRequest(message, binary, binaryLength);
        }
    } catch (const Json::LogicError &e) {
        mPlatform->log(Platform::Error,
                       "[ResourceModuleServer: handleRequest]: error in request parsing = %s", e.what());
        sendErrorMessage(INVALID_PARAMETER_RECEIVED, errorCodeToString(INVALID_PARAMETER_RECEIVED) + e.what(),
                         message.getId());
    }
}

void ResourceModuleServer::handleAddResourceRequest(const JsonRpcMessage &message, const char *binary,
                                                    uint32_t length)
{
    const Json::Value params = message.getParams();
    std::string resourceID;
    if (params.isObject() && params["resourceID"].isString())
        resourceID = params["resourceID"].asString();
    auto upload = mResourcesInProgress.find(resourceID);
    if (upload == mResourcesInProgress.end())
        handleNewResource(message, binary, length);
    else
        handleContinuingResource(upload->second, message, binary, length);
}

void ResourceModuleServer::handleNewResource(const JsonRpcMessage &message, const char *binary,
                                             uint32_t length)
{
    const Json::Value params = message.getParams();
    Upload upload;
    Resource &resource = upload.resource;
    std::string errorText;
    getStringParameter(params, "resourceID", resource.resourceID, errorText);
    getStringParameter(params, "description", resource.description, errorText);
    getStringParameter(params, "mimeType", resource.mimeType, errorText);
    unsigned int total = 0, count = 0, segment = 0;
    getUintParameter(params, "totalSize", total, errorText);
    getUintParameter(params, "nrOfSegments", count, errorText);
    getUintParameter(params, "segment", segment, errorText);
    resource.totalSize = total;
    resource.nrOfSegments = count;
    resource.segment = segment;
    if (!errorText.empty()) {
        mPlatform->log(
            Platform::Warn,
            "[ResourceModuleServer: createResourceFromJson] invalid parameter receivd in handle request : %s",
            errorText.c_str());
        sendErrorMessage(INVALID_PARAMETER_RECEIVED,
                         errorCodeToString(INVALID_PARAMETER_RECEIVED) +
                             ": Invalid parameter receieved in hanle request" + errorText,
                         message.getId());
        return;
    }
    if (segment > 1) {
        sendErrorMessage(RESOURCE_ADDITION_FAILED, "Resource Addition Failed", message.getId());
        return;
    }
    // A peer must not make this end allocate beyond what it announced, nor write past the buffer.
    if (mResourcesParams.maxSizeTotal != 0 && total > mResourcesParams.maxSizeTotal) {
        sendErrorMessage(RESOURCE_ADDITION_FAILED, "Resource Addition Failed", message.getId());
        return;
    }
    if (length > total) {
        sendErrorMessage(INVALID_PARAMETER_RECEIVED,
                         errorCodeToString(INVALID_PARAMETER_RECEIVED) + ": segment longer than the resource",
                         message.getId());
        return;
    }
    if (!mListener)
        throw ListenerNotConfiguredError(ModuleType::Resource, File,
                                         "unifiedprotocol::ResourceModuleServer::handleAddResourceRequest",
                                         __LINE__);
    bool accept = true;
    bool deliverSegments = false;
    ErrorCodes code = RESOURCE_ADDITION_FAILED;
    std::string text;
    mListener->addResourceRequestEvent(&resource, total, &accept, &deliverSegments, &code, &text);
    resource.remaining = total;
    if (!accept) {
        sendErrorMessage(code, text, message.getId());
        return;
    }
    if (!deliverSegments) {
        upload.buffer.reset(new (std::nothrow) char[total ? total : 1]);
        if (!upload.buffer) {
            sendErrorMessage(RESOURCE_ADDITION_FAILED, "Resource Addition Failed", message.getId());
            return;
        }
        resource.dataInMemory = true;
        resource.data = upload.buffer.get();
        if (length)
            std::memcpy(upload.buffer.get(), binary, length);
    } else if (mListener) {
        mListener->segmentReceivedEvent(&resource, total, count, segment, binary, length, 0);
    }
    resource.remaining -= length;
    const std::string id = resource.resourceID;
    if (resource.remaining == 0) {
        finishSegment(upload, message.getId());
        return;
    }
    sendAddResourceAck(message.getId());
    mResourcesInProgress[id] = std::move(upload);
}

void ResourceModuleServer::handleContinuingResource(Upload &upload, const JsonRpcMessage &message,
                                                    const char *binary, uint32_t length)
{
    Resource &resource = upload.resource;
    const std::string id = resource.resourceID;
    const Json::Value params = message.getParams();
    std::string errorText;
    unsigned int count = resource.nrOfSegments, segment = resource.segment;
    getUintParameter(params, "nrOfSegments", count, errorText);
    getUintParameter(params, "segment", segment, errorText);
    resource.nrOfSegments = count;
    resource.segment = segment;
    if (errorText.empty() && length > resource.remaining)
        errorText = ": segment longer than the bytes still expected";
    if (!errorText.empty()) {
        sendErrorMessage(INVALID_PARAMETER_RECEIVED,
                         errorCodeToString(INVALID_PARAMETER_RECEIVED) +
                             ": Invalid parameter receieved in hanle request" + errorText,
                         message.getId());
        mResourcesInProgress.erase(id);
        return;
    }
    const uint32_t offset = resource.totalSize - resource.remaining;
    if (resource.dataInMemory) {
        if (length)
            std::memcpy(upload.buffer.get() + offset, binary, length);
    } else if (mListener) {
        mListener->segmentReceivedEvent(&resource, resource.totalSize, count, segment, binary, length,
                                        offset);
    }
    resource.remaining -= length;
    if (resource.remaining == 0) {
        Upload done = std::move(upload);
        mResourcesInProgress.erase(id);
        finishSegment(done, message.getId());
        return;
    }
    sendAddResourceAck(message.getId());
}

void ResourceModuleServer::finishSegment(Upload &upload, const JsonRpcID &id)
{
    if (upload.resource.dataInMemory && mListener)
        mListener->resourceReceivedEvent(&upload.resource, upload.buffer.get(), upload.resource.totalSize);
    sendAddResourceAck(id);
    mAddedResources.insert(upload.resource.resourceID);
}

void ResourceModuleServer::handleRemoveAllResourcesRequest(const JsonRpcMessage &message)
{
    mPlatform->log(Platform::Debug, "[ResourceModuleServer: handleRemoveAllResourcesRequest]: In function");
    if (!mListener) {
        mPlatform->log(Platform::Error,
                       "[ResourceModuleServer: handleRemoveAllResourcesRequest]: _eventListener not set");
        sendErrorMessage(MODULE_LISTENER_NOT_CONFIGURED, errorCodeToString(MODULE_LISTENER_NOT_CONFIGURED),
                         message.getId());
        return;
    }
    mPlatform->log(Platform::Debug, "[ResourceModuleServer: handleRemoveAllResourcesRequest]: Remove all "
                                    "resources request sent to Apllication");
    mListener->removeAllResourcesRequestEvent(
        std::make_shared<RemoveAllResourcesRequest>(this, message.getId()));
}

void ResourceModuleServer::handleRemoveResourceRequest(const JsonRpcMessage &message)
{
    if (!mListener)
        throw ListenerNotConfiguredError(ModuleType::Resource, File,
                                         "unifiedprotocol::ResourceModuleServer::handleRemoveResourceRequest",
                                         __LINE__);
    mPlatform->log(Platform::Debug, "[ResourceModuleServer: handleRemoveResourceRequest]: In function");
    const Json::Value params = message.getParams();
    if (!params.isObject() || !params["resourceID"].isString()) {
        mPlatform->log(Platform::Error,
                       "[ResourceModuleServer: handleRemoveResourceRequest]: Invalid resourceID");
        sendErrorMessage(INVALID_PARAMETER_RECEIVED,
                         errorCodeToString(INVALID_PARAMETER_RECEIVED) + "invalid parameter resourceID",
                         message.getId());
        return;
    }
    const std::string id = params["resourceID"].asString();
    mPlatform->log(Platform::Debug,
                   "[ResourceModuleServer: handleRemoveResourceRequest]: resourceID received = %s",
                   id.c_str());
    auto request = std::make_shared<RemoveResourceRequest>(id, this, message.getId());
    if (mResourcesInProgress.count(id)) {
        request->sendReply();
        ResourceRemovedParams removed;
        removed.resourcesID.insert(id);
        removed.reason = "resourceAdditionFailed";
        mListener->resourceAdditionAbortedEvent(removed);
        resourceRemovedNotification(removed);
        return;
    }
    mPlatform->log(Platform::Debug, "[ResourceModuleServer: handleRemoveResourceRequest]: Remove Resource "
                                    "request sent to Apllication");
    mListener->removeResourceRequestEvent(request);
}

} // namespace unifiedprotocol
