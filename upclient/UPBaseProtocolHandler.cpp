#include "UPBaseProtocolHandler.h"

#include "Exception.h"
#include "ICLoggerModel.h"
#include "Protocol.h"
#include "UPLogging.h"
#include "UPServer.h"

using namespace unifiedprotocol;

namespace {

const char *const kProductModuleName = "lumicaster";

Capabilities clientCapabilities()
{
    Capabilities capabilities;
    for (ModuleType type : {ModuleType::Compositor, ModuleType::Pointer, ModuleType::Resource})
        capabilities.optionalModules.push_back(ModuleCapability{type, {RoleType::Client}});
    capabilities.extensionModules.push_back(
        ExtensionModuleCapability{kProductModuleName, {RoleType::Client}, {Version(1, 0), Version(1, 1)}});
    capabilities.canShowMessages = false;
    capabilities.canResumeSession = true;
    return capabilities;
}

} // namespace

UPBaseProtocolHandler::UPBaseProtocolHandler(UPServer *owner, BaseModule *baseModule, Platform *platform,
                                             Protocol *protocol)
    : mvOwner(owner), mvPlatform(platform), mvProtocol(protocol), mvBaseModule(baseModule)
{
    mvBaseModule->setEventListener(this);
    try {
        mvBaseModule->setCapability(clientCapabilities());
    } catch (const Exception &e) {
        upLogDebug(QStringLiteral("[UPBaseProtocolHandler::UPBaseProtocolHandler] Exception while setting "
                                  "capabilities: %1")
                       .arg(upExceptionText(e)));
    }
}

UPBaseProtocolHandler::~UPBaseProtocolHandler()
{
    // While the base module lives, so does the engine, which may still borrow a product module.
    if (mvBaseModule) {
        mvBaseModule->setEventListener(nullptr);
        ExtensionModule *borrowed = mvProtocol->getExtensionModule(kProductModuleName, RoleType::Client);
        bool ours = borrowed && borrowed == mvLumicasterModule.get();
        for (const auto &retired : mvRetiredModules)
            ours = ours || (borrowed && borrowed == retired.get());
        if (ours)
            mvProtocol->removeExtensionModule(kProductModuleName, RoleType::Client);
    }
}

Version UPBaseProtocolHandler::productModuleVersion(const Capabilities &capabilities)
{
    Version best(1, 0);
    for (const ExtensionModuleCapability &module : capabilities.extensionModules) {
        if (module.name != kProductModuleName)
            continue;
        for (const Version &version : module.versions) {
            if (best < version)
                best = version;
        }
    }
    return best == Version(1, 0) ? Version(1, 0) : Version(1, 1);
}

void UPBaseProtocolHandler::showMessageRequestEvent(std::shared_ptr<BaseModule::IncomingShowMessage>)
{
}

void UPBaseProtocolHandler::showMessageReplyEvent(ReplyStatus, int)
{
}

void UPBaseProtocolHandler::retireProductModule()
{
    if (!mvLumicasterModule)
        return;
    const bool borrowed =
        mvBaseModule &&
        mvProtocol->getExtensionModule(kProductModuleName, RoleType::Client) == mvLumicasterModule.get();
    if (borrowed)
        mvRetiredModules.push_back(std::move(mvLumicasterModule));
    mvLumicasterModule.reset();
}

void UPBaseProtocolHandler::capsNotificationEvent(const Capabilities &capabilities)
{
    if (!mvBaseModule)
        return;
    ModulesSetup setup;
    setup.modules = {ModuleType::Compositor, ModuleType::Resource, ModuleType::Pointer};
    const Version version = productModuleVersion(capabilities);
    retireProductModule();
    mvLumicasterModule.reset(new LumicasterModuleClient(mvPlatform, mvProtocol, version));
    setup.extensionModules.push_back(
        ExtensionModuleSetup{kProductModuleName, version, mvLumicasterModule.get()});
    mvLumicasterModule->setEventListener(this);
    try {
        mvBaseModule->setupModules(setup, 0);
    } catch (const Exception &e) {
        upLogDebug(QStringLiteral("[UPBaseProtocolHandler::capsNotificationEvent] Exception while setting up "
                                  "modules: %1")
                       .arg(upExceptionText(e)));
    }
    UPDongleProperties properties;
    if (mvOwner)
        properties = mvOwner->dongleProperties();
    ClientNotificationParams notification;
    notification.buttonSerialNumber = properties.serialNumber.toStdString();
    notification.buttonMACAddress = properties.macAddress.toStdString();
    notification.buttonFirmwareVersion = properties.firmwareVersion.toStdString();
    notification.buttonModel = properties.model.toStdString();
    try {
        mvLumicasterModule->sendClientNotification(notification);
    } catch (const Exception &e) {
        upLogDebug(QStringLiteral("[UPBaseProtocolHandler::capsNotificationEvent] Exception while sending "
                                  "notification: %1")
                       .arg(upExceptionText(e)));
    }
}

void UPBaseProtocolHandler::setupModulesRequestEvent(
    std::shared_ptr<BaseModule::IncomingSetupModules> request)
{
    try {
        request->sendError(INVALID);
    } catch (const Exception &e) {
        upLogDebug(QStringLiteral("[UPBaseProtocolHandler::setupModulesRequestEvent] Exception : %1")
                       .arg(upExceptionText(e)));
    }
}

void UPBaseProtocolHandler::setupModulesReplyEvent(ReplyStatus status, int)
{
    if (status.status == 0)
        emit sgLumicasterModuleAvailable();
}

void UPBaseProtocolHandler::modulesCreatedEvent(std::list<CreatedModule> modules, RoleType)
{
    for (const CreatedModule &module : modules) {
        switch (module.type) {
        case ModuleType::Compositor:
            emit sgCompositorModuleAvailable();
            break;
        case ModuleType::Resource:
            emit sgResourceModuleAvailable();
            break;
        case ModuleType::Pointer:
            emit sgPointerModuleAvailable();
            break;
        default:
            break;
        }
    }
}

void UPBaseProtocolHandler::closedModulesEvent(const ClosedModules &, bool)
{
}

void UPBaseProtocolHandler::moduleDestroyedEvent()
{
    mvBaseModule = nullptr;
    // The engine dropped its borrowed modules with the base module.
    mvRetiredModules.clear();
}

void UPBaseProtocolHandler::baseUnitNotificationEvent(BaseUnitNotificationParams params)
{
    upLogDebug(QStringLiteral("[UPBaseProtocolHandler::baseUnitNotificationEvent] %1 %2 %3")
                   .arg(QString::fromStdString(params.baseUnitVersion),
                        QString::fromStdString(params.clientVersion),
                        QString::fromStdString(params.buttonFirmwareVersion)));
    emit sgBaseUnitNotificationReceived(
        QString::fromStdString(params.baseUnitVersion), QString::fromStdString(params.clientVersion),
        QString::fromStdString(params.buttonFirmwareVersion), QString::fromStdString(params.roomName));
}
