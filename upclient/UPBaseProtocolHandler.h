#pragma once

#include "BaseModule.h"
#include "LumicasterModuleClient.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class UPServer;

namespace unifiedprotocol {
class Platform;
class Protocol;
} // namespace unifiedprotocol

// Listens to the base module: announces the client's capabilities at construction, answers the Base
// Unit's capabilities with the module set-up (compositor, resource, pointer and the "lumicaster"
// product module, which it owns and the engine borrows) and the client notification, and reports the
// modules made and the Base Unit's notification as signals. Lives on the session owner's thread.
class UPBaseProtocolHandler : public QObject,
                              public unifiedprotocol::BaseModule::BaseModuleEventListener,
                              public LumicasterClientEventListener
{
    Q_OBJECT
public:
    // The owner (may be null in tests) supplies the Button's property texts.
    UPBaseProtocolHandler(UPServer *owner, unifiedprotocol::BaseModule *baseModule,
                          unifiedprotocol::Platform *platform, unifiedprotocol::Protocol *protocol);
    ~UPBaseProtocolHandler() override;

    // The version of the product module to set up for the Base Unit's capabilities.
    static unifiedprotocol::Version productModuleVersion(const unifiedprotocol::Capabilities &capabilities);
    LumicasterModuleClient *lumicasterModule() const { return mvLumicasterModule.get(); }

    void showMessageRequestEvent(
        std::shared_ptr<unifiedprotocol::BaseModule::IncomingShowMessage> request) override;
    void showMessageReplyEvent(unifiedprotocol::ReplyStatus status, int context) override;
    void capsNotificationEvent(const unifiedprotocol::Capabilities &capabilities) override;
    void setupModulesRequestEvent(
        std::shared_ptr<unifiedprotocol::BaseModule::IncomingSetupModules> request) override;
    void setupModulesReplyEvent(unifiedprotocol::ReplyStatus status, int context) override;
    void modulesCreatedEvent(std::list<unifiedprotocol::CreatedModule> modules,
                             unifiedprotocol::RoleType role) override;
    void closedModulesEvent(const unifiedprotocol::ClosedModules &closed, bool failed) override;
    void moduleDestroyedEvent() override;

    void baseUnitNotificationEvent(BaseUnitNotificationParams params) override;

signals:
    void sgCompositorModuleAvailable();
    void sgResourceModuleAvailable();
    void sgPointerModuleAvailable();
    void sgLumicasterModuleAvailable();
    void sgBaseUnitNotificationReceived(QString baseUnitVersion, QString clientVersion,
                                        QString buttonFirmwareVersion, QString roomName);

private:
    // Keeps a replaced product module until the engine no longer borrows it.
    void retireProductModule();

    UPServer *mvOwner;
    unifiedprotocol::Platform *mvPlatform;
    unifiedprotocol::Protocol *mvProtocol;
    unifiedprotocol::BaseModule *mvBaseModule;
    std::unique_ptr<LumicasterModuleClient> mvLumicasterModule;
    std::vector<std::unique_ptr<LumicasterModuleClient>> mvRetiredModules;
};
