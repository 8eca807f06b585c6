#pragma once

#include "CompositorTypes.h"
#include "JsonRpcID.h"
#include "Module.h"

#include <json/value.h>

#include <list>
#include <map>
#include <memory>
#include <string>

namespace unifiedprotocol {

// The receiver's half of the compositor module: reads the sender's requests, answers malformed ones
// and hands the others on as request objects, and sends the receiver's notifications and requests.
// Made by the module factory in the server role; serves the test Base Unit.
class CompositorModuleServer : public Module
{
public:
    // A sender's request answered with "OK" or an error.
    template <typename Params> class IncomingCompositorRequest
    {
    public:
        IncomingCompositorRequest(const Params &params, CompositorModuleServer *module, const JsonRpcID &id)
            : mParams(params), mModule(module), mId(id)
        {
        }
        const Params &getParams() const { return mParams; }
        const JsonRpcID &getId() const { return mId; }
        void sendOk() { mModule->sendResult(mId, Json::Value("OK")); }
        void sendError(ErrorCodes code) { mModule->sendErrorMessage(code, errorCodeToString(code), mId); }

    protected:
        Params mParams;
        CompositorModuleServer *mModule;
        JsonRpcID mId;
    };

    // A sender's request answered with a reply record.
    template <typename Params, typename Reply>
    class IncomingCompositorRequestWithReplyParameter : public IncomingCompositorRequest<Params>
    {
    public:
        using IncomingCompositorRequest<Params>::IncomingCompositorRequest;
        void sendReply(const Reply &reply) { this->mModule->sendReply(this->mId, reply); }
    };

    using ShareSourceRequest =
        IncomingCompositorRequestWithReplyParameter<ShareSourceParams, ShareSourceReply>;
    using SetupSourceRequest =
        IncomingCompositorRequestWithReplyParameter<SetupSourceParams, SetupSourceReply>;

    class CompositorModuleServerEventListener
    {
    public:
        virtual void shareSourceRequestEvent(std::shared_ptr<ShareSourceRequest> request) = 0;
        virtual void unshareSourceRequestEvent(
            std::shared_ptr<IncomingCompositorRequest<UnshareSourceParams>> request) = 0;
        virtual void setupSourceRequestEvent(std::shared_ptr<SetupSourceRequest> request) = 0;
        virtual void requestSetupSourceReplyEvent(const ReplyStatus &status, int context) = 0;
        virtual void senderNotificationEvent(const std::list<SenderSourceParams> &sources) = 0;
        virtual void replaceSourceRequestEvent(
            std::shared_ptr<IncomingCompositorRequest<ReplaceSourceParams>> request) = 0;
        virtual void requestSourceReplyEvent(const ReplyStatus &status, int context) = 0;
        virtual void
        showResourceRequestEvent(std::shared_ptr<IncomingCompositorRequest<ShowResourceParams>> request) = 0;
        virtual void moduleDestroyedEvent() = 0;
        virtual ~CompositorModuleServerEventListener() = default;
    };

    CompositorModuleServer(Platform *platform, Protocol *protocol);
    ~CompositorModuleServer() override;

    void setEventListener(CompositorModuleServerEventListener *listener) { mListener = listener; }
    void sendReceiverNotification(const ReceiverNotificationParams &params);
    void sendSourcesUnsharedNotification(const SourcesUnsharedNotificationParams &params);
    void requestSetupSource(const RequestSetupSourceParams &params, int context);

    void sendErrorMessage(ErrorCodes code, const std::string &text, const JsonRpcID &id);
    void sendResult(const JsonRpcID &id, const Json::Value &result);
    void sendReply(const JsonRpcID &id, const ShareSourceReply &reply);
    void sendReply(const JsonRpcID &id, const SetupSourceReply &reply);

    void handleResponse(const std::string &method, const JsonRpcMessage &reply, int context) override;
    void handleMessage(const JsonRpcMessage &message, const char *binary, uint32_t binaryLength) override;
    void handleMessage(const JsonRpcMessage &message) override { handleMessage(message, nullptr, 0); }

private:
    void handleRequest(const JsonRpcMessage &message);
    void handleShareSourceRequest(const JsonRpcMessage &message);
    void handleUnshareSourceRequest(const JsonRpcMessage &message);
    void handleSetupSourceRequest(const JsonRpcMessage &message);
    void handleShowResourceRequest(const JsonRpcMessage &message);
    void handleReplaceSourceRequest(const JsonRpcMessage &message);
    void handleSenderNotification(const JsonRpcMessage &message);
    void handleOkReply(const JsonRpcMessage &reply, int context, bool setupSource);
    void sendNotification(const char *method, const Json::Value &params);

    CompositorModuleServerEventListener *mListener = nullptr;
    std::map<std::string, SenderSourceParams> mSenderSources;
};

} // namespace unifiedprotocol
