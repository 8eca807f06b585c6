#pragma once

#include "ResourceModuleClient.h"

#include <QObject>

class UPServer;

// Sets up the resource module's sender (1 MiB segments); this client adds no resources and
// otherwise ignores the module. Lives on the session owner's thread.
class UPResourceProtocolHandler
    : public QObject,
      public unifiedprotocol::ResourceModuleClient::ResourceModuleClientEventListener
{
    Q_OBJECT
public:
    static constexpr uint32_t kSenderMaxSegmentSize = 1048576;

    UPResourceProtocolHandler(UPServer *owner, unifiedprotocol::ResourceModuleClient *module);
    ~UPResourceProtocolHandler() override;

    bool hasModule() const { return mvResourceModule != nullptr; }

    void resourcesNotificationEvent(const unifiedprotocol::ResourcesNotificationParams &) override {}
    void resourceRemovedNotificationEvent(const unifiedprotocol::ResourceRemovedParams &) override {}
    // This client never adds a resource, so there is nothing to copy.
    void segmentDataRequestEvent(std::string, char *, uint32_t, uint32_t, uint32_t *) override {}
    void addResourceReplyEvent(const unifiedprotocol::AddResourceReply &, int) override {}
    void removeAllResourcesReplyEvent(const unifiedprotocol::ReplyStatus &, int) override {}
    void removeResourceReplyEvent(const unifiedprotocol::ReplyStatus &, int) override {}
    void moduleDestroyedEvent() override { mvResourceModule = nullptr; }

private:
    UPServer *mvOwner;
    unifiedprotocol::ResourceModuleClient *mvResourceModule;
};
