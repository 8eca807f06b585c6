#pragma once

#include "JsonRpcID.h"
#include "Module.h"
#include "PointerTypes.h"

#include <json/value.h>

#include <map>
#include <memory>
#include <string>

namespace unifiedprotocol {

// The receiving half of the pointer module: turns start and stop requests into request objects,
// answers malformed ones, and turns pointer notifications into coordinate or description events,
// cutting the cursor description's binary part into its three components. Serves the test Base Unit.
class PointerModuleServer : public Module
{
public:
    class IncomingStartPointer
    {
    public:
        IncomingStartPointer(const StartPointerParams &params, PointerModuleServer *module,
                             const JsonRpcID &id)
            : mParams(params), mModule(module), mId(id)
        {
        }
        const StartPointerParams &getParams() const { return mParams; }
        // Accepts the pointer under the id and enters it into the server's table.
        void sendReply(const std::string &pointerID) { mModule->acceptPointer(mId, pointerID); }
        void sendError(ErrorCodes code) { mModule->sendErrorMessage(code, errorCodeToString(code), mId); }

    private:
        StartPointerParams mParams;
        PointerModuleServer *mModule;
        JsonRpcID mId;
    };

    class IncomingStopPointer
    {
    public:
        IncomingStopPointer(const std::string &pointerID, PointerModuleServer *module, const JsonRpcID &id)
            : mPointerID(pointerID), mModule(module), mId(id)
        {
        }
        const std::string &getPointerID() const { return mPointerID; }

    private:
        std::string mPointerID;
        PointerModuleServer *mModule;
        JsonRpcID mId;
    };

    class PointerModuleServerEventListener
    {
    public:
        virtual void pointerCoordinatesEvent(const PointerCoordinatesParams &coordinates) = 0;
        // The component pointers are valid during the call only.
        virtual void pointerDescriptionEvent(const PointerInfoParams &info) = 0;
        virtual void startPointerRequestEvent(std::shared_ptr<IncomingStartPointer> request) = 0;
        virtual void stopPointerRequestEvent(std::shared_ptr<IncomingStopPointer> request) = 0;
        virtual void moduleDestroyedEvent() = 0;
        virtual ~PointerModuleServerEventListener() = default;
    };

    PointerModuleServer(Platform *platform, Protocol *protocol);
    ~PointerModuleServer() override;

    void setEventListener(PointerModuleServerEventListener *listener) { mListener = listener; }
    void sendErrorMessage(ErrorCodes code, const std::string &text, const JsonRpcID &id);
    void acceptPointer(const JsonRpcID &id, const std::string &pointerID);

    void handleResponse(const std::string &, const JsonRpcMessage &, int) override {}
    void handleMessage(const JsonRpcMessage &message, const char *binary, uint32_t binaryLength) override;
    void handleMessage(const JsonRpcMessage &message) override { handleMessage(message, nullptr, 0); }

    // Points the record's components into the binary part; false when the length does not match
    // the three sizes (added in 64 bits, so a sum that wraps in 32 does not pass).
    bool extractPointerBinary(PointerInfoParams &info, const char *binary, uint32_t length);

private:
    void handleRequest(const JsonRpcMessage &message);
    void handleStartPointerRequest(const JsonRpcMessage &message);
    void handleStopPointerRequest(const JsonRpcMessage &message);
    void incomingPointerCoordinates(const Json::Value &params);
    void incomingPointerDescription(const Json::Value &params, const char *binary, uint32_t length);

    PointerModuleServerEventListener *mListener = nullptr;
    std::map<std::string, PointerCoordinatesParams> mPointers;
};

} // namespace unifiedprotocol
