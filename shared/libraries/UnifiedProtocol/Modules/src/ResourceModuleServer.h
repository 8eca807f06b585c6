#pragma once

#include "JsonRpcID.h"
#include "Module.h"
#include "ResourceTypes.h"

#include <json/value.h>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace unifiedprotocol {

// The receiving half of the resource module: collects a resource in memory or hands each segment
// on, acknowledges every accepted segment and answers removals through request objects. Serves
// the test Base Unit.
class ResourceModuleServer : public Module
{
public:
    class RemoveResourceRequest
    {
    public:
        RemoveResourceRequest(const std::string &resourceID, ResourceModuleServer *module,
                              const JsonRpcID &id)
            : mResourceID(resourceID), mModule(module), mId(id)
        {
        }
        const std::string &getResourceID() const { return mResourceID; }
        const JsonRpcID &getId() const { return mId; }
        // Sends "OK"; InvalidOperationError when already answered.
        void sendReply();

    private:
        std::string mResourceID;
        ResourceModuleServer *mModule;
        JsonRpcID mId;
    };

    class RemoveAllResourcesRequest
    {
    public:
        RemoveAllResourcesRequest(ResourceModuleServer *module, const JsonRpcID &id)
            : mModule(module), mId(id)
        {
        }
        // Sends "OK" and forgets every completed resource; InvalidOperationError when answered.
        void sendReply();

    private:
        ResourceModuleServer *mModule;
        JsonRpcID mId;
    };

    class ResourceModuleServerEventListener
    {
    public:
        virtual void reservedEvent() {}
        // First segment of a new resource: refuse with *accept = false and the code and message to
        // send; *deliverSegments chooses segment delivery over collection.
        virtual void addResourceRequestEvent(Resource *resource, uint32_t totalSize, bool *accept,
                                             bool *deliverSegments, ErrorCodes *code,
                                             std::string *message) = 0;
        virtual void segmentReceivedEvent(Resource *resource, uint32_t totalSize, uint32_t nrOfSegments,
                                          uint32_t segment, const char *data, uint32_t length,
                                          uint32_t offset) = 0;
        virtual void resourceReceivedEvent(Resource *resource, const char *data, uint32_t totalSize) = 0;
        virtual void removeAllResourcesRequestEvent(std::shared_ptr<RemoveAllResourcesRequest> request) = 0;
        virtual void removeResourceRequestEvent(std::shared_ptr<RemoveResourceRequest> request) = 0;
        virtual void resourceAdditionAbortedEvent(const ResourceRemovedParams &params) = 0;
        virtual void moduleDestroyedEvent() = 0;
        virtual ~ResourceModuleServerEventListener() = default;
    };

    ResourceModuleServer(Platform *platform, Protocol *protocol);
    ~ResourceModuleServer() override;

    void setEventListener(ResourceModuleServerEventListener *listener) { mListener = listener; }
    // The limits this receiver announces; maxSizeTotal also bounds what it accepts.
    void setResourcesParams(const ResourcesNotificationParams &params) { mResourcesParams = params; }
    void sendResourcesNotification();
    void resourceRemovedNotification(const ResourceRemovedParams &params);
    void sendAddResourceAck(const JsonRpcID &id);
    void sendErrorMessage(ErrorCodes code, const std::string &text, const JsonRpcID &id);
    void sendOk(const JsonRpcID &id);
    // The "OK" to a removeResource request.
    void removeResourceReply(const std::string &resourceID, const JsonRpcID &id);
    void forgetAddedResources() { mAddedResources.clear(); }
    bool isAdded(const std::string &resourceID) const { return mAddedResources.count(resourceID) != 0; }

    void handleResponse(const std::string &method, const JsonRpcMessage &reply, int context) override;
    void handleMessage(const JsonRpcMessage &message, const char *binary, uint32_t binaryLength) override;
    void handleMessage(const JsonRpcMessage &message) override { handleMessage(message, nullptr, 0); }

private:
    // A resource being received; the collection buffer belongs to it.
    struct Upload
    {
        Resource resource;
        std::unique_ptr<char[]> buffer;
    };

    void handleAddResourceRequest(const JsonRpcMessage &message, const char *binary, uint32_t length);
    void handleNewResource(const JsonRpcMessage &message, const char *binary, uint32_t length);
    void handleContinuingResource(Upload &upload, const JsonRpcMessage &message, const char *binary,
                                  uint32_t length);
    void handleRemoveResourceRequest(const JsonRpcMessage &message);
    void handleRemoveAllResourcesRequest(const JsonRpcMessage &message);
    // Throws the engine's JsonRpcException; callers log it under their own names.
    void sendOkPacket(const JsonRpcID &id);
    void finishSegment(Upload &upload, const JsonRpcID &id);

    ResourceModuleServerEventListener *mListener = nullptr;
    ResourcesNotificationParams mResourcesParams;
    std::map<std::string, Upload> mResourcesInProgress;
    std::set<std::string> mAddedResources;
};

} // namespace unifiedprotocol
