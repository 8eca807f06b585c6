#pragma once

#include "ModuleType.h"
#include "Version.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace unifiedprotocol {

class ExtensionModule;
class Module;

struct ModuleCapability
{
    ModuleType module = ModuleType::Extension;
    std::set<RoleType> supportedRoleTypes;
};

struct ExtensionModuleCapability
{
    std::string name;
    std::set<RoleType> supportedRoleTypes;
    std::set<Version> versions;
};

// What one end announces in "base.capsNotification".
struct Capabilities
{
    std::vector<ModuleCapability> optionalModules;
    std::vector<ExtensionModuleCapability> extensionModules;
    bool canShowMessages = false;
    bool canResumeSession = false;
};

struct ExtensionModuleSetup
{
    std::string name;
    Version version;
    ExtensionModule *module = nullptr; // the application's; null in a peer's request
};

// What one "base.setupModules" asks for.
struct ModulesSetup
{
    std::set<ModuleType> modules;
    std::vector<ExtensionModuleSetup> extensionModules;
};

// The content of one "base.closedModulesNotification".
struct ClosedModules
{
    std::map<ModuleType, std::set<RoleType>> optionalModules;
    std::map<std::string, std::set<RoleType>> extensionModules;
};

struct CreatedModule
{
    ModuleType type;
    Module *module; // owned by the engine
};

} // namespace unifiedprotocol
