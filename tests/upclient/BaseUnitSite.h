#pragma once

// The test Base Unit for the unified client on loopback TLS: every accepted connection gets a Base
// Unit end of its own (announcing compositor, pointer, resource and the "lumicaster" module, the
// receiver notification [NULL, SALSA20 + keys] and the product notification), and a resume request
// looks for the suspended session among them. Also a connection client that leads the Base Unit
// ports the client dials to the site's real port, so tests run in parallel.

#include "ButtonIdentity.h"
#include "MyPlatform.h"
#include "SslSocketChannel.h"
#include "TVKNetworkConnectionClient.h"
#include "UnifiedBaseUnit.h"

#include <QMap>
#include <QSslCertificate>
#include <QSslKey>

#include <functional>
#include <memory>
#include <vector>

class QuietPlatform : public unifiedprotocol::MyPlatform
{
public:
    void writeLog(int, const std::string &) override {}
};

struct BaseUnitSite
{
    // The Base Unit serves the identity's certificate (baseunit: chains to the program's CA).
    explicit BaseUnitSite(const char *identity = "baseunit")
        : server(QSslCertificate(
                     QByteArray::fromStdString(ButtonIdentity::readFile(std::string(identity) + ".pem"))),
                 QSslKey(QByteArray::fromStdString(ButtonIdentity::readFile(std::string(identity) + ".key")),
                         QSsl::Ec))
    {
        using namespace unifiedprotocol;
        QObject::connect(&server, &SslChannelServer::channelAccepted, [this](SslSocketChannel *channel) {
            sockets.push_back(channel);
            units.emplace_back(new UnifiedBaseUnit(&platform, channel, ButtonIdentity::load("baseunit")));
            UnifiedBaseUnit &unit = *units.back();
            unit.setSupportedBoxTypes(boxTypes);
            Capabilities caps;
            for (ModuleType type : {ModuleType::Compositor, ModuleType::Pointer, ModuleType::Resource})
                caps.optionalModules.push_back(ModuleCapability{type, {RoleType::Server}});
            caps.extensionModules.push_back(
                ExtensionModuleCapability{"lumicaster", {RoleType::Server}, {Version(1, 0), Version(1, 1)}});
            caps.canResumeSession = true;
            unit.setCapabilities(caps);
            ReceiverNotificationParams receiver;
            receiver.sourceTypes = {SOURCE_AUDIO_VIDEO};
            receiver.layoutOptions = {LAYOUT_AUTO};
            receiver.encryptionTypes.push_back(EncryptionInfo{ENCRYPTION_NULL, "", ""});
            receiver.encryptionTypes.push_back(
                EncryptionInfo{ENCRYPTION_SALSA20, encryptionKey, authenticationKey});
            unit.setReceiverParams(receiver);
            Json::Value product(Json::objectValue);
            product["baseUnitVersion"] = "5.2.1";
            product["clientGEN2Version"] = "4.0";
            product["clientGEN3Version"] = "4.1";
            product["buttonFirmwareVersion"] = "3.3";
            product["roomName"] = "Harbour";
            unit.setProductNotification(product);
            unit.setShareRefusal(shareRefusal);
            unit.setPointerIdPrefix(pointerIdPrefix);
            if (setupGeometry.size() == 4)
                unit.setSetupReplyGeometry(setupGeometry[0], setupGeometry[1], setupGeometry[2],
                                           setupGeometry[3]);
            unit.setSessionFinder([this](const std::string &sessionID) -> UnifiedBaseUnit * {
                for (const auto &candidate : units) {
                    if (candidate->protocol().getSessionID() == sessionID &&
                        candidate->stateName() == "RESUME_SESSION")
                        return candidate.get();
                }
                return nullptr;
            });
            unit.start();
        });
        server.listenOnLoopback();
    }
    ~BaseUnitSite() { units.clear(); }

    UnifiedBaseUnit *last() const { return units.empty() ? nullptr : units.back().get(); }
    // The unit whose session is connected, if any.
    UnifiedBaseUnit *connected() const
    {
        for (const auto &unit : units)
            if (unit->stateName() == "CONNECTED")
                return unit.get();
        return nullptr;
    }
    // The socket of the connected session (media connections to the same port come and go beside it).
    SslSocketChannel *connectedSocket() const
    {
        for (size_t i = 0; i < units.size(); ++i)
            if (units[i]->stateName() == "CONNECTED")
                return sockets[i];
        return nullptr;
    }

    QuietPlatform platform;
    SslChannelServer server;
    std::vector<std::unique_ptr<UnifiedBaseUnit>> units;
    std::vector<SslSocketChannel *> sockets; // owned by their units
    unifiedprotocol::AuthenticationTypeList boxTypes{unifiedprotocol::AUTHENTICATION_DCA,
                                                     unifiedprotocol::AUTHENTICATION_NULL};
    int shareRefusal = 0;
    std::vector<int> setupGeometry;
    std::string pointerIdPrefix = "pointer-";
    const std::string encryptionKey = QByteArray(32, '\x11').toBase64().toStdString();
    const std::string authenticationKey = QByteArray(16, '\x22').toBase64().toStdString();
};

// A network connection client that sends the ports in its map to loopback ports instead.
class MappingConnectionClient : public TVKNetworkConnectionClient
{
public:
    TVKAbstractConnection *mpAddConnection(const QString &descriptor, const QString &address) override
    {
        const QStringList parts = address.split(QLatin1Char(':'));
        const int port = parts.value(1).toInt();
        addresses << address;
        const QString mapped =
            portMap.contains(port) ? QStringLiteral("127.0.0.1:%1").arg(portMap.value(port)) : address;
        return TVKNetworkConnectionClient::mpAddConnection(descriptor, mapped);
    }

    QMap<int, quint16> portMap;
    QStringList addresses;
};
