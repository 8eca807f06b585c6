#pragma once

#include "JsonRpcID.h"
#include "Module.h"
#include "PointerTypes.h"

#include <json/value.h>

#include <map>
#include <set>
#include <string>

namespace unifiedprotocol {

class CompositorModuleClient;

// The client half of the pointer module: starts pointers on the whole screen, a display or a shared
// source, and sends their position, visibility and cursor shapes (colour, AND and XOR components
// as one binary part). Made by the module factory in the client role; runs on the engine's thread.
class PointerModuleClient : public Module
{
public:
    class PointerModuleClientEventListener
    {
    public:
        virtual void pointerRemovedNotificationEvent(const PointerRemovedParams &params) = 0;
        virtual void startPointerReplyEvent(const StartPointerReply &reply, int context) = 0;
        virtual void stopPointerReplyEvent(const ReplyStatus &status, int context) = 0;
        virtual void moduleDestroyedEvent() = 0;
        virtual ~PointerModuleClientEventListener() = default;
    };

    PointerModuleClient(Platform *platform, Protocol *protocol);
    ~PointerModuleClient() override;

    void setEventListener(PointerModuleClientEventListener *listener);
    // Each throws before anything is sent when the call cannot be served.
    void startPointer(const StartPointerParams &params, int context);
    void setPointer(const PointerInfoParams &info);
    void setPointerCoordinates(const PointerCoordinatesParams &coordinates);

    void handleResponse(const std::string &method, const JsonRpcMessage &reply, int context) override;
    void handleMessage(const JsonRpcMessage &message, const char *binary, uint32_t binaryLength) override;
    void handleMessage(const JsonRpcMessage &message) override { handleMessage(message, nullptr, 0); }
    virtual void handleNotification(const JsonRpcMessage &message, const char *binary, uint32_t binaryLength);

private:
    struct PointerEntry
    {
        StartPointerParams target;
        PointerCoordinatesParams last;
    };

    CompositorModuleClient *getCompositorModule();
    void handleStartPointerReply(const JsonRpcMessage &reply, int context);
    // Any integer code is the peer's, negative JSON-RPC codes too; other codes leave the default.
    void parseErrorReply(const JsonRpcMessage &reply, ReplyStatus &status);
    void storePointerInCompositorModule(const std::string &sharedSourceID, const std::string &pointerID);
    void handlePointerRemovedNotification(const JsonRpcMessage &message);
    void deletePointerID(const std::string &pointerID);
    // Puts the changed x, y and visible into the params; the caller commits them once sent.
    void addChangedValues(const PointerCoordinatesParams &last, int x, int y, bool visible,
                          Json::Value &params);
    void sendPointerNotification(const Json::Value &params, const char *binary, uint32_t binaryLength);
    bool doesHandleExist(const std::string &pointerID, uint32_t handle);

    PointerModuleClientEventListener *mListener = nullptr;
    std::map<std::string, PointerEntry> mPointers;
    std::map<JsonRpcID, StartPointerParams> mPendingStarts;
    std::map<std::string, std::set<uint32_t>> mHandles;
};

} // namespace unifiedprotocol
