#pragma once

#include "JsonRpcID.h"
#include "Module.h"
#include "ResourceTypes.h"

#include <json/value.h>

#include <list>
#include <map>
#include <set>
#include <string>

namespace unifiedprotocol {

// The client half of the resource module: uploads resources in acknowledged segments within the
// receiver's segment limit and a budget of 2 MiB per one-second window, removes them and reports
// the receiver's notifications. Made by the module factory in the client role.
class ResourceModuleClient : public Module
{
public:
    class ResourceModuleClientEventListener
    {
    public:
        virtual void resourcesNotificationEvent(const ResourcesNotificationParams &params) = 0;
        virtual void resourceRemovedNotificationEvent(const ResourceRemovedParams &params) = 0;
        // Copy at most size bytes of the resource from offset into buffer and set *written.
        virtual void segmentDataRequestEvent(std::string resourceID, char *buffer, uint32_t size,
                                             uint32_t offset, uint32_t *written) = 0;
        virtual void addResourceReplyEvent(const AddResourceReply &reply, int context) = 0;
        virtual void removeAllResourcesReplyEvent(const ReplyStatus &status, int context) = 0;
        virtual void removeResourceReplyEvent(const ReplyStatus &status, int context) = 0;
        virtual void reservedEvent(int32_t) {}
        virtual void moduleDestroyedEvent() = 0;
        virtual ~ResourceModuleClientEventListener() = default;
    };

    static constexpr uint32_t MaxSegmentSize = 0x100000;
    static constexpr uint32_t MaxBandwidthPerSecond = 0x200000;

    ResourceModuleClient(Platform *platform, Protocol *protocol);
    ~ResourceModuleClient() override;

    void setEventListener(ResourceModuleClientEventListener *listener) { mListener = listener; }
    void setSenderMaxSegmentSize(uint32_t size);
    // Starts an upload; data (borrowed, must outlive the upload) or none, then the listener
    // supplies each segment. Refused while the effective segment size is 0. An empty resource
    // (totalSize 0) goes out as one segment without bytes.
    void addResource(const std::string &resourceID, const std::string &description,
                     const std::string &mimeType, uint32_t totalSize, const char *data, int context);
    void removeResource(const std::string &resourceID, int context);
    void removeAllResources(int context);

    const ResourcesNotificationParams &getResourcesParams() const { return mResourcesParams; }

    void handleResponse(const std::string &method, const JsonRpcMessage &reply, int context) override;
    void handleMessage(const JsonRpcMessage &message, const char *binary, uint32_t binaryLength) override;
    void handleMessage(const JsonRpcMessage &message) override { handleMessage(message, nullptr, 0); }
    void timerEvent(int timerId) override;

private:
    uint32_t segmentSize() const;
    bool isBandwidthAvailable(const Resource &resource);
    void sendNextSegment(Resource resource);
    void parseErrorReply(const JsonRpcMessage &reply, ReplyStatus &status);
    void handleAddResourceReply(const JsonRpcMessage &reply, int context);
    void handleRemoveResourceReply(const JsonRpcMessage &reply, int context);
    void handleRemoveAllResourcesReply(const JsonRpcMessage &reply, int context);
    void handleResourcesNotification(const Json::Value &params);
    void handleResourceRemovedNotification(const Json::Value &params);
    void handleResourceAdditionFailedNotification(const Json::Value &params);
    void checkTimer(const char *line);

    ResourceModuleClientEventListener *mListener = nullptr;
    ResourcesNotificationParams mResourcesParams;
    uint32_t mSenderMaxSegmentSize = 0;
    std::map<JsonRpcID, std::string> mRemoveResourceQueue;
    std::map<JsonRpcID, Resource> mAddResourceQueue;
    std::set<std::string> mResourcesInFlight;
    std::set<std::string> mAddedResources;
    int mBandwidthTimerId = 0;
    uint32_t mBytesSentInWindow = 0;
    std::list<Resource> mPendingResources;
    uint32_t mMaxBandwidthPerSecond = MaxBandwidthPerSecond;
};

} // namespace unifiedprotocol
