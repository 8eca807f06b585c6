#include "LumicasterModuleClient.h"

#include "Exception.h"
#include "JsonRpcMessage.h"
#include "Platform.h"
#include "Protocol.h"

#include <json/value.h>

using namespace unifiedprotocol;

namespace {

// A value the Base Unit sends as a string, number or boolean, as text. An array or object has no
// text: the JSON library's error fails the whole notification, as any unreadable message fails in
// the engine, so the listener never sees a half-read one.
void readText(const Json::Value &params, const char *key, std::string &out)
{
    if (!params.isMember(key))
        return;
    const Json::Value &value = params[key];
    if (!value.isNull())
        out = value.asString();
}

} // namespace

LumicasterModuleClient::LumicasterModuleClient(Platform *platform, Protocol *protocol, const Version &version)
    : ExtensionModule(platform, protocol, version)
{
}

void LumicasterModuleClient::sendClientNotification(const ClientNotificationParams &params)
{
    if (!mListener)
        throw ListenerNotConfiguredError(ModuleType::Extension, "lumicastermoduleclient",
                                         "LumicasterModuleClient::sendClientNotification", 135);
    Json::Value object(Json::objectValue);
    object["buttonSerialNumber"] = params.buttonSerialNumber;
    object["buttonMACAddress"] = params.buttonMACAddress;
    object["buttonFirmwareVersion"] = params.buttonFirmwareVersion;
    object["buttonModel"] = params.buttonModel;
    JsonRpcMessage notification;
    notification.setType(JSONRPC_NOTIFICATION);
    notification.setMethod("lumicaster.clientNotification");
    notification.setParams(object);
    mProtocol->sendResponseMessage(notification);
}

void LumicasterModuleClient::handleMessage(const JsonRpcMessage &message, const char *, uint32_t)
{
    switch (message.getType()) {
    case JSONRPC_REQUEST:
        // The Base Unit asks nothing of this module; a request is not answered.
        return;
    case JSONRPC_NOTIFICATION:
        if (message.getMethod() == "lumicaster.baseUnitNotification")
            handleBaseUnitNotification(message);
        return;
    default:
        mPlatform->log(Platform::Debug,
                       "[LumicasterModuleClient::handleMessage]: Invalid MessageType Received");
    }
}

void LumicasterModuleClient::handleBaseUnitNotification(const JsonRpcMessage &message)
{
    const Json::Value params = message.getParams();
    BaseUnitNotificationParams notification;
    readText(params, "baseUnitVersion", notification.baseUnitVersion);
    if (mVersion == Version(1, 0)) {
        readText(params, "clientVersion", notification.clientVersion);
        readText(params, "clientVersion", notification.clientGEN3Version);
    } else {
        readText(params, "clientGEN2Version", notification.clientVersion);
        readText(params, "clientGEN3Version", notification.clientGEN3Version);
    }
    readText(params, "buttonFirmwareVersion", notification.buttonFirmwareVersion);
    readText(params, "roomName", notification.roomName);
    if (!mListener) {
        mPlatform->log(Platform::Error,
                       "[LumicasterModuleClient::handleBaseUnitNotification]: _eventListener not set");
        return;
    }
    mListener->baseUnitNotificationEvent(notification);
}
