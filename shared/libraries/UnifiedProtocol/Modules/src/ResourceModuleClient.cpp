#include "ResourceModuleClient.h"

#include "ModuleDestruction.h"

#include "Exception.h"
#include "JsonRpcMessage.h"
#include "Platform.h"
#include "Protocol.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

namespace unifiedprotocol {

namespace {

const char *const File = "resourcemoduleclient";
const char *const MimeNames[] = {"any", "image/jpg", "image/png"};

} // namespace

MimeType stringToMimeType(const std::string &name)
{
    for (int type = MIME_ANY; type <= MIME_IMAGE_PNG; ++type) {
        if (name == MimeNames[type])
            return static_cast<MimeType>(type);
    }
    return MIME_ANY;
}

std::string mimeTypeToString(int type)
{
    return type >= MIME_ANY && type <= MIME_IMAGE_PNG ? MimeNames[type] : std::string();
}

ResourceModuleClient::ResourceModuleClient(Platform *platform, Protocol *protocol)
    : Module(platform, protocol)
{
}

ResourceModuleClient::~ResourceModuleClient()
{
    if (mBandwidthTimerId > 0)
        mPlatform->unregisterTimer(mBandwidthTimerId);
    notifyModuleDestroyed(mPlatform, mListener,
                          {"~ResourceModuleClient:: EventListener not configured",
                           "Error received in ResourceModuleClient deletion: %s",
                           "Error received in ResourceModuleCient deletion"});
}

uint32_t ResourceModuleClient::segmentSize() const
{
    return std::min(mSenderMaxSegmentSize, mResourcesParams.maxSizeSegment);
}

void ResourceModuleClient::setSenderMaxSegmentSize(uint32_t size)
{
    static const char *const function = "unifiedprotocol::ResourceModuleClient::setSenderMaxSegmentSize";
    if (size > mMaxBandwidthPerSecond || size > MaxSegmentSize) {
        mPlatform->log(Platform::Error,
                       "[ResourceModuleClient::setSenderMaxSegmentSize]:maxSegmentSize supported is %u Bytes",
                       MaxSegmentSize);
        throw InvalidParameterError(ModuleType::Resource, "maxSegmentSize",
                                    size > mMaxBandwidthPerSecond
                                        ? "maxSegmentSize is greater than max bandwidth per second"
                                        : std::to_string(size),
                                    File, function, __LINE__);
    }
    mSenderMaxSegmentSize = size;
    if (size != 0)
        return;
    std::vector<std::string> uploads;
    for (const auto &entry : mAddResourceQueue)
        uploads.push_back(entry.second.resourceID);
    for (const Resource &resource : mPendingResources)
        uploads.push_back(resource.resourceID);
    for (const std::string &id : uploads)
        removeResource(id, 0);
}

void ResourceModuleClient::addResource(const std::string &resourceID, const std::string &description,
                                       const std::string &mimeType, uint32_t totalSize, const char *data,
                                       int context)
{
    static const char *const function = "unifiedprotocol::ResourceModuleClient::addResource";
    if (!mListener)
        throw ListenerNotConfiguredError(ModuleType::Resource, File, function, __LINE__);
    if (resourceID.empty())
        throw ParameterNotConfiguredError(ModuleType::Resource, "resourceID", File, function, __LINE__);
    // With no segment size the engine would send empty segments without end.
    if (segmentSize() == 0)
        throw InvalidOperationError(ModuleType::Resource, "resource.addResource", "no segment size agreed",
                                    File, function, __LINE__);
    Resource resource;
    resource.resourceID = resourceID;
    resource.description = description;
    resource.mimeType = mimeType;
    resource.data = data;
    resource.dataInMemory = data != nullptr;
    resource.totalSize = totalSize;
    resource.remaining = totalSize;
    resource.context = context;
    if (mBandwidthTimerId == 0) {
        const int id = mProtocol->registerTimer(1000, static_cast<Module *>(this), false);
        if (id < 1)
            throw Exception("Timer not registered", File, function, __LINE__);
        mBandwidthTimerId = id;
    }
    sendNextSegment(resource);
}

bool ResourceModuleClient::isBandwidthAvailable(const Resource &resource)
{
    const uint32_t available =
        mMaxBandwidthPerSecond > mBytesSentInWindow ? mMaxBandwidthPerSecond - mBytesSentInWindow : 0;
    if (available < segmentSize() && available < resource.remaining) {
        mPlatform->log(Platform::Debug, "[ResourceModuleClient::isBandwidthAvaialble]: %d", int(available));
        return false;
    }
    return true;
}

void ResourceModuleClient::sendNextSegment(Resource resource)
{
    if (!isBandwidthAvailable(resource)) {
        mPendingResources.push_back(resource);
        mPlatform->log(Platform::Info,
                       "[ResourceModuleClient: sendNextSegment] resource added in pending queue");
        return;
    }
    const uint32_t size = segmentSize();
    // An empty resource goes out as one segment without bytes: a full segment would be read from
    // behind its buffer, and the remaining count would wrap.
    uint32_t length = std::min(size, resource.remaining);
    const uint32_t offset = resource.totalSize - resource.remaining;
    std::vector<char> buffer(length);
    if (length != 0 && resource.dataInMemory) {
        std::memcpy(buffer.data(), resource.data + offset, length);
    } else if (length != 0) {
        uint32_t written = 0;
        if (mListener)
            mListener->segmentDataRequestEvent(resource.resourceID, buffer.data(), length, offset, &written);
        length = std::min(length, written);
    }
    const uint32_t rest = resource.remaining - length;
    resource.nrOfSegments = resource.segment + 1 + (size == 0 ? 0 : (rest + size - 1) / size);

    JsonRpcMessage request;
    request.setType(JSONRPC_REQUEST);
    request.setMethod("resource.addResource");
    Json::Value params(Json::objectValue);
    params["resourceID"] = resource.resourceID;
    params["description"] = resource.description;
    params["mimeType"] = resource.mimeType;
    params["totalSize"] = resource.totalSize;
    params["nrOfSegments"] = resource.nrOfSegments;
    params["segment"] = resource.segment + 1;
    request.setParams(params);
    JsonRpcID id;
    try {
        id =
            mProtocol->sendRequest(request, this, resource.context, length ? buffer.data() : nullptr, length);
    } catch (const JsonRpcException &e) {
        mPlatform->log(Platform::Warn, "[ResourceModuleClient: addresource] %s", e.getFullText().c_str());
        throw;
    }
    resource.remaining = rest;
    resource.segment += 1;
    mResourcesInFlight.insert(resource.resourceID);
    mAddResourceQueue[id] = resource;
    mBytesSentInWindow += length;
}

void ResourceModuleClient::timerEvent(int timerId)
{
    if (timerId != mBandwidthTimerId)
        return;
    mPlatform->log(Platform::Debug, "[ResourceModuleClient: timerEvent] timerId = %d", timerId);
    mBytesSentInWindow = 0;
    for (auto it = mPendingResources.begin(); it != mPendingResources.end();) {
        if (!isBandwidthAvailable(*it)) {
            ++it;
            continue;
        }
        const Resource resource = *it;
        it = mPendingResources.erase(it);
        sendNextSegment(resource);
    }
}

void ResourceModuleClient::checkTimer(const char *line)
{
    if (mBandwidthTimerId > 0 && mAddResourceQueue.empty() && mPendingResources.empty()) {
        mPlatform->unregisterTimer(mBandwidthTimerId);
        mBandwidthTimerId = 0;
        mPlatform->log(Platform::Info, "%s", line);
    }
}

void ResourceModuleClient::removeResource(const std::string &resourceID, int context)
{
    static const char *const function = "unifiedprotocol::ResourceModuleClient::removeResource";
    if (!mListener)
        throw ListenerNotConfiguredError(ModuleType::Resource, File, function, __LINE__);
    mPlatform->log(Platform::Debug, "[ResourceModuleClient: removeResource]: In function");
    if (resourceID.empty()) {
        mPlatform->log(Platform::Error, "[ResourceModuleClient: removeResource]: resourceID must be set");
        throw ParameterNotConfiguredError(ModuleType::Resource, "resourceID", File, function, __LINE__);
    }
    const bool pending = std::any_of(mPendingResources.begin(), mPendingResources.end(),
                                     [&resourceID](const Resource &r) { return r.resourceID == resourceID; });
    if (!mAddedResources.count(resourceID) && !mResourcesInFlight.count(resourceID) && !pending) {
        mPlatform->log(Platform::Debug, "[ResourceModuleClient: removeResource] resourceID = %s not added",
                       resourceID.c_str());
        throw InvalidParameterError(ModuleType::Resource, "resourceID", resourceID, File, function, __LINE__);
    }
    mPlatform->log(Platform::Debug, "[ResourceModuleClient: removeResource]  resourceID = %s",
                   resourceID.c_str());
    JsonRpcMessage request;
    request.setType(JSONRPC_REQUEST);
    request.setMethod("resource.removeResource");
    Json::Value params(Json::objectValue);
    params["resourceID"] = resourceID;
    request.setParams(params);
    try {
        mRemoveResourceQueue[mProtocol->sendRequest(request, this, context)] = resourceID;
        mPlatform->log(
            Platform::Debug,
            "[ResourceModuleClient: removeResource] remove resource request send with resourceID = %s",
            resourceID.c_str());
    } catch (const JsonRpcException &e) {
        mPlatform->log(Platform::Warn, "[ResourceModuleClient: removeResource] %s", e.getFullText().c_str());
        throw JsonError(ModuleType::Resource, e.getMessage(), File, function, __LINE__);
    }
}

void ResourceModuleClient::removeAllResources(int context)
{
    static const char *const function = "unifiedprotocol::ResourceModuleClient::removeAllResources";
    if (!mListener)
        throw ListenerNotConfiguredError(ModuleType::Resource, File, function, __LINE__);
    JsonRpcMessage request;
    request.setType(JSONRPC_REQUEST);
    request.setMethod("resource.removeAllResources");
    try {
        mProtocol->sendRequest(request, this, context);
    } catch (const JsonRpcException &e) {
        throw JsonError(ModuleType::Resource, e.getMessage(), File, function, __LINE__);
    }
}

// Replies

void ResourceModuleClient::parseErrorReply(const JsonRpcMessage &reply, ReplyStatus &status)
{
    mPlatform->log(Platform::Debug, "[ResourceModuleClient: parseErrorReply]: In function");
    status.status = 1;
    const Json::Value error = reply.getError();
    if (!error.isObject())
        return;
    if (error["code"].isUInt()) {
        status.errorCode = static_cast<ErrorCodes>(error["code"].asUInt());
        mPlatform->log(Platform::Debug, "[ResourceModuleClient: parseErrorReply]: code = %d",
                       int(status.errorCode));
    }
    if (error["message"].isString()) {
        status.errorMessage = error["message"].asString();
        mPlatform->log(Platform::Debug, "[ResourceModuleClient: parseErrorReply]: Error message = %s",
                       status.errorMessage.c_str());
    }
}

void ResourceModuleClient::handleResponse(const std::string &method, const JsonRpcMessage &reply, int context)
{
    mPlatform->log(Platform::Debug, "[ResourceModuleClient: handleResponse]:  Response received");
    try {
        if (method == "resource.addResource") {
            mPlatform->log(Platform::Debug,
                           "[ResourceModuleClient: handleResponse]: addResource response received");
            handleAddResourceReply(reply, context);
        } else if (method == "resource.removeResource") {
            mPlatform->log(Platform::Debug,
                           "[ResourceModuleClient: handleResponse]: removeResource response received");
            handleRemoveResourceReply(reply, context);
        } else if (method == "resource.removeAllResources") {
            mPlatform->log(Platform::Debug,
                           "[ResourceModuleClient: handleResponse]: removeAllResource response received");
            handleRemoveAllResourcesReply(reply, context);
        }
    } catch (const Json::LogicError &e) {
        mPlatform->log(Platform::Error,
                       "[ResourceModuleClient: handleResponse]: error in response parsing = %s", e.what());
    }
}

void ResourceModuleClient::handleAddResourceReply(const JsonRpcMessage &reply, int context)
{
    static const char *const stopped =
        "[ResourceModuleClient: handleAddResourceReply] bandwidth control timer has been stopped";
    const auto entry = mAddResourceQueue.find(reply.getId());
    if (entry == mAddResourceQueue.end()) {
        mPlatform->log(
            Platform::Debug,
            "[ResourceModuleClient::handleAddResourceReply] Resource is not present in _addResourceQueue");
        checkTimer(stopped);
        return;
    }
    const Resource resource = entry->second;
    mResourcesInFlight.erase(resource.resourceID);
    mAddResourceQueue.erase(entry);
    AddResourceReply result;
    if (reply.getType() == JSONRPC_RESPONSE_ERROR) {
        parseErrorReply(reply, result.status);
        if (mListener)
            mListener->addResourceReplyEvent(result, context);
    } else if (resource.remaining != 0) {
        sendNextSegment(resource);
        return;
    } else {
        mAddedResources.insert(resource.resourceID);
        result.resourceID = resource.resourceID;
        if (mListener)
            mListener->addResourceReplyEvent(result, resource.context);
    }
    checkTimer(stopped);
}

void ResourceModuleClient::handleRemoveResourceReply(const JsonRpcMessage &reply, int context)
{
    if (!mListener)
        throw ListenerNotConfiguredError(ModuleType::Resource, File,
                                         "unifiedprotocol::ResourceModuleClient::handleRemoveResourceReply",
                                         __LINE__);
    mPlatform->log(Platform::Debug, "[ResourceModuleClient: handleRemoveResourceReply]: In function");
    ReplyStatus status;
    if (reply.getType() == JSONRPC_RESPONSE_ERROR) {
        mPlatform->log(Platform::Info,
                       "[ResourceModuleClient: handleRemoveResourceReply]: error reply received");
        parseErrorReply(reply, status);
    } else {
        const Json::Value result = reply.getResult();
        if (result.isString())
            mPlatform->log(Platform::Debug,
                           "[ResourceModuleClient: handleRemoveResourceReply]: Reply received = %s",
                           result.asCString());
        else
            mPlatform->log(
                Platform::Error,
                "[ResourceModuleClient: handleRemoveResourceReply]: Invalid removeResource response");
        if (!result.isString() || result.asString() != "OK") {
            mPlatform->log(
                Platform::Error,
                "[ResourceModuleClient: handleRemoveResourceReply]: Invalid removeResource response : NotOK");
            status.status = 1;
            status.errorMessage = "NotOk";
        }
    }
    if (mResourcesInFlight.empty()) {
        mPlatform->log(Platform::Info,
                       "[ResourceModuleClient: handleRemoveResourceReply]: removeResource Reply Received");
        mListener->removeResourceReplyEvent(status, context);
    }
    mRemoveResourceQueue.erase(reply.getId());
}

void ResourceModuleClient::handleRemoveAllResourcesReply(const JsonRpcMessage &reply, int context)
{
    static const char *const invalid =
        "[ResourceModuleClient: handleRemoveAllResourcesReply]: Invalid removeAllResource response";
    mPlatform->log(Platform::Debug, "[ResourceModuleClient: handleRemoveAllResourcesReply]: In function");
    ReplyStatus status;
    if (reply.getType() == JSONRPC_RESPONSE_ERROR) {
        mPlatform->log(Platform::Info,
                       "[ResourceModuleClient: handleRemoveAllResourcesReply]: error reply received");
        parseErrorReply(reply, status);
    } else {
        const Json::Value result = reply.getResult();
        if (result.isString())
            mPlatform->log(Platform::Debug,
                           "[ResourceModuleClient: handleRemoveAllResourcesReply]: Reply received = %s",
                           result.asCString());
        else
            mPlatform->log(Platform::Error, "%s", invalid);
        if (result.isString() && result.asString() == "OK") {
            mPlatform->log(Platform::Debug, "[ResourceModuleClient::deleteAllResourcesFromMap]: In Function");
            mAddedResources.clear();
        } else {
            mPlatform->log(Platform::Error, "%s", invalid);
            status.status = 1;
            status.errorMessage = "NotOk";
        }
    }
    if (mListener) {
        mListener->removeAllResourcesReplyEvent(status, context);
        mPlatform->log(
            Platform::Info,
            "[ResourceModuleClient: handleRemoveAllResourcesReply]: removeAllResources Reply Received");
    } else {
        mPlatform->log(Platform::Warn,
                       "[ResourceModuleClient: handleRemoveAllResourcesReply]: _eventListener not set");
    }
}

// Notifications

void ResourceModuleClient::handleMessage(const JsonRpcMessage &message, const char *, uint32_t)
{
    mPlatform->log(Platform::Debug, "[ResourceModule: handleMessage]: New Message");
    if (message.getType() == JSONRPC_REQUEST) {
        mPlatform->log(Platform::Debug,
                       "[ResourceModule: handleRequest]: Request Message is not valid for Resource Client");
        return;
    }
    if (message.getType() != JSONRPC_NOTIFICATION) {
        mPlatform->log(Platform::Debug, "[ResourceModule: handleMessage]: Invalid MessageType Received");
        return;
    }
    mPlatform->log(Platform::Debug, "[ResourceModuleClient: handleNotification] : New Notification");
    try {
        const Json::Value params = message.getParams();
        if (message.getMethod() == "resource.resourcesNotification") {
            mPlatform->log(Platform::Debug,
                           "[ResourceModuleClient: handleNotification] : resourcesNotification Received");
            handleResourcesNotification(params);
        } else if (message.getMethod() == "resource.resourceRemovedNotification") {
            mPlatform->log(
                Platform::Debug,
                "[ResourceModuleClient: handleNotification] : resourcesRemovedNotification Received");
            const bool failed = params.isObject() && params["reason"].isString() &&
                                params["reason"].asString() == "resourceAdditionFailed";
            if (failed)
                handleResourceAdditionFailedNotification(params);
            else
                handleResourceRemovedNotification(params);
        }
    } catch (const Json::LogicError &e) {
        mPlatform->log(Platform::Error,
                       "[ResourceModuleClient: handleNotification]: error in notification parsing = %s",
                       e.what());
    }
}

void ResourceModuleClient::handleResourcesNotification(const Json::Value &params)
{
    mPlatform->log(Platform::Debug, "[ResourceModuleClient: handleResourcesNotification]: In function");
    ResourcesNotificationParams received;
    if (!params.isObject() || !params["maxSizeTotal"].isUInt()) {
        mPlatform->log(Platform::Error,
                       "[ResourceModuleClient::handleResourcesNotification]: Invalid maxSizeTotal");
        return;
    }
    received.maxSizeTotal = params["maxSizeTotal"].asUInt();
    mPlatform->log(Platform::Debug, "[ResourceModuleClient::handleResourcesNotification]: maxSizeTotal = %u",
                   received.maxSizeTotal);
    if (!params["maxSizeSegment"].isUInt()) {
        mPlatform->log(Platform::Error,
                       "[ResourceModuleClient::handleResourcesNotification]: Invalid maxSizeSegment");
        return;
    }
    received.maxSizeSegment = params["maxSizeSegment"].asUInt();
    mPlatform->log(Platform::Debug,
                   "[ResourceModuleClient::handleResourcesNotification]: maxSizeSegment = %u",
                   received.maxSizeSegment);
    if (!params.isMember("supportedMimeTypes")) {
        mPlatform->log(Platform::Error,
                       "[ResourceModuleClient::handleResourcesNotification]: Invalid supportedMimeTypes");
        return;
    }
    const Json::Value &mime = params["supportedMimeTypes"];
    if (mime.isString()) {
        received.supportedMimeTypes.insert(stringToMimeType(mime.asString()));
        mPlatform->log(
            Platform::Debug,
            "[ResourceModuleClient::handleResourcesNotification]: supportedMimeTypes received = %s",
            mime.asCString());
    } else if (mime.isArray()) {
        for (const Json::Value &element : mime) {
            if (!element.isString()) {
                mPlatform->log(Platform::Warn, "[ResourceModuleClient::handleResourcesNotification]: "
                                               "supportedMimeTypes should be required type");
                return;
            }
            received.supportedMimeTypes.insert(stringToMimeType(element.asString()));
            mPlatform->log(
                Platform::Debug,
                "[ResourceModuleClient::handleResourcesNotification]: supportedMimeTypes received");
        }
    }
    mResourcesParams = received;
    if (!mListener)
        throw ListenerNotConfiguredError(ModuleType::Resource, File,
                                         "unifiedprotocol::ResourceModuleClient::handleResourcesNotification",
                                         __LINE__);
    mListener->resourcesNotificationEvent(mResourcesParams);
    mPlatform->log(Platform::Debug, "[ResourceModuleClient::handleResourcesNotification]: "
                                    "resourcesNotification event sent to application");
}

void ResourceModuleClient::handleResourceRemovedNotification(const Json::Value &params)
{
    mPlatform->log(Platform::Debug, "[ResourceModuleClient: handleResourceRemovedNotification]: In function");
    ResourceRemovedParams removed;
    if (!params.isObject() || !params.isMember("resourcesID"))
        mPlatform->log(Platform::Error,
                       "[ResourceModuleClient: handleResourceRemovedNotification]: Invalid resource ID");
    const Json::Value ids = params.isObject() ? params["resourcesID"] : Json::Value();
    if (ids.isString()) {
        removed.resourcesID.insert(ids.asString());
    } else if (ids.isArray()) {
        for (const Json::Value &id : ids) {
            if (id.isString())
                removed.resourcesID.insert(id.asString());
            else
                mPlatform->log(
                    Platform::Warn,
                    "[ResourceModuleClient: handleResourceRemovedNotification]: resourceID should be string");
        }
    }
    if (params.isObject() && params.isMember("reason")) {
        if (params["reason"].isString())
            removed.reason = params["reason"].asString();
        else
            mPlatform->log(
                Platform::Warn,
                "[ResourceModuleClient: handleResourceRemovedNotification]: reason should be string");
    }
    for (const std::string &id : removed.resourcesID)
        mAddedResources.erase(id);
    if (!mListener) {
        mPlatform->log(Platform::Error,
                       "[ResourceModuleClient: handleResourceRemovedNotification]: _eventListener not set");
        return;
    }
    mPlatform->log(Platform::Info,
                   "[ResourceModuleClient: handleResourceRemovedNotification]:resource removed "
                   "notification sent to application");
    mListener->resourceRemovedNotificationEvent(removed);
}

void ResourceModuleClient::handleResourceAdditionFailedNotification(const Json::Value &params)
{
    mPlatform->log(Platform::Debug,
                   "[ResourceModuleClient: handleResourceAdditionFailedNotification]: In function");
    if (!params.isMember("resourcesID")) {
        mPlatform->log(
            Platform::Error,
            "[ResourceModuleClient: handleResourceAdditionFailedNotification]: Invalid resource ID");
        return;
    }
    ResourceRemovedParams removed;
    const Json::Value &ids = params["resourcesID"];
    if (!ids.isArray()) {
        mPlatform->log(
            Platform::Warn,
            "[ResourceModuleClient: handleResourceAdditionFailedNotification]: param should be array type");
    } else {
        for (const Json::Value &element : ids) {
            if (!element.isString()) {
                mPlatform->log(Platform::Warn,
                               "[ResourceModuleClient: handleResourceAdditionFailedNotification]: "
                               "resourceID should be string type");
                continue;
            }
            const std::string id = element.asString();
            removed.resourcesID.insert(id);
            for (auto it = mAddResourceQueue.begin(); it != mAddResourceQueue.end();) {
                if (it->second.resourceID == id) {
                    mResourcesInFlight.erase(id);
                    it = mAddResourceQueue.erase(it);
                } else {
                    ++it;
                }
            }
            mPendingResources.remove_if([&id](const Resource &r) { return r.resourceID == id; });
        }
        checkTimer("[ResourceModuleClient: handleResourceAdditionFailedNotification] bandwidth control timer "
                   "has been stopped");
    }
    removed.reason = params["reason"].asString();
    if (!mListener) {
        mPlatform->log(
            Platform::Error,
            "[ResourceModuleClient: handleResourceAdditionFailedNotification]: _eventListener not set");
        return;
    }
    mPlatform->log(Platform::Info,
                   "[ResourceModuleClient: handleResourceAdditionFailedNotification]:resource "
                   "removed notification sent to application");
    mListener->resourceRemovedNotificationEvent(removed);
}

} // namespace unifiedprotocol
