#include "PointerModuleServer.h"

#include "ModuleDestruction.h"

#include "Exception.h"
#include "JsonRpcMessage.h"
#include "JsonRpcParameters.h"
#include "Platform.h"
#include "Protocol.h"

#include <exception>

namespace unifiedprotocol {

PointerModuleServer::PointerModuleServer(Platform *platform, Protocol *protocol) : Module(platform, protocol)
{
}

PointerModuleServer::~PointerModuleServer()
{
    notifyModuleDestroyed(mPlatform, mListener,
                          {"~PointerModuleServer:: EventListener not configured",
                           "Error received in PointerModuleServer deletion: %s",
                           "Error received in PointerModuleServer deletion"});
}

void PointerModuleServer::sendErrorMessage(ErrorCodes code, const std::string &text, const JsonRpcID &id)
{
    try {
        mProtocol->sendErrorPacket(int(code), text, id);
    } catch (const JsonRpcException &e) {
        mPlatform->log(Platform::Warn, "[PointerModuleServer: sendErrorMessage] %s", e.getFullText().c_str());
        throw JsonError(ModuleType::Pointer, e.getMessage(), "pointermoduleserver",
                        "unifiedprotocol::PointerModuleServer::sendErrorMessage", __LINE__);
    }
    mPlatform->log(Platform::Debug, "[PointerModuleServer: sendErrorMessage]: sending Error Message");
}

void PointerModuleServer::acceptPointer(const JsonRpcID &id, const std::string &pointerID)
{
    JsonRpcMessage reply;
    reply.setType(JSONRPC_RESPONSE_RESULT);
    reply.setId(id);
    Json::Value result(Json::objectValue);
    result["pointerID"] = pointerID;
    reply.setResult(result);
    mProtocol->sendResponseMessage(reply);
    PointerCoordinatesParams start;
    start.pointerID = pointerID;
    mPointers[pointerID] = start;
}

void PointerModuleServer::handleMessage(const JsonRpcMessage &message, const char *binary,
                                        uint32_t binaryLength)
{
    mPlatform->log(Platform::Debug, "[PointerModuleServer: handleMessage]: New Message");
    if (message.getType() == JSONRPC_REQUEST) {
        handleRequest(message);
    } else if (message.getType() == JSONRPC_NOTIFICATION) {
        try {
            if (message.getMethod() != "pointer.pointerNotification")
                return;
            mPlatform->log(Platform::Debug, "[PointerModuleServer: handlePointerNotification]: In function");
            const Json::Value params = message.getParams();
            if (params.isObject() && params.isMember("handle")) {
                mPlatform->log(Platform::Debug,
                               "[PointerModuleServer: handlePointerNotification]: handle type");
                incomingPointerDescription(params, binary, binaryLength);
            } else {
                incomingPointerCoordinates(params);
            }
        } catch (const Json::LogicError &e) {
            mPlatform->log(Platform::Error,
                           "[PointerModuleServer: handleNotification]: error in notification parsing = %s",
                           e.what());
        }
    } else {
        mPlatform->log(Platform::Debug, "[PointerModuleServer: handleMessage]: Invalid MessageType Received");
    }
}

void PointerModuleServer::handleRequest(const JsonRpcMessage &message)
{
    try {
        if (message.getMethod() == "pointer.startPointer") {
            mPlatform->log(Platform::Debug,
                           "[PointerModuleServer: handleRequest]: startPointer request received");
            handleStartPointerRequest(message);
        } else if (message.getMethod() == "pointer.stopPointer") {
            mPlatform->log(Platform::Debug,
                           "[PointerModuleServer: handleRequest]: stopPointer request received");
            handleStopPointerRequest(message);
        }
    } catch (const Json::LogicError &e) {
        mPlatform->log(Platform::Error, "[PointerModuleServer: handleRequest]: error in request parsing = %s",
                       e.what());
        sendErrorMessage(INVALID_PARAMETER_RECEIVED, errorCodeToString(INVALID_PARAMETER_RECEIVED) + e.what(),
                         message.getId());
    }
}

void PointerModuleServer::handleStartPointerRequest(const JsonRpcMessage &message)
{
    mPlatform->log(Platform::Debug, "[PointerModuleServer: handleStartPointerRequest]: In function");
    const Json::Value params = message.getParams();
    if (!params.isObject() || !params["targetType"].isString()) {
        mPlatform->log(Platform::Error,
                       "[PointerModuleServer: handleStartPointerRequest]: Invalid targetType ");
        sendErrorMessage(INVALID_PARAMETER_RECEIVED, errorCodeToString(INVALID_PARAMETER_RECEIVED),
                         message.getId());
        return;
    }
    StartPointerParams start;
    const std::string targetType = params["targetType"].asString();
    start.targetType = stringToPointerTargetType(targetType);
    mPlatform->log(Platform::Debug,
                   "[PointerModuleServer: handleStartPointerRequest]: targetType received = %s",
                   targetType.c_str());
    std::string errorText;
    getStringParameter(params, "targetID", start.targetID, errorText);
    if (!errorText.empty()) {
        mPlatform->log(Platform::Error,
                       "[PointerModuleServer: handleStartPointerRequest]: targetId missing for "
                       "sharedSourceID targetType");
        sendErrorMessage(INVALID_PARAMETER_RECEIVED,
                         errorCodeToString(INVALID_PARAMETER_RECEIVED) + "invalid type of targetID " +
                             errorText,
                         message.getId());
        return;
    }
    if (start.targetType == POINTER_TARGET_SHARED_SOURCE && start.targetID.empty()) {
        mPlatform->log(Platform::Error,
                       "[PointerModuleServer: handleStartPointerRequest]: targetId missing for "
                       "sharedSourceID targetType");
        sendErrorMessage(INVALID_PARAMETER_RECEIVED, errorCodeToString(INVALID_PARAMETER_RECEIVED),
                         message.getId());
        return;
    }
    if (!mListener) {
        mPlatform->log(Platform::Error,
                       "[PointerModuleServer: handleStartPointerRequest]: _serverEventListener not set");
        sendErrorMessage(MODULE_LISTENER_NOT_CONFIGURED, errorCodeToString(MODULE_LISTENER_NOT_CONFIGURED),
                         message.getId());
        return;
    }
    mPlatform->log(
        Platform::Info,
        "[PointerModuleServer: handleStartPointerRequest]: startPointer notification sent to application");
    mListener->startPointerRequestEvent(std::make_shared<IncomingStartPointer>(start, this, message.getId()));
}

void PointerModuleServer::handleStopPointerRequest(const JsonRpcMessage &message)
{
    mPlatform->log(Platform::Debug, "[PointerModuleServer: handleStopPointerRequest]: In function");
    const Json::Value params = message.getParams();
    if (!params.isObject() || !params["pointerID"].isString()) {
        mPlatform->log(Platform::Error, "[PointerModuleServer: handleStopPointerRequest]: Invalid pointerID");
        sendErrorMessage(INVALID_PARAMETER_RECEIVED, errorCodeToString(INVALID_PARAMETER_RECEIVED),
                         message.getId());
        return;
    }
    const std::string pointerID = params["pointerID"].asString();
    mPlatform->log(Platform::Debug,
                   "[PointerModuleServer: handleStopPointerRequest]: pointerID received = %s",
                   pointerID.c_str());
    if (!mListener) {
        mPlatform->log(Platform::Error,
                       "[PointerModuleServer: handleStopPointerRequest]: _serverEventListener not set");
        sendErrorMessage(MODULE_LISTENER_NOT_CONFIGURED, errorCodeToString(MODULE_LISTENER_NOT_CONFIGURED),
                         message.getId());
        return;
    }
    mListener->stopPointerRequestEvent(
        std::make_shared<IncomingStopPointer>(pointerID, this, message.getId()));
    mPlatform->log(
        Platform::Info,
        "[PointerModuleServer: handleStopPointerRequest]: stop pointer notification sent to Apllication");
}

void PointerModuleServer::incomingPointerCoordinates(const Json::Value &params)
{
    mPlatform->log(Platform::Debug, "[PointerModuleServer: incomingPointerCoordinates]: In Function");
    if (!params.isObject() || !params["pointerID"].isString()) {
        mPlatform->log(Platform::Error,
                       "[PointerModuleServer: incomingPointerCoordinates]: Invalid pointerID");
        return;
    }
    const auto entry = mPointers.find(params["pointerID"].asString());
    if (entry == mPointers.end()) {
        mPlatform->log(Platform::Error,
                       "[PointerModuleServer: incomingPointerCoordinates]: pointerID not Foundin local end");
        return;
    }
    PointerCoordinatesParams coordinates = entry->second;
    std::string errorText;
    getIntParameter(params, "x", coordinates.x, errorText);
    getIntParameter(params, "y", coordinates.y, errorText);
    getBoolParameter(params, "visible", coordinates.visible, errorText);
    if (!errorText.empty())
        mPlatform->log(Platform::Error,
                       "[PointerModuleServer: incomingPointerCoordinates]: invalid parameter receieved: %s",
                       errorText.c_str());
    if (!mListener) {
        mPlatform->log(Platform::Error,
                       "[PointerModuleServer: incomingPointerCoordinates]: _serverEventListener not set");
        return;
    }
    mListener->pointerCoordinatesEvent(coordinates);
    entry->second = coordinates;
}

void PointerModuleServer::incomingPointerDescription(const Json::Value &params, const char *binary,
                                                     uint32_t length)
{
    mPlatform->log(Platform::Debug, "[PointerModuleServer: incomingPointerDescription]: In Function");
    if (!params["pointerID"].isString()) {
        mPlatform->log(Platform::Error,
                       "[PointerModuleServer: incomingPointerDescription]: Invalid pointerID");
        return;
    }
    const auto entry = mPointers.find(params["pointerID"].asString());
    if (entry == mPointers.end()) {
        mPlatform->log(Platform::Debug,
                       "[PointerModuleServer: incomingPointerDescription]: pointerID not found in local end");
        return;
    }
    PointerInfoParams info;
    info.pointerID = entry->second.pointerID;
    info.x = entry->second.x;
    info.y = entry->second.y;
    info.visible = entry->second.visible;
    std::string errorText;
    bool description = false;
    unsigned int handle = 0, sizeAnd = 0, sizeColor = 0, sizeXor = 0;
    getBoolParameter(params, "containsCursorDescription", description, errorText);
    getBoolParameter(params, "visible", info.visible, errorText);
    getUintParameter(params, "handle", handle, errorText);
    getIntParameter(params, "x", info.x, errorText);
    getIntParameter(params, "y", info.y, errorText);
    getIntParameter(params, "hotSpotX", info.hotSpotX, errorText);
    getIntParameter(params, "hotSpotY", info.hotSpotY, errorText);
    getUintParameter(params, "sizeANDComponent", sizeAnd, errorText);
    getUintParameter(params, "sizeColorComponent", sizeColor, errorText);
    getUintParameter(params, "sizeXORComponent", sizeXor, errorText);
    getBoolParameter(params, "showShadow", info.showShadow, errorText);
    info.containsCursorDescription = description ? 1 : 0;
    info.handle = handle;
    info.sizeANDComponent = sizeAnd;
    info.sizeColorComponent = sizeColor;
    info.sizeXORComponent = sizeXor;
    if (!errorText.empty())
        mPlatform->log(Platform::Info,
                       "[PointerModuleServer: incomingPointerDescription]: invalid parameters received = %s",
                       errorText.c_str());
    if (description) {
        mPlatform->log(Platform::Debug,
                       "[PointerModuleServer: incomingPointerDescription]: pointer has new description");
        if (!extractPointerBinary(info, binary, length)) {
            mPlatform->log(Platform::Error,
                           "[PointerModuleServer: incomingPointerDescription]: wrong binary received");
            return;
        }
    }
    if (!mListener) {
        mPlatform->log(Platform::Error,
                       "[PointerModuleServer: incomingPointerDescription]: _serverEventListener not set");
        return;
    }
    mListener->pointerDescriptionEvent(info);
    entry->second.x = info.x;
    entry->second.y = info.y;
    entry->second.visible = info.visible;
}

bool PointerModuleServer::extractPointerBinary(PointerInfoParams &info, const char *binary, uint32_t length)
{
    if (length == 0 || !binary) {
        mPlatform->log(Platform::Debug, "[PointerModuleServer: extractPointerBinary]: binary length is zero");
        // Nothing to point into: no sizes may promise bytes that are not there.
        info.sizeColorComponent = info.sizeANDComponent = info.sizeXORComponent = 0;
        info.colorComponent = info.andComponent = info.xorComponent = nullptr;
        return true;
    }
    const uint64_t total =
        uint64_t(info.sizeColorComponent) + uint64_t(info.sizeANDComponent) + uint64_t(info.sizeXORComponent);
    if (total != length) {
        mPlatform->log(Platform::Debug,
                       "[PointerModuleServer: extractPointerBinary]: size of actual binary is incorrect");
        return false;
    }
    info.colorComponent = binary;
    info.andComponent = binary + info.sizeColorComponent;
    info.xorComponent = info.andComponent + info.sizeANDComponent;
    return true;
}

} // namespace unifiedprotocol
