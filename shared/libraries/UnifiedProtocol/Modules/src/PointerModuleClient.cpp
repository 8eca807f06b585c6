#include "PointerModuleClient.h"

#include "ModuleDestruction.h"

#include "CompositorModuleClient.h"
#include "Exception.h"
#include "JsonRpcMessage.h"
#include "Platform.h"
#include "Protocol.h"

#include <exception>
#include <vector>

namespace unifiedprotocol {

namespace {

const char *const File = "pointermoduleclient";
const char *const TargetNames[] = {"full", "display", "sharedSourceID"};

} // namespace

std::string pointerTargetTypeToString(int type)
{
    return type >= 0 && type <= POINTER_TARGET_SHARED_SOURCE ? TargetNames[type] : std::string();
}

int stringToPointerTargetType(const std::string &text)
{
    for (int type = 0; type <= POINTER_TARGET_SHARED_SOURCE; ++type) {
        if (text == TargetNames[type])
            return type;
    }
    return POINTER_TARGET_FULL;
}

PointerModuleClient::PointerModuleClient(Platform *platform, Protocol *protocol) : Module(platform, protocol)
{
}

PointerModuleClient::~PointerModuleClient()
{
    notifyModuleDestroyed(mPlatform, mListener,
                          {"~PointerModuleClient:: EventListener not configured",
                           "Error received in PointerModuleClient deletion: %s",
                           "Error received in PointerModuleClient deletion"});
}

void PointerModuleClient::setEventListener(PointerModuleClientEventListener *listener)
{
    mListener = listener;
    mPlatform->log(Platform::Debug,
                   "[PointerModuleClient: setEventListener]: PointerModuleClient EventListener has set");
}

CompositorModuleClient *PointerModuleClient::getCompositorModule()
{
    auto *compositor = dynamic_cast<CompositorModuleClient *>(
        mProtocol->getOptionalModule(ModuleType::Compositor, RoleType::Client));
    if (!compositor)
        mPlatform->log(Platform::Error, "[Protocol::getCompositorModule]: dynamic cast unsuccessfull");
    return compositor;
}

void PointerModuleClient::startPointer(const StartPointerParams &params, int context)
{
    static const char *const function = "unifiedprotocol::PointerModuleClient::startPointer";
    if (!mListener)
        throw ListenerNotConfiguredError(ModuleType::Pointer, File, function, __LINE__);
    mPlatform->log(Platform::Debug, "[PointerModuleClient: startPointer]: In function");
    Json::Value object(Json::objectValue);
    if (params.targetType == POINTER_TARGET_SHARED_SOURCE) {
        mPlatform->log(Platform::Debug, "[PointerModuleClient: startPointer]: targetType = %s",
                       "sharedSourceID");
        if (params.targetID.empty()) {
            mPlatform->log(
                Platform::Error,
                "[PointerModuleClient: startPointer]: For sharedSource targetType, targetID not set");
            throw ParameterNotConfiguredError(ModuleType::Pointer, "sharedSourceID", File, function,
                                              __LINE__);
        }
        mPlatform->log(Platform::Debug, "[PointerModuleClient: startPointer]: targetID = %s",
                       params.targetID.c_str());
        CompositorModuleClient *compositor = getCompositorModule();
        if (!compositor) {
            mPlatform->log(Platform::Error,
                           "[PointerModuleClient: startPointer]: CompositorModule is not set");
            throw DependentModuleNotConfiguredError(ModuleType::Pointer, ModuleType::Compositor, File,
                                                    function, __LINE__);
        }
        if (!compositor->doesSharedSourceIDExist(params.targetID)) {
            mPlatform->log(Platform::Error, "[PointerModuleClient: startPointer]: start pointer request for "
                                            "sharedSourceID does not exist");
            throw InvalidParameterError(ModuleType::Pointer, "sharedSourceID", params.targetID, File,
                                        function, __LINE__);
        }
        object["targetType"] = "sharedSourceID";
        object["targetID"] = params.targetID;
        mPlatform->log(Platform::Debug,
                       "[PointerModuleClient: startPointer]: start pointer request for sharedSourceID exist");
    } else {
        const std::string targetType = pointerTargetTypeToString(params.targetType);
        object["targetType"] = targetType;
        if (!params.targetID.empty()) {
            object["targetID"] = params.targetID;
            mPlatform->log(Platform::Debug, "[PointerModuleClient: startPointer]: targetID = %s",
                           params.targetID.c_str());
        }
        mPlatform->log(Platform::Debug, "[PointerModuleClient: startPointer]: targetType = %s",
                       targetType.c_str());
    }
    JsonRpcMessage request;
    request.setType(JSONRPC_REQUEST);
    request.setMethod("pointer.startPointer");
    request.setParams(object);
    try {
        mPendingStarts[mProtocol->sendRequest(request, this, context)] = params;
    } catch (const JsonRpcException &e) {
        mPlatform->log(Platform::Warn, "[PointerModuleClient: startPointer] %s", e.getFullText().c_str());
        throw JsonError(ModuleType::Pointer, e.getMessage(), File, function, __LINE__);
    }
}

void PointerModuleClient::addChangedValues(const PointerCoordinatesParams &last, int x, int y, bool visible,
                                           Json::Value &params)
{
    if (x != last.x)
        params["x"] = x;
    if (y != last.y)
        params["y"] = y;
    if (visible != last.visible)
        params["visible"] = visible;
}

void PointerModuleClient::setPointer(const PointerInfoParams &info)
{
    static const char *const function = "unifiedprotocol::PointerModuleClient::setPointer";
    mPlatform->log(Platform::Debug, "[PointerModule: addPointer]: In function");
    if (info.pointerID.empty()) {
        mPlatform->log(Platform::Error,
                       "[PointerModuleClient: addPointer]: pointerID must be set using startPointer");
        throw ParameterNotConfiguredError(ModuleType::Pointer, "pointerID", File, function, __LINE__);
    }
    mPlatform->log(Platform::Info, "[PointerModuleClient: addPointer]: Pointer ID = %s",
                   info.pointerID.c_str());
    auto entry = mPointers.find(info.pointerID);
    if (entry == mPointers.end()) {
        mPlatform->log(Platform::Error, "[PointerModuleClient: addPointer]: pointerId must be set");
        throw InvalidParameterError(ModuleType::Pointer, "pointerID", info.pointerID, File, function,
                                    __LINE__);
    }

    // setPointerInfo: every check comes before anything is sent or remembered.
    static const char *const infoFunction = "unifiedprotocol::PointerModuleClient::setPointerInfo";
    Json::Value params(Json::objectValue);
    params["pointerID"] = info.pointerID;
    addChangedValues(entry->second.last, info.x, info.y, info.visible, params);
    const bool hidden = info.handle == 0 && !info.visible;
    if (!hidden && !info.containsCursorDescription && !doesHandleExist(info.pointerID, info.handle)) {
        mPlatform->log(Platform::Error,
                       "[PointerModuleClient: setPointerInfo]: new handle should have description");
        throw InvalidParameterError(ModuleType::Pointer, "containsCursorDescription", "false",
                                    "New handle must have cursor description", File, infoFunction, __LINE__);
    }
    params["handle"] = info.handle;
    std::vector<char> binary;
    if (info.containsCursorDescription) {
        mPlatform->log(Platform::Debug, "[PointerModuleClient: setPointerInfo]: new description");
        const uint64_t total = uint64_t(info.sizeColorComponent) + uint64_t(info.sizeANDComponent) +
                               uint64_t(info.sizeXORComponent);
        if (total == 0)
            throw InvalidParameterError(ModuleType::Pointer, "Invalid Binary Data", "0", File, infoFunction,
                                        __LINE__);
        params["containsCursorDescription"] = true;
        params["hotSpotX"] = info.hotSpotX;
        params["hotSpotY"] = info.hotSpotY;
        params["sizeANDComponent"] = info.sizeANDComponent;
        params["sizeColorComponent"] = info.sizeColorComponent;
        params["sizeXORComponent"] = info.sizeXORComponent;
        params["showShadow"] = info.showShadow;
        binary.reserve(size_t(total));
        const auto append = [&binary](const char *bytes, uint32_t size) {
            if (bytes && size)
                binary.insert(binary.end(), bytes, bytes + size);
        };
        append(info.colorComponent, info.sizeColorComponent);
        append(info.andComponent, info.sizeANDComponent);
        append(info.xorComponent, info.sizeXORComponent);
    }
    sendPointerNotification(params, binary.empty() ? nullptr : binary.data(), uint32_t(binary.size()));
    // Only what went out counts as sent: a refused call must not hide a later change.
    entry->second.last.x = info.x;
    entry->second.last.y = info.y;
    entry->second.last.visible = info.visible;
    if (info.containsCursorDescription) {
        mHandles[info.pointerID].insert(info.handle);
        mPlatform->log(Platform::Debug,
                       "[PointerModuleClient: addHandle]: handle added = %d with pointer ID = %s",
                       int(info.handle), info.pointerID.c_str());
    }
}

void PointerModuleClient::setPointerCoordinates(const PointerCoordinatesParams &coordinates)
{
    static const char *const function = "unifiedprotocol::PointerModuleClient::setPointerCoordinates";
    mPlatform->log(Platform::Debug, "[PointerModuleClient: setPointerCoordinates]: In function");
    if (coordinates.pointerID.empty()) {
        mPlatform->log(
            Platform::Error,
            "[PointerModuleClient: setPointerCoordinates]: pointerID must be set using startPointer");
        throw ParameterNotConfiguredError(ModuleType::Pointer, "pointerID", File, function, __LINE__);
    }
    if (!mHandles.count(coordinates.pointerID)) {
        mPlatform->log(Platform::Error,
                       "[PointerModuleClient: setPointerInfo]: No handle attached to y=this pointerID");
        throw InvalidParameterError(ModuleType::Pointer, "pointerID", coordinates.pointerID,
                                    "No handle attcahed to this pointer", File, function, __LINE__);
    }
    auto entry = mPointers.find(coordinates.pointerID);
    if (entry == mPointers.end()) {
        mPlatform->log(Platform::Error,
                       "[PointerModuleClient: setPointerCoordinates]: pointerId must be set");
        throw InvalidParameterError(ModuleType::Pointer, "pointerID", coordinates.pointerID, File, function,
                                    __LINE__);
    }
    Json::Value params(Json::objectValue);
    params["pointerID"] = coordinates.pointerID;
    addChangedValues(entry->second.last, coordinates.x, coordinates.y, coordinates.visible, params);
    sendPointerNotification(params, nullptr, 0);
    entry->second.last.x = coordinates.x;
    entry->second.last.y = coordinates.y;
    entry->second.last.visible = coordinates.visible;
}

void PointerModuleClient::sendPointerNotification(const Json::Value &params, const char *binary,
                                                  uint32_t binaryLength)
{
    JsonRpcMessage notification;
    notification.setType(JSONRPC_NOTIFICATION);
    notification.setMethod("pointer.pointerNotification");
    notification.setParams(params);
    try {
        if (binary && binaryLength)
            mProtocol->sendResponseMessage(notification, binary, binaryLength);
        else
            mProtocol->sendResponseMessage(notification);
    } catch (const JsonRpcException &e) {
        mPlatform->log(Platform::Warn, "[PointerModuleClient: sendPointerNotification] %s",
                       e.getFullText().c_str());
        throw JsonError(ModuleType::Pointer, e.getMessage(), File,
                        "unifiedprotocol::PointerModuleClient::sendPointerNotification", __LINE__);
    }
}

bool PointerModuleClient::doesHandleExist(const std::string &pointerID, uint32_t handle)
{
    mPlatform->log(Platform::Debug, "[PointerModuleClient: doesHandleExist]: In Function");
    const auto entry = mHandles.find(pointerID);
    if (entry == mHandles.end())
        return false;
    if (entry->second.count(handle))
        return true;
    mPlatform->log(
        Platform::Debug,
        "[PointerModuleClient: doesHandleExist]: handle not found = %d register in pointer ID = %s",
        int(handle), pointerID.c_str());
    return false;
}

// Receiving

void PointerModuleClient::handleResponse(const std::string &method, const JsonRpcMessage &reply, int context)
{
    mPlatform->log(Platform::Debug, "[PointerModuleClient: handleResponse]:  Response received");
    try {
        if (method == "pointer.startPointer") {
            mPlatform->log(Platform::Debug,
                           "[PointerModuleClient: handleResponse]: startPointer response received");
            handleStartPointerReply(reply, context);
        }
    } catch (const Json::LogicError &e) {
        mPlatform->log(Platform::Error,
                       "[PointerModuleClient: handleResponse]: error in response parsing = %s", e.what());
    }
}

void PointerModuleClient::handleStartPointerReply(const JsonRpcMessage &reply, int context)
{
    mPlatform->log(Platform::Debug, "[PointerModuleClient: handleStartPointerReply]: In function");
    StartPointerReply result;
    const JsonRpcID id = reply.getId();
    if (reply.getType() == JSONRPC_RESPONSE_ERROR) {
        mPlatform->log(Platform::Info,
                       "[PointerModuleClient: handleStartPointerReply]: error reply received");
        parseErrorReply(reply, result);
    } else {
        const Json::Value object = reply.getResult();
        if (!object.isObject() || !object["pointerID"].isString()) {
            mPlatform->log(Platform::Error,
                           "[PointerModuleClient: handleStartPointerReply]: Invalid startPointer response");
            mPendingStarts.erase(id);
            return;
        }
        result.pointerID = object["pointerID"].asString();
        mPlatform->log(Platform::Debug,
                       "[PointerModuleClient: handleStartPointerReply]: pointerID received = %s",
                       result.pointerID.c_str());
        const auto pending = mPendingStarts.find(id);
        const StartPointerParams target =
            pending != mPendingStarts.end() ? pending->second : StartPointerParams();
        PointerEntry entry;
        entry.target = target;
        entry.last.pointerID = result.pointerID;
        mPointers[result.pointerID] = entry;
        if (target.targetType == POINTER_TARGET_SHARED_SOURCE)
            storePointerInCompositorModule(target.targetID, result.pointerID);
    }
    mPendingStarts.erase(id);
    if (!mListener) {
        mPlatform->log(Platform::Warn,
                       "[PointerModuleClient: handleStartPointerReply]: _eventListener not set");
        return;
    }
    mPlatform->log(Platform::Debug,
                   "[PointerModuleClient: handleStartPointerReply]: startPointer Reply Received");
    mListener->startPointerReplyEvent(result, context);
}

void PointerModuleClient::storePointerInCompositorModule(const std::string &sharedSourceID,
                                                         const std::string &pointerID)
{
    mPlatform->log(Platform::Debug, "[PointerModuleClient: storePointerInCompositorModule]: In Function");
    // Without the compositor module getCompositorModule has logged it.
    if (CompositorModuleClient *compositor = getCompositorModule()) {
        compositor->addPointerToSharedSource(sharedSourceID, pointerID);
        mPlatform->log(Platform::Debug, "[PointerModuleClient: storePointerInCompositorModule]: associate "
                                        "pointerID with sharedSourceID");
    }
}

void PointerModuleClient::parseErrorReply(const JsonRpcMessage &reply, ReplyStatus &status)
{
    mPlatform->log(Platform::Debug, "[PointerModule: parseErrorReply]: In function");
    status.status = 1;
    const Json::Value error = reply.getError();
    if (!error.isObject())
        return;
    if (error["code"].isInt()) {
        status.errorCode = static_cast<ErrorCodes>(error["code"].asInt());
        mPlatform->log(Platform::Debug, "[PointerModule: parseErrorReply]: code = %d", int(status.errorCode));
    }
    if (error["message"].isString()) {
        status.errorMessage = error["message"].asString();
        mPlatform->log(Platform::Debug, "[PointerModule: parseErrorReply]: Error message = %s",
                       status.errorMessage.c_str());
    }
}

void PointerModuleClient::handleMessage(const JsonRpcMessage &message, const char *binary,
                                        uint32_t binaryLength)
{
    if (message.getType() == JSONRPC_NOTIFICATION)
        handleNotification(message, binary, binaryLength);
    else
        mPlatform->log(Platform::Debug, "[PointerModuleClient: handleMessage]: Invalid MessageType Received");
}

void PointerModuleClient::handleNotification(const JsonRpcMessage &message, const char *, uint32_t)
{
    mPlatform->log(Platform::Debug, "[PointerModuleClient: handleNotification] : New Notification");
    try {
        if (message.getMethod() == "pointer.pointerRemovedNotification") {
            mPlatform->log(Platform::Debug,
                           "[PointerModuleClient: handleNotification] : PointerNotification Received");
            handlePointerRemovedNotification(message);
        }
    } catch (const Json::LogicError &e) {
        mPlatform->log(Platform::Error,
                       "[PointerModuleClient: handleNotification]: error in notification parsing = %s",
                       e.what());
    }
}

void PointerModuleClient::handlePointerRemovedNotification(const JsonRpcMessage &message)
{
    mPlatform->log(Platform::Debug, "[PointerModule: handlePointerRemovedNotification]: In function");
    const Json::Value params = message.getParams();
    PointerRemovedParams removed;
    std::string errorText;
    if (params.isObject()) {
        const struct
        {
            const char *key;
            std::string *field;
        } keys[] = {{"pointerID", &removed.pointerID},
                    {"sharedsourcesID", &removed.sharedsourcesID},
                    {"reason", &removed.reason}};
        for (const auto &key : keys) {
            if (!params.isMember(key.key))
                continue;
            if (params[key.key].isString())
                *key.field = params[key.key].asString();
            else
                errorText += std::string(" :") + key.key + "-required type is string";
        }
    }
    if (!errorText.empty())
        mPlatform->log(Platform::Error,
                       "[PointerModule: handlePointerNotification]: inavlid parameter received : %s",
                       errorText.c_str());
    deletePointerID(removed.pointerID);
    if (!mListener) {
        mPlatform->log(Platform::Error,
                       "[PointerModule: handlePointerRemovedNotification]: _clienteventListener not set");
        return;
    }
    mListener->pointerRemovedNotificationEvent(removed);
    mPlatform->log(Platform::Debug, "[PointerModule: handlePointerRemovedNotification]: "
                                    "handlePointerRemovedNotification event sent to application");
}

void PointerModuleClient::deletePointerID(const std::string &pointerID)
{
    mPlatform->log(Platform::Debug, "[PointerModuleClient: deletePointerID]: In Function");
    const auto entry = mPointers.find(pointerID);
    if (entry == mPointers.end())
        return;
    if (entry->second.target.targetType == POINTER_TARGET_SHARED_SOURCE) {
        mPlatform->log(Platform::Debug,
                       "[PointerModuleClient: deletePointerID]: targetType is sharedSourceID");
        if (CompositorModuleClient *compositor = getCompositorModule())
            compositor->deletePointerOfSharedSource(pointerID);
    }
    mPointers.erase(entry);
}

} // namespace unifiedprotocol
