#pragma once

// The whole road: UPServer on a Button connection client of the emulated Button, which tunnels
// 6542 and 6541 to the test Base Unit and 6545 to its media port (the Base Unit's own port when
// none is given), and signs with the test PKI's "device" identity.

#include "BaseUnitSite.h"
#include "ButtonDeviceIdentity.h"
#include "EmulatedButtonDevice.h"
#include "TVKUSBConnectionClient.h"
#include "UPServer.h"

#include <QSignalSpy>

#include <memory>

struct ButtonSession
{
    explicit ButtonSession(const char *baseUnitIdentity = "baseunit", quint16 mediaPort = 0,
                           const std::string &pointerIdPrefix = "pointer-")
        : site(baseUnitIdentity), identity(ButtonIdentity::load("device"))
    {
        site.pointerIdPrefix = pointerIdPrefix;
        buttonemu::EmulatedButton::Options options;
        for (uint16_t port : {6542, 6541, 6545})
            options.portMap[port] = site.server.serverPort();
        if (mediaPort != 0)
            options.portMap[6545] = mediaPort;
        options.deviceCrypto = &identity;
        device.plugIn(options);
        client = std::make_unique<TVKUSBConnectionClient>(nullptr, QString(), QString(), 0, 0, QString());
        QSignalSpy initialized(client.get(), &TVKUSBConnectionClient::sgInitialized);
        initialized.wait(5000);
        server = std::make_unique<UPServer>(QStringLiteral("0.0.0.0:6542"), client.get(),
                                            client->mpGetDongleConnection(), QStringLiteral("02.07.02.0002"));
        server->setUserName(QStringLiteral("Alice"));
    }
    ~ButtonSession()
    {
        server.reset();
        client.reset();
    }
    int requests(uint8_t type) const
    {
        int n = 0;
        for (const auto &r : device.button->requests())
            n += r.type == type ? 1 : 0;
        return n;
    }

    BaseUnitSite site;
    ButtonDeviceIdentity identity;
    EmulatedButtonDevice device;
    std::unique_ptr<TVKUSBConnectionClient> client;
    std::unique_ptr<UPServer> server;
};
