#pragma once

#include "ModuleType.h"
#include "Version.h"

#include <string>

namespace unifiedprotocol {

class Module;
class Platform;
class Protocol;

// Makes the library's own modules, version 1.0 only; null for any other version, for the protocol,
// authentication and extension types and for an unknown role. The caller owns the result.
Module *createModule(ModuleType type, RoleType role, const Version &version, Platform *platform,
                     Protocol *protocol);

// The module owning a method: the text before the first "." (the whole method without one);
// unknown prefixes belong to the extension modules.
ModuleType getModuleTypeFromMethod(const std::string &method);

} // namespace unifiedprotocol
