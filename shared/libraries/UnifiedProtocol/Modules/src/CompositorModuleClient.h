#pragma once

#include "CompositorTypes.h"
#include "JsonRpcID.h"
#include "Module.h"

#include <json/value.h>

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace unifiedprotocol {

// The sender's half of the compositor module: registers the sources it offers, shares, sets up and
// unshares them, and learns the receiver's abilities, displays and the data plane's keys. Made by
// the module factory in the client role and owned by the engine; runs on the engine's thread.
class CompositorModuleClient : public Module
{
public:
    // A request from the receiver; the holder answers it through the engine with the stored id.
    template <typename Params> class IncomingCompositorRequest
    {
    public:
        IncomingCompositorRequest(const Params &params, CompositorModuleClient *module, const JsonRpcID &id)
            : mParams(params), mModule(module), mId(id)
        {
        }
        const Params &getParams() const { return mParams; }
        const JsonRpcID &getId() const { return mId; }
        CompositorModuleClient *getModule() const { return mModule; }

    private:
        Params mParams;
        CompositorModuleClient *mModule;
        JsonRpcID mId;
    };

    class CompositorModuleClientEventListener
    {
    public:
        virtual void shareSourceReplyEvent(const ShareSourceReply &reply, int context) = 0;
        virtual void unshareSourceReplyEvent(const ReplyStatus &status, int context) = 0;
        virtual void setupSourceReplyEvent(const SetupSourceReply &reply, int context) = 0;
        virtual void replaceSourceReplyEvent(const ReplyStatus &status, int context) = 0;
        virtual void showResourceReplyEvent(const ReplyStatus &status, int context) = 0;
        virtual void receiverNotificationEvent(const ReceiverNotificationParams &params) = 0;
        virtual void sourcesUnsharedNotificationEvent(const SourcesUnsharedNotificationParams &params) = 0;
        virtual void requestSetupSourceEvent(
            std::shared_ptr<IncomingCompositorRequest<RequestSetupSourceParams>> request) = 0;
        virtual void
        requestSourceEvent(std::shared_ptr<IncomingCompositorRequest<RequestSourceParams>> request) = 0;
        virtual void moduleDestroyedEvent() = 0;
        virtual ~CompositorModuleClientEventListener() = default;
    };

    CompositorModuleClient(Platform *platform, Protocol *protocol);
    ~CompositorModuleClient() override;

    void setEventListener(CompositorModuleClientEventListener *listener);
    // Each throws before anything is sent when the request cannot be made.
    void setSources(const std::list<SenderSourceParams> &sources);
    void shareSource(const ShareSourceParams &params, int context);
    void setupSource(const SetupSourceParams &params, int context);
    void unshareSource(const UnshareSourceParams &params, int context);

    // For the pointer module client.
    bool doesSharedSourceIDExist(const std::string &sharedSourceID);
    void addPointerToSharedSource(const std::string &sharedSourceID, const std::string &pointerID);
    void deletePointerOfSharedSource(const std::string &pointerID);

    const ReceiverNotificationParams &getReceiverParams() const { return mReceiverParams; }

    void handleResponse(const std::string &method, const JsonRpcMessage &reply, int context) override;
    void handleMessage(const JsonRpcMessage &message, const char *binary, uint32_t binaryLength) override;
    void handleMessage(const JsonRpcMessage &message) override { handleMessage(message, nullptr, 0); }

private:
    void validateEventListener();
    JsonRpcID send(JsonRpcMessage &request, const char *operation, int context);
    void sendSenderNotification();
    void sendErrorMessage(ErrorCodes code, const std::string &text, const JsonRpcID &id);
    void parseErrorReply(const JsonRpcMessage &reply, ReplyStatus &status);
    void handleRequest(const JsonRpcMessage &message);
    void handleNotification(const JsonRpcMessage &message);
    void handleRequestSetupSourceReq(const JsonRpcMessage &message);
    void handleRequestSourceRequest(const JsonRpcMessage &message);
    void handleReceiverNotification(const JsonRpcMessage &message);
    void handleSourcesUnsharedNotification(const JsonRpcMessage &message);
    void handleShareSourceReply(const JsonRpcMessage &reply, int context);
    void handleUnshareSourceReply(const JsonRpcMessage &reply, int context);
    void handleSetupSourceReply(const JsonRpcMessage &reply, int context);
    // The reply to showResource, or to replaceSource when replace is set.
    void handleOkReply(const JsonRpcMessage &reply, int context, bool replace);

    CompositorModuleClientEventListener *mListener = nullptr;
    ReceiverNotificationParams mReceiverParams;
    std::map<std::string, SenderSourceParams> mSenderSources;
    std::map<std::string, std::string> mSharedSources;
    std::map<JsonRpcID, std::string> mPendingSourceIDs;
    std::map<JsonRpcID, std::string> mPendingSharedSourceIDs;
    std::map<std::string, std::set<std::string>> mSharedSourcePointers;
    std::map<std::string, std::string> mPointerSharedSources;
};

} // namespace unifiedprotocol
