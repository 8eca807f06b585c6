#include "ModuleFactory.h"

#include "BaseModule.h"
#include "CompositorModuleClient.h"
#include "CompositorModuleServer.h"
#include "Module.h"
#include "PointerModuleClient.h"
#include "PointerModuleServer.h"
#include "ResourceModuleClient.h"
#include "ResourceModuleServer.h"

namespace unifiedprotocol {

Module *createModule(ModuleType type, RoleType role, const Version &version, Platform *platform,
                     Protocol *protocol)
{
    if (version != Version(1, 0) || (role != RoleType::Client && role != RoleType::Server))
        return nullptr;
    switch (type) {
    case ModuleType::Base:
        return new BaseModule(platform, protocol);
    case ModuleType::Compositor:
        if (role == RoleType::Client)
            return new CompositorModuleClient(platform, protocol);
        return new CompositorModuleServer(platform, protocol);
    case ModuleType::Pointer:
        if (role == RoleType::Client)
            return new PointerModuleClient(platform, protocol);
        return new PointerModuleServer(platform, protocol);
    case ModuleType::Resource:
        if (role == RoleType::Client)
            return new ResourceModuleClient(platform, protocol);
        return new ResourceModuleServer(platform, protocol);
    case ModuleType::Protocol:
    case ModuleType::Authentication:
    case ModuleType::Extension:
    default:
        return nullptr;
    }
}

ModuleType getModuleTypeFromMethod(const std::string &method)
{
    const std::string prefix = method.substr(0, method.find('.'));
    if (prefix == "authentication")
        return ModuleType::Authentication;
    if (prefix == "base")
        return ModuleType::Base;
    if (prefix == "compositor")
        return ModuleType::Compositor;
    if (prefix == "pointer")
        return ModuleType::Pointer;
    if (prefix == "resource")
        return ModuleType::Resource;
    if (prefix == "protocol")
        return ModuleType::Protocol;
    return ModuleType::Extension;
}

} // namespace unifiedprotocol
