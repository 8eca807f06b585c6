#pragma once

#include "Module.h"

#include <string>

// What the client tells the Base Unit about the Button it was started from.
struct ClientNotificationParams
{
    std::string buttonSerialNumber;
    std::string buttonMACAddress;
    std::string buttonFirmwareVersion;
    std::string buttonModel;
};

// What the Base Unit tells the client: its versions and the room's name.
struct BaseUnitNotificationParams
{
    std::string baseUnitVersion;
    std::string clientVersion;
    std::string clientGEN3Version;
    std::string buttonFirmwareVersion;
    std::string roomName;
};

class LumicasterClientEventListener
{
public:
    virtual void baseUnitNotificationEvent(BaseUnitNotificationParams params) = 0;
    virtual ~LumicasterClientEventListener() = default;
};

// The client half of the product's extension module, prefix "lumicaster", version 1.0 or 1.1 (which
// differ only in how the Base Unit names the client version). Made and owned by the application;
// the engine only borrows it.
class LumicasterModuleClient : public unifiedprotocol::ExtensionModule
{
public:
    LumicasterModuleClient(unifiedprotocol::Platform *platform, unifiedprotocol::Protocol *protocol,
                           const unifiedprotocol::Version &version);

    void setEventListener(LumicasterClientEventListener *listener) { mListener = listener; }
    // Throws ListenerNotConfiguredError without a listener.
    void sendClientNotification(const ClientNotificationParams &params);

    void handleResponse(const std::string &, const unifiedprotocol::JsonRpcMessage &, int) override {}
    void handleMessage(const unifiedprotocol::JsonRpcMessage &message, const char *binary,
                       uint32_t binaryLength) override;
    void handleMessage(const unifiedprotocol::JsonRpcMessage &message) override
    {
        handleMessage(message, nullptr, 0);
    }

private:
    void handleBaseUnitNotification(const unifiedprotocol::JsonRpcMessage &message);

    LumicasterClientEventListener *mListener = nullptr;
};
